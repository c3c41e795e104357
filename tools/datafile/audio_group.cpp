/*
 * Builds two byte images in memory: a FORM container with one AUDO chunk of sound entries, and a
 * WAVE file that can serve as such an entry. Both append fields in file order to a growing vector.
 * The container patches its sizes and offsets in afterwards, while the WAVE sizes follow from the
 * frame count up front.
 */
#include "datafile/audio_group.h"

#include <cmath>
#include <cstring>

namespace datafile {

namespace {

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  const size_t at = out.size();
  out.resize(at + 4);
  std::memcpy(out.data() + at, &v, 4);
}

void PutU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void PatchU32(std::vector<uint8_t>& out, size_t at, uint32_t v) { std::memcpy(out.data() + at, &v, 4); }

}  // namespace

std::vector<uint8_t> BuildAudioGroupFile(const std::vector<std::vector<uint8_t>>& entries) {
  std::vector<uint8_t> file = {'F', 'O', 'R', 'M', 0, 0, 0, 0, 'A', 'U', 'D', 'O', 0, 0, 0, 0};
  PutU32(file, static_cast<uint32_t>(entries.size()));
  const size_t table = file.size();
  file.resize(table + 4 * entries.size(), 0);
  for (size_t i = 0; i < entries.size(); ++i) {
    // Entries start on 4-byte boundaries, as in the data file.
    while (file.size() % 4) file.push_back(0);
    // Offsets count from the start of the file: with entries of 5 and 3 bytes the table ends at
    // 28, so they start at 28 and 40.
    PatchU32(file, table + 4 * i, static_cast<uint32_t>(file.size()));
    PutU32(file, static_cast<uint32_t>(entries[i].size()));
    file.insert(file.end(), entries[i].begin(), entries[i].end());
  }
  PatchU32(file, 4, static_cast<uint32_t>(file.size() - 8));
  PatchU32(file, 12, static_cast<uint32_t>(file.size() - 16));
  return file;
}

std::vector<uint8_t> BuildSineWave(double frequency, double amplitude, int rate, int frames) {
  const uint32_t bytes = static_cast<uint32_t>(frames) * 2;
  std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
  // 36 is the header behind this size field: 4 for WAVE, 24 for the format chunk, 8 for the head
  // of the data chunk.
  PutU32(out, 36 + bytes);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  PutU32(out, 16);
  PutU16(out, 1);  // PCM
  PutU16(out, 1);  // mono
  PutU32(out, static_cast<uint32_t>(rate));
  PutU32(out, static_cast<uint32_t>(rate) * 2);
  PutU16(out, 2);
  PutU16(out, 16);
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  PutU32(out, bytes);
  for (int i = 0; i < frames; ++i) {
    const double v = amplitude * 32767.0 * std::sin(2.0 * M_PI * frequency * i / rate);
    PutU16(out, static_cast<uint16_t>(static_cast<int16_t>(std::lround(v))));
  }
  return out;
}

}  // namespace datafile
