#include "main_window.h"

#include <QCloseEvent>
#include <QPushButton>

#include "assisted_analysis.h"
#include "device_report.h"
#include "readout_speech.h"

TForm1* Form1 = nullptr;

TForm1::TForm1(QWidget* owner)
    : QWidget(owner),
      capture_(this, [this](const SampleBlock& block, const BlockAnalysis& analysis) {
        ShowAnalysedBlock(block, analysis);
      }) {
  CreateControls();
  SetTabOrder();
  DescribeControls(*this);
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(StopButton, &QPushButton::clicked, this, [this] { StopButtonClick(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  DrawScopeGuides();
}

TForm1::~TForm1() {
  if (Form1 == this) Form1 = nullptr;
}

void TForm1::ShowAnalysedBlock(const SampleBlock& block, const BlockAnalysis& analysis) {
  if (assisted_reading_) {
    ShowBlock(block, AssistAnalysis(block, analysis).Analysis);
  } else {
    ShowBlock(block, analysis);
  }
}

void TForm1::Button1Click() { capture_.Start(); }

void TForm1::StopButtonClick() { capture_.Stop(); }

void TForm1::Button2Click() { ShowDeviceReport(); }

void TForm1::FormClose() { capture_.Close(); }

void TForm1::MMWimData(const TMessage& message) { capture_.MMWimData(message); }

// The message map: the device's buffer-full message to its handler, everything else to the form.
bool TForm1::event(QEvent* event) {
  if (event->type() == WaveMessageEvent::EventType()) {
    const TMessage& message = static_cast<WaveMessageEvent*>(event)->Message();
    if (message.Msg == MM_WIM_DATA) {
      MMWimData(message);
      return true;
    }
  }
  return QWidget::event(event);
}

void TForm1::closeEvent(QCloseEvent* event) {
  FormClose();
  event->accept();
}
