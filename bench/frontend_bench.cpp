// The front end's cost: a second of noisy speech-like audio in capture buffers.
#include "speech/endpoint.h"
#include "speech/frontend.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

// Syllables of a 150 Hz voice in white noise 10 dB under them.
std::vector<int16_t> NoisySpeech()
{
    const double pi = 3.14159265358979;
    std::mt19937 random(1);
    std::normal_distribution<double> noise(0, 1000);
    std::vector<int16_t> audio(16000);
    for (size_t i = 0; i < audio.size(); i++) {
        double syllable = std::max(0.0, std::sin(2 * pi * 4 * double(i) / 16000));
        double voice = 0;
        for (int k = 1; k * 150 < 3000; k++)
            voice += std::sin(2 * pi * 150 * k * double(i) / 16000) / k;
        audio[i] = int16_t(std::clamp(4000 * syllable * voice + noise(random), -32768.0, 32767.0));
    }
    return audio;
}

void BM_FrontEndSecond(benchmark::State& state)
{
    const std::vector<int16_t> second = NoisySpeech();
    std::vector<int16_t> buffer(CaptureBufferSamples);
    FrontEnd frontEnd;
    for (auto _ : state) {
        for (size_t at = 0; at < second.size(); at += CaptureBufferSamples) {
            std::copy(second.begin() + long(at), second.begin() + long(at + CaptureBufferSamples),
                      buffer.begin());
            frontEnd.Process(buffer.data(), buffer.size());
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetLabel("per second of audio");
}
BENCHMARK(BM_FrontEndSecond)->Unit(benchmark::kMillisecond);

}  // namespace
