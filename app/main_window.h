// The tuner's one window: three readouts, the cents meter, the oscilloscope and the buttons that
// start and stop recording. It owns the recording cycle, which answers the device's messages on
// the window's thread and tells the window of each block and failure.
#pragma once

#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app_settings.h"
#include "assisted_analysis.h"
#include "block_analysis.h"
#include "held_notes.h"
#include "capture_events.h"
#include "instruments.h"
#include "sample_block.h"
#include "tuned_naming.h"
#include "wave_capture.h"

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class PitchHistoryWindow;
class SettingsMenu;
class StringRow;
class StrumListener;
class StrumView;
class TImage;
class TShape;
class TTrackBar;

class TForm1 : public QWidget, public CaptureEvents {
 public:
  explicit TForm1(QWidget* owner = nullptr);
  ~TForm1() override;

  // Controls, in declaration order of the form; the window owns them.
  QGroupBox* GroupBox1 = nullptr;
  TShape* Shape1 = nullptr;
  QLabel* FreqLabel = nullptr;
  QLabel* Label2 = nullptr;
  QPushButton* Button1 = nullptr;
  QGroupBox* GroupBox2 = nullptr;
  TShape* Shape2 = nullptr;
  QLabel* NoteLabel = nullptr;
  QComboBox* ComboBox1 = nullptr;
  QGroupBox* GroupBox3 = nullptr;
  TTrackBar* TrackBar1 = nullptr;
  QLabel* CentLabel = nullptr;
  QPushButton* Button2 = nullptr;
  TImage* Image1 = nullptr;
  QPushButton* StopButton = nullptr;
  QLabel* Label1 = nullptr;

  // The empty oscilloscope: white area and the two guides at +-1 RMS level.
  void DrawScopeGuides();
  // One analysed block on screen: frequency and its colour, note, cents, meter and trace.
  void ShowBlock(const SampleBlock& block, const BlockAnalysis& analysis);
  // Each recorded block: ShowBlock with the exact analysis, or in assisted mode with the assisted
  // reading of the block.
  void BlockCaptured(const SampleBlock& block, const BlockAnalysis& analysis) override;
  // A recording failure in a warning box; one that ended the recording shows it ended first.
  void CaptureFailed(const CaptureFailure& failure) override;
  // Sound was lost between two blocks: the reading shows as stale until the next one.
  void SoundDropped(std::int64_t frames) override;

  // Assisted mode (off unless asked for): steady readings also for harmonic-rich sound. For this
  // run only; ChangeSettings keeps it.
  void SetAssistedReading(bool on);
  bool AssistedReading() const { return settings_.Assisted; }

  // Settings. The window starts with the defaults and keeps nothing until given a saver. The ones
  // in use may differ from the kept ones (options given for one run); a change made in the window
  // is made to both, and the kept ones are saved.
  const AppSettings& Settings() const { return settings_; }
  void UseSettings(const AppSettings& kept, const AppSettings& in_use);
  void SetSettingsSaver(std::function<void(const AppSettings&)> saver) { saver_ = std::move(saver); }
  void ChangeSettings(const std::function<void(AppSettings&)>& change);
  void RestoreDefaults();
  // The kept values that could not be read and fell back to their defaults (LoadSettings), all
  // in one warning box; none when there are none.
  void TellSettingsFallbacks(const std::vector<std::string>& fallbacks);

  // The context menu (right click, the Menu key, Shift+F10). Other views add their entries with
  // AddMenuAction; they stand above "Restore defaults".
  QMenu* ContextMenu() const;
  QAction* AddMenuAction(const QString& text, const std::function<void()>& triggered);
  void ShowContextMenu(const QPoint& global_position);
  // The line that names the settings that differ from the defaults; hidden with the defaults.
  QLabel* SettingsLabel = nullptr;
  // With "Show states in words": "unsteady" or "too loud" in the frequency panel's corner, as
  // the frequency's colour says; hidden otherwise.
  QLabel* StateLabel = nullptr;

