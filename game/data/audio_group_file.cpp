/*
 * Builds an audio group file in memory, writing sizes and offsets as zeros first and patching them
 * in place once the data they describe has been laid down.
 */
#include "audio_group_file.h"

#include <cstring>

namespace datagen {

namespace {

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

void SetU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(v >> (8 * i));
}

}  // namespace

std::vector<uint8_t> WriteAudioGroupFile(const std::vector<std::vector<uint8_t>>& entries) {
  std::vector<uint8_t> out;
  out.insert(out.end(), {'F', 'O', 'R', 'M'});
  PutU32(out, 0);  // container size, set below
  out.insert(out.end(), {'A', 'U', 'D', 'O'});
  PutU32(out, 0);  // chunk size, set below
  const size_t body = out.size();
  PutU32(out, uint32_t(entries.size()));
  const size_t table = out.size();
  for (size_t i = 0; i < entries.size(); ++i) PutU32(out, 0);
  for (size_t i = 0; i < entries.size(); ++i) {
    // Entries start on 4-byte boundaries, as the data file's own do.
    while (out.size() % 4 != 0) out.push_back(0);
    // Offsets count from the start of the file and point at the entry's length, not its bytes.
    // Entries of 5 and 3 bytes land at 28 and 40: 28 + 4 + 5 is 37, padded to 40.
    SetU32(out, table + 4 * i, uint32_t(out.size()));
    PutU32(out, uint32_t(entries[i].size()));
    out.insert(out.end(), entries[i].begin(), entries[i].end());
  }
  while (out.size() % 4 != 0) out.push_back(0);
  SetU32(out, body - 4, uint32_t(out.size() - body));
  // Neither size counts its own tag and size field, hence the 8.
  SetU32(out, 4, uint32_t(out.size() - 8));
  return out;
}

}  // namespace datagen
