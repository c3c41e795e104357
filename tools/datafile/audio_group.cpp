#include "datafile/audio_group.h"

#include <cstring>

namespace datafile {

namespace {

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  const size_t at = out.size();
  out.resize(at + 4);
  std::memcpy(out.data() + at, &v, 4);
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
    PatchU32(file, table + 4 * i, static_cast<uint32_t>(file.size()));
    PutU32(file, static_cast<uint32_t>(entries[i].size()));
    file.insert(file.end(), entries[i].begin(), entries[i].end());
  }
  PatchU32(file, 4, static_cast<uint32_t>(file.size() - 8));
  PatchU32(file, 12, static_cast<uint32_t>(file.size() - 16));
  return file;
}

}  // namespace datafile
