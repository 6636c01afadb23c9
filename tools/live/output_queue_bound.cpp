#include "output_writer.h"

// Ten minutes of blocks of 4096 samples at 44,100 Hz, rounded up.
extern const std::size_t kOutputQueueReadings = 6460;
