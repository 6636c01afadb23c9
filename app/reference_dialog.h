// The reference pitch, A4 in hertz: a spin box in 0.1 Hz steps from 400 to 480, and the usual
// pitches one click away.
#pragma once

#include <QDialog>

class QDoubleSpinBox;

class ReferenceDialog : public QDialog {
 public:
  ReferenceDialog(QWidget* parent, int tenths);

  int Tenths() const;  // what is chosen
  QDoubleSpinBox* SpinBox() const { return spin_box_; }

 private:
  QDoubleSpinBox* spin_box_ = nullptr;
};

inline constexpr int kReferencePresets[] = {4150, 4320, 4400, 4420, 4430};
