#include "datafile/mpeg_audio.h"

#include <cstddef>

namespace datafile {

namespace {

struct BitWriter {
  std::vector<uint8_t>& out;
  int used = 8;  // bits used in the last byte
  void Put(uint32_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
      if (used == 8) {
        out.push_back(0);
        used = 0;
      }
      if ((value >> i) & 1) out.back() |= static_cast<uint8_t>(0x80 >> used);
      ++used;
    }
  }
};

}  // namespace

std::vector<uint8_t> BuildMpegTone(int frameCount, int level) {
  // 12 slots of 4 bytes per 384 samples: 12 * 64000 / 48000 = 16 slots = 64 bytes a frame.
  constexpr int kFrameBytes = 64;
  constexpr int kSubband = 1;
  constexpr int kBits = 4;         // allocation code 3: 4-bit sample codes
  constexpr int kScale = 6;        // scalefactor 2 * 2^(-6/3) = 0.5
  constexpr int kSilence = 7;      // code of 0 for 4-bit samples
  std::vector<uint8_t> out;
  int phase = 0;
  for (int f = 0; f < frameCount; ++f) {
    const size_t start = out.size();
    BitWriter w{out};
    // Sync, MPEG-1, layer I, no CRC; 64 kbit/s, 48 kHz, no padding; single channel.
    w.Put(0xFFFF, 16);
    w.Put(0x24, 8);
    w.Put(0xC0, 8);
    for (int sb = 0; sb < 32; ++sb) w.Put(sb == kSubband ? kBits - 1 : 0, 4);
    w.Put(kScale, 6);
    static const int kShape[4] = {1, 0, -1, 0};
    for (int s = 0; s < 12; ++s) {
      w.Put(static_cast<uint32_t>(kSilence + level * kShape[phase]), kBits);
      phase = (phase + 1) % 4;
    }
    out.resize(start + kFrameBytes, 0);
  }
  return out;
}

}  // namespace datafile
