#include "speech/wav.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// Rates from the telephone's to a studio's; below it, speech loses its sounds.
static const uint32_t MinRate = 8000, MaxRate = 192000;
static const uint16_t MaxChannels = 8;
// Longer recordings are no utterance; refusing them keeps memory bounded.
static const uint32_t MaxSeconds = 60;
static const uint16_t Pcm = 1, Float = 3, Extensible = 0xFFFE;

static uint32_t Le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

static uint16_t Le16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

// One sample of the given encoding and size, on the 16-bit scale.
static double Sample(const uint8_t* p, uint16_t tag, uint16_t bits)
{
    if (tag == Float) {
        double v;
        if (bits == 32) {
            uint32_t u = Le32(p);
            float f;
            memcpy(&f, &u, 4);
            v = f;
        } else {
            uint64_t u = Le32(p) | uint64_t(Le32(p + 4)) << 32;
            memcpy(&v, &u, 8);
        }
        return std::isfinite(v) ? std::clamp(v, -1.0, 1.0) * 32768 : 0;
    }
    switch (bits) {
    case 8:
        return (p[0] - 128) * 256.0;  // unsigned
    case 16:
        return int16_t(Le16(p));
    case 24:
        return double(int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24)) / 65536;
    default:
        return double(int32_t(Le32(p))) / 65536;
    }
}

static bool Fail(std::string& error, const char* what)
{
    error = what;
    return false;
}

bool ReadWave(const uint8_t* data, size_t size, std::vector<int16_t>& samples,
              std::string& error)
{
    samples.clear();
    if (size < 12 || memcmp(data, "RIFF", 4) != 0 || memcmp(data + 8, "WAVE", 4) != 0)
        return Fail(error, size < 12 ? "too short to be a WAVE file" : "not a WAVE file");
    bool haveFormat = false;
    uint16_t tag = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    size_t at = 12;
    while (true) {
        if (size - at < 8)
            return Fail(error, haveFormat ? "truncated: no data chunk" : "truncated: no format chunk");
        uint32_t length = Le32(data + at + 4);
        const uint8_t* body = data + at + 8;
        size_t left = size - at - 8;
        if (memcmp(data + at, "fmt ", 4) == 0) {
            if (length < 16 || left < 16)
                return Fail(error, "truncated format chunk");
            tag = Le16(body);
            channels = Le16(body + 2);
            rate = Le32(body + 4);
            bits = Le16(body + 14);
            // The extensible form names the encoding in its sub-format.
            if (tag == Extensible && length >= 26 && left >= 26)
                tag = Le16(body + 24);
            if (tag != Pcm && tag != Float)
                return Fail(error, "unsupported encoding (only PCM or floating point)");
            if (tag == Pcm ? bits != 8 && bits != 16 && bits != 24 && bits != 32
                           : bits != 32 && bits != 64)
                return Fail(error, "unsupported sample size");
            if (channels < 1 || channels > MaxChannels)
                return Fail(error, "unsupported channel count (1 to 8)");
            if (rate < MinRate || rate > MaxRate)
                return Fail(error, "unsupported sample rate");
            haveFormat = true;
        } else if (memcmp(data + at, "data", 4) == 0) {
            if (!haveFormat)
                return Fail(error, "no format chunk before the data");
            if (length > left)
                return Fail(error, "truncated data");
            size_t width = bits / 8, frame = channels * width;
            if (length % frame)
                return Fail(error, "truncated data");
            size_t frames = length / frame;
            if (frames > size_t(MaxSeconds) * rate)
                return Fail(error, "too long for an utterance");
            // The channels are mixed down to one.
            std::vector<int16_t> mono(frames);
            for (size_t i = 0; i < frames; i++) {
                double sum = 0;
                for (size_t c = 0; c < channels; c++)
                    sum += Sample(body + i * frame + c * width, tag, bits);
                mono[i] = int16_t(std::lround(std::clamp(sum / channels, -32768.0, 32767.0)));
            }
            samples = ResampleTo16k(mono, int(rate));
            return true;
        }
        // Chunks are padded to an even length.
        uint64_t skip = 8 + uint64_t(length) + (length & 1);
        if (skip > size - at)
            return Fail(error, haveFormat ? "truncated: no data chunk" : "truncated: no format chunk");
        at += size_t(skip);
    }
}

std::vector<int16_t> ResampleTo16k(const std::vector<int16_t>& in, int rate)
{
    if (rate == RecognizerRate || in.empty() || rate <= 0)
        return in;
    // Windowed-sinc interpolation; the cut-off is the lower Nyquist frequency.
    const double step = double(rate) / RecognizerRate;
    const double cutoff = std::min(1.0, 1.0 / step);  // of the input's Nyquist
    const int half = int(std::ceil(8 / cutoff));        // taps on each side
    const double pi = 3.14159265358979323846;
    size_t count = size_t(double(in.size()) / step);
    std::vector<int16_t> out(count);
    for (size_t i = 0; i < count; i++) {
        double centre = double(i) * step;
        long first = long(std::floor(centre)) - half + 1;
        double sum = 0, weights = 0;
        for (long j = first; j < first + 2 * half; j++) {
            if (j < 0 || j >= long(in.size()))
                continue;
            double x = double(j) - centre;
            double sinc = x == 0 ? 1 : std::sin(pi * cutoff * x) / (pi * cutoff * x);
            double window = 0.5 + 0.5 * std::cos(pi * x / half);
            double w = sinc * (std::fabs(x) < half ? window : 0);
            sum += w * in[size_t(j)];
            weights += w;
        }
        double v = weights != 0 ? sum / weights : 0;
        out[i] = int16_t(std::lround(std::max(-32768.0, std::min(32767.0, v))));
    }
    return out;
}

bool ReadFileBytes(const char* path, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    FILE* file = fopen(path, "rb");
    if (!file)
        return false;
    uint8_t buffer[65536];
    size_t got;
    bool ok = true;
    while ((got = fread(buffer, 1, sizeof(buffer), file)) > 0) {
        if (bytes.size() > 64u << 20) {  // far beyond any utterance
            ok = false;
            break;
        }
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    ok = ok && !ferror(file);
    fclose(file);
    return ok;
}
