#include "output_writer.h"

// Under 2 s of readings: a reader that pauses a few seconds fills the queue.
extern const std::size_t kOutputQueueReadings = 20;
