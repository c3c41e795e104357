// MPEG audio files (MP3, and the layer I and II files that share the container) decoded
// whole into interleaved signed 16-bit samples through libmpg123.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

struct DecodedAudio {
  std::vector<int16_t> samples;  // interleaved, channels per frame
  int channels = 0;
  int rate = 0;
  int frames() const { return channels > 0 ? static_cast<int>(samples.size() / channels) : 0; }
};

// False when the bytes hold no decodable frame (or the decoder cannot start).
bool Mp3_Decode(const void* bytes, size_t size, DecodedAudio* out);

}  // namespace platform
