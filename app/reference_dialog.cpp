/*
 * Callers deal in whole tenths of a hertz, the spin box in hertz: the constructor divides by 10
 * and Tenths() multiplies back. The spin box alone holds the choice, so a preset writes its pitch
 * there before closing, and Tenths() reads the result the same way after a preset or OK.
 */
#include "reference_dialog.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "tuning_settings.h"

ReferenceDialog::ReferenceDialog(QWidget* parent, int tenths) : QDialog(parent) {
  setObjectName("ReferenceDialog");
  setWindowTitle(tr("Reference pitch"));
  auto* layout = new QVBoxLayout(this);

  auto* row = new QHBoxLayout;
  auto* label = new QLabel(tr("&A4 ="), this);
  spin_box_ = new QDoubleSpinBox(this);
  spin_box_->setObjectName("ReferenceSpinBox");
  // The range must come before the value: a new spin box ends at 99.99, so 440.0 set first would
  // be cut to that.
  spin_box_->setRange(kReferenceTenthsLowest / 10.0, kReferenceTenthsHighest / 10.0);
  spin_box_->setDecimals(1);
  spin_box_->setSingleStep(0.1);
  spin_box_->setSuffix(tr(" Hz"));
  spin_box_->setValue(tenths / 10.0);
  spin_box_->setAccessibleName(tr("Reference pitch A4 in hertz"));
  label->setBuddy(spin_box_);
  row->addWidget(label);
  row->addWidget(spin_box_, 1);
  layout->addLayout(row);

  // One click sets the pitch and closes the dialog.
  auto* presets = new QHBoxLayout;
  for (const int preset : kReferencePresets) {
    auto* button = new QPushButton(QString::fromStdString(ReferenceText(preset)), this);
    button->setObjectName(QStringLiteral("Preset%1").arg(preset / 10));
    button->setAccessibleName(tr("A4 = %1 Hz").arg(QString::fromStdString(ReferenceText(preset))));
    // The preset is captured by value, since the loop variable is gone by the time of a click.
    connect(button, &QPushButton::clicked, this, [this, preset] {
      spin_box_->setValue(preset / 10.0);
      accept();
    });
    presets->addWidget(button);
  }
  layout->addLayout(presets);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // Enter takes the spin box's pitch, or the preset whose button has the focus.
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  spin_box_->setFocus();
  spin_box_->selectAll();
}

int ReferenceDialog::Tenths() const {
  // Rounded, not truncated: a product a hair under 4413 would otherwise become 4412.
  return static_cast<int>(std::lround(spin_box_->value() * 10.0));
}
