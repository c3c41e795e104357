// Encoding the synthesised samples into the files the sound records carry.
#pragma once
#include <cstdint>
#include <vector>

namespace gamemedia {

// A RIFF WAVE file: 16-bit PCM, mono, samples clamped to -1 .. 1.
std::vector<uint8_t> EncodeWave(const std::vector<float>& mono, int rate);

// An Ogg Vorbis stream (variable bit rate at `quality`, -0.1 .. 1) of interleaved samples.
// The stream's serial number is given so the bytes are the same on every run.
// It lives in a shared library of its own (vorbis_encoder.cpp says why).
[[gnu::visibility("default")]] std::vector<uint8_t> EncodeVorbis(const std::vector<float>& interleaved,
                                                                 int channels, int rate, float quality, int serial);

}  // namespace gamemedia
