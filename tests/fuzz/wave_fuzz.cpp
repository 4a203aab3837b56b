// The speech service's reader of recorded utterances, on any bytes.
#include <cstddef>
#include <cstdint>

#include "speech/wav.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<int16_t> samples;
    std::string error;
    if (ReadWave(data, size, samples, error) == error.empty())
        return 0;
    __builtin_trap();  // success and a reason at once, or neither
}
