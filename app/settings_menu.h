// The window's context menu: every tuning setting, assisted reading and "Restore defaults", with
// room for the entries of other views. It shows the window's settings each time it opens and
// changes them through the window, which applies and keeps them.
#pragma once

#include <QMenu>
#include <functional>
#include <vector>

#include "app_settings.h"

class QActionGroup;
class TForm1;

class SettingsMenu : public QMenu {
 public:
  explicit SettingsMenu(TForm1& form);

  // Check marks and captions from the settings in use.
  void Show(const AppSettings& settings);

  // An entry of another view, above "Restore defaults".
  QAction* AddViewAction(const QString& text, const std::function<void()>& triggered);

 private:
  QAction* Check(QMenu* menu, const QString& text, const std::function<void(AppSettings&, bool)>& set);
  QAction* Choice(QMenu* menu, QActionGroup* group, const QString& text,
                  const std::function<void(AppSettings&)>& set);
  void ChooseScalaFile();
  // The sources there are now, each by its description, after "Default input".
  void ListInputs();
  void ChooseInstrumentFile();

  TForm1& form_;
  QAction* reference_ = nullptr;
  QAction* octave_ = nullptr;
  QAction* flats_ = nullptr;
  QAction* assisted_ = nullptr;
  QAction* states_in_words_ = nullptr;
  QAction* scala_ = nullptr;
  QMenu* tonic_menu_ = nullptr;
  QMenu* input_menu_ = nullptr;
  QAction* views_end_ = nullptr;  // the separator above "Restore defaults"
  std::vector<QAction*> transpositions_;  // Concert, B flat, E flat, F
  std::vector<QAction*> temperaments_;    // in the order of Temperament, without Scala
  std::vector<QAction*> tonics_;          // C .. B
  std::vector<QAction*> palettes_;        // Designed, Dark, High contrast
  std::vector<QAction*> instruments_;     // Chromatic, then the built-ins in their order
  QAction* instrument_file_ = nullptr;
  QAction* strum_view_ = nullptr;  // with an instrument only
};
