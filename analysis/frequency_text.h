// The frequency as the readout shows it: one decimal, no unit, a decimal point in every locale.
#pragma once

#include <string>

std::string FrequencyText(float frequency);
