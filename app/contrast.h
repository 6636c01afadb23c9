// Contrast between two colours as the accessibility guidelines measure it: the ratio of their
// relative luminances, each plus 0.05, from 1 (the same) to 21 (black on white). Marks a user
// must see need 3 or more against what lies around them.
#pragma once

#include <QColor>

inline constexpr double kLeastMarkContrast = 3.0;

double RelativeLuminance(const QColor& colour);
double ContrastRatio(const QColor& a, const QColor& b);
// Of `preferred`, black and white, the first with enough contrast against `background` for a
// mark, else whichever of black and white has more.
QColor InkFor(const QColor& background, const QColor& preferred);
