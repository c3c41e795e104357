// MPEG audio files (MP3, and the layer I and II files that share the container) decoded
// into interleaved signed 16-bit samples through libmpg123: whole, or a piece at a time
// from a file (music, which may be long).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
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

// A file decoded as it is read: only the piece asked for is held. The format is the
// file's first one (a stream that changes it half way ends there).
class Mp3Stream {
public:
  Mp3Stream() = default;
  ~Mp3Stream();
  Mp3Stream(const Mp3Stream&) = delete;
  Mp3Stream& operator=(const Mp3Stream&) = delete;

  // False when the file holds no decodable frame (or the decoder cannot start).
  bool Open(const std::string& path);
  int channels() const { return channels_; }
  int rate() const { return rate_; }
  int64_t frames() const { return frames_; }  // the whole length, scanned when opened
  // Up to `frames` frames into out (channels() samples each); fewer at the end, 0 past it.
  int Read(int16_t* out, int frames);
  // The next Read starts at this frame (clamped to the length).
  bool Seek(int64_t frame);

private:
  void* handle_ = nullptr;
  int channels_ = 0;
  int rate_ = 0;
  int64_t frames_ = 0;
};

}  // namespace platform
