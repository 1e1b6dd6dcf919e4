// The memory one element array read from a stored form may be given for
// slots without stored bytes (free slots, records stored without bytes): 64 MB
// at the start, so that a few bytes of a damaged file cannot ask for
// gigabytes. The fuzz targets lower it, so that a few bytes cannot keep an
// input busy for seconds with records that are all alike either.
#pragma once

#include <cstdint>

void SetElementArrayReadAllowance(int64_t bytes);
