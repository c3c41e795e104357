// MPEG audio files for tests and fixtures of the MP3 music path. There is no MP3 encoder
// among the project's tools, so this writes the simplest member of the family that MP3
// decoders read: MPEG-1 layer I, mono, 48 kHz, 64 kbit/s. Its one coded subband (750 to
// 1,500 Hz) carries a sine of a quarter of the subband rate, which the decoder's synthesis
// filter bank turns into a 1,125 Hz tone.
#pragma once
#include <cstdint>
#include <vector>

namespace datafile {

constexpr int kMpegToneRate = 48000;
constexpr double kMpegToneFrequency = 1125.0;
constexpr int kMpegFrameSamples = 384;

// `frameCount` frames of 384 samples each; `level` is the sample code's distance from
// silence (1 to 7).
std::vector<uint8_t> BuildMpegTone(int frameCount, int level = 7);

}  // namespace datafile
