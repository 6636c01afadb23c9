// Message boxes: captions and owners through a recording presenter, and the real Qt box: modal,
// with the icon the flags ask for, and a nested event loop that keeps posted events flowing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include "qt_message_box.h"
#include "recording_presenter.h"
#include "wave_test_support.h"

namespace {

// The application's box belongs to the window the Qt boxes would choose.
TEST(MessageBoxes, CaptionsAndOwners) {
  RecordedBoxes boxes;
  std::shared_ptr<MessageBoxPresenter> qt = MakeQtMessageBoxPresenter();
  boxes.SetApplicationWindow([qt] { return qt->ApplicationWindow(); });
  QWidget main_window;
  main_window.show();
  QWidget other;  // a top-level widget that is not on screen
  const unsigned warning = MB_OK | MB_ICONWARNING;
  EXPECT_EQ(MessageBoxA(&other, "Failed to start recording", nullptr, warning), IDOK);
  EXPECT_EQ(MessageBoxA(nullptr, "text", "Caption", MB_OK), IDOK);
  EXPECT_EQ(MessageBoxA(nullptr, nullptr, "Caption", MB_OK), IDOK);
  EXPECT_EQ(
      ApplicationMessageBox("Connection refused", "Failed to open waveform input device.", warning),
      IDOK);
  const std::vector<ShownBox>& shown = boxes.boxes();
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0].caption, "Error") << "a null caption shows the default";
  EXPECT_EQ(shown[0].owner, &other);
  EXPECT_EQ(shown[0].flags, warning);
  EXPECT_EQ(shown[1].caption, "Caption");
  EXPECT_EQ(shown[2].text, "") << "a null text shows an empty box";
  EXPECT_EQ(shown[3].caption, "Failed to open waveform input device.");
  EXPECT_EQ(shown[3].owner, &main_window) << "the application's box belongs to the main window";
}

// Reads the modal box once it is up, then presses its OK button.
struct BoxSeen {
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  int buttons = 0;
  std::size_t messages_meanwhile = 0;
};

void InspectWhenShown(BoxSeen* seen, const MessageWindow* window) {
  QTimer::singleShot(0, [seen, window] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr) << "a modal box is up";
    seen->title = box->windowTitle();
    seen->text = box->text();
    seen->icon = box->icon();
    seen->buttons = static_cast<int>(box->buttons().size());
    seen->messages_meanwhile = window->messages.size();
    box->button(QMessageBox::Ok)->click();
  });
}

TEST(QtMessageBox, ShowsTheFlagsIconAndKeepsEventsFlowing) {
  struct Case {
    unsigned flags;
    const char* caption;
    QMessageBox::Icon icon;
    const char* title;
  };
  const Case cases[] = {
      {MB_OK | MB_ICONWARNING, nullptr, QMessageBox::Warning, "Error"},
      {MB_OK | MB_ICONERROR, "Oops", QMessageBox::Critical, "Oops"},
      {MB_OK | MB_ICONINFORMATION, "Note", QMessageBox::Information, "Note"},
      {MB_OK, "Soundcard Device Capabilities", QMessageBox::NoIcon,
       "Soundcard Device Capabilities"},
  };
  auto previous = SetMessageBoxPresenter(MakeQtMessageBoxPresenter());
  for (const Case& c : cases) {
    MessageWindow window;
    BoxSeen seen;
    // A block posted before the box opens must be handled while the box is up.
    QCoreApplication::postEvent(&window, new WaveMessageEvent(TMessage{MM_WIM_DATA, 1, 2, 0}));
    InspectWhenShown(&seen, &window);
    EXPECT_EQ(MessageBoxA(nullptr, "Failed to read block from device", c.caption, c.flags), IDOK);
    EXPECT_EQ(seen.title, c.title);
    EXPECT_EQ(seen.text, "Failed to read block from device");
    EXPECT_EQ(seen.icon, c.icon) << c.flags;
    EXPECT_EQ(seen.buttons, 1) << "OK only";
    EXPECT_EQ(seen.messages_meanwhile, 1u) << "the nested loop delivered the posted event";
  }
  SetMessageBoxPresenter(std::move(previous));
}

// The application as set up for the run (the tests' main sets it up as the program does) shows
// real Qt boxes, not lines on standard error.
TEST(QtMessageBox, TheConfiguredApplicationShowsThem) {
  MessageWindow window;
  BoxSeen seen;
  InspectWhenShown(&seen, &window);
  EXPECT_EQ(ApplicationMessageBox("Connection refused", "Failed to open waveform input device.",
                                  MB_OK | MB_ICONWARNING),
            IDOK);
  EXPECT_EQ(seen.title, "Failed to open waveform input device.");
  EXPECT_EQ(seen.icon, QMessageBox::Warning);
}

// Without a presenter of the program's own, a box goes to standard error, caption first.
TEST(MessageBoxDefault, WritesTheBoxToStandardError) {
  auto previous = SetMessageBoxPresenter(nullptr);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(ApplicationMessageBox("No audio server is running (Connection refused)",
                                  "Failed to open waveform input device.", MB_OK | MB_ICONWARNING),
            IDOK);
  EXPECT_EQ(MessageBoxA(nullptr, "Failed to start recording", nullptr, MB_OK), IDOK);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Failed to open waveform input device.: No audio server is running (Connection "
            "refused)\nError: Failed to start recording\n");
  SetMessageBoxPresenter(std::move(previous));
}

}  // namespace
