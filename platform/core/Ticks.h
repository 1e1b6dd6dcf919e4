// Time: ticks of 1/60 s from a monotonic clock.
#pragma once

#include <cstdint>

uint32_t TickCount();
