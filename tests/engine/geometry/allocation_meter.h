#pragma once
// Measures the heap that operator new hands out, so a test can bound the
// memory a load takes by its input.

#include <cstdint>

namespace AllocationMeter {
// Starts a measurement at the bytes live now.
void Reset();
// The most bytes live at once since Reset, above what was live then.
std::int64_t PeakSinceReset();
}  // namespace AllocationMeter
