// Recorded utterances: RIFF WAVE files of PCM (8 to 32 bits) or floating
// point samples, in up to 8 channels, at 8 to 192 kHz, turned into what the
// recognizer hears (16 kHz mono).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int RecognizerRate = 16000;

// Reads a whole file's bytes as 16 kHz mono samples. On failure returns false
// with error saying what is wrong ("truncated", "not a WAVE file", ...).
bool ReadWave(const uint8_t* data, size_t size, std::vector<int16_t>& samples,
              std::string& error);

// Resamples mono audio from rate to 16 kHz with a low-pass that keeps
// downsampling free of aliases.
std::vector<int16_t> ResampleTo16k(const std::vector<int16_t>& in, int rate);

// A whole file in memory, for ReadWave; false when it cannot be read.
bool ReadFileBytes(const char* path, std::vector<uint8_t>& bytes);
