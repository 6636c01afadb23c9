// The frequency as the readout shows it: one decimal, no unit.
#pragma once

#include <string>

std::string FrequencyText(float frequency);