  // With an instrument chosen, its strings under the readouts (the window grows to show them);
  // the note readout then names the string a reading belongs to and the cents are to its target.
  StringRow* Strings = nullptr;
  // Holds the string (its index in the set), or lets it go when it is held already: every
  // reading is then measured from it, however far off. A click on its button or the keys 1 to 9
  // and 0 (the tenth) do the same.
  void HoldString(std::size_t index);
  std::optional<std::size_t> HeldString() const { return held_; }
  // With an instrument and "Strum view" chosen, every string read from one strum, under the
  // string row (the window grows again). Its sound is followed only while it is shown.
  StrumView* Strum = nullptr;
  bool FollowingStrums() const { return listener_ != nullptr; }

  // Opens the pitch history window (made on first use), or raises it when it is open already.
  // While it is open it gets the reading of every block shown here.
  void ShowPitchHistory();
  PitchHistoryWindow* PitchHistory() const { return history_; }
  // The recording ended without the user, or its blocks are late: the last frequency stays, shown
  // as not steady (dark green, note and cents blank), so nothing on screen looks live. The trace
  // stays.
  void ShowRecordingLost();

  // Handlers.
  void Button1Click();
  void StopButtonClick();
  void Button2Click();
  void FormClose();

  // The recording cycle with its buffers, headers, device handle and flags.
  WaveCapture& Capture() { return capture_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;  // the buttons' keys
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;  // 1 to 9 and 0 hold a string

 private:
  void CreateControls();
  void SetTabOrder();
  void DrawTrace(const SampleBlock& block, int scale);
  void ShowReading(const BlockAnalysis& analysis);  // the readouts and the meter
  void ShowStringReading(const BlockAnalysis& analysis);  // ... with an instrument chosen
  void ApplyInstrument();  // the string row from settings_
  void ApplyStrumView();   // the strum view from settings_, and the window's height
  void FitHeight();
  void FollowStrums(const SampleBlock& block);  // while the strum view is shown
  void RestartStrums();  // a new recording: its sound does not go on from the last
  void CreateSettingsControls();
  void ApplySettings();  // naming, indicator and note panel from settings_
  void ShowNoteText(const QString& text);  // fitted to the note panel
  void ShowStateWord(const BlockAnalysis& analysis);
  void ApplyPalette();
  // A block's reading named for the pitch history as the readouts name it.
  PitchReading HistoryReading(const BlockAnalysis& analysis, bool assisted) const;

  float last_frequency_ = 440.0f;  // the one shown; at first as the designed caption reads
  BlockAnalysis last_state_;  // the reading whose state the frequency's colour shows
  bool shown_any_ = false;    // before the first block the designed lime caption stands
  WindowPalette palette_ = WindowPalette::Designed;  // the one the window shows
  QObject* last_access_key_ = nullptr;  // the button whose access key was pressed last
  WaveCapture capture_;
  AppSettings kept_;      // what is saved
  AppSettings settings_;  // what is in use
  std::function<void(const AppSettings&)> saver_;
  TunedNaming naming_;
  std::optional<Instrument> instrument_;      // the one whose strings are shown
  std::vector<InstrumentString> strings_;     // its strings' targets under the tuning settings
  std::optional<std::size_t> held_;
  StrumListener* listener_ = nullptr;  // while the strum view is shown
  std::vector<InstrumentString> listened_;  // the strings it listens for
  SettingsMenu* menu_ = nullptr;
  PitchHistoryWindow* history_ = nullptr;  // a child of the window, so it goes with it
  AssistedReader reader_;  // keeps the block before, while assisted reading is on
  // Runs out when no block has come for a second past its due time (a server that has stopped
  // answering): the readout then shows that nothing live is heard, until blocks come again.
  QTimer late_;
};

// The application's main window, set while it exists.
extern TForm1* Form1;
