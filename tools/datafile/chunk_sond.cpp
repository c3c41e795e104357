// SOND: one 36-byte record per sound behind an offset table.
#include "datafile/chunk_sond.h"

namespace datafile {

// Writes nine four-byte fields per sound, in a fixed order that makes up the 36-byte record.
void SondChunk::write(const DataFileWriter&, ChunkBytes& out) const {
  out.u32(static_cast<uint32_t>(sounds.size()));
  uint32_t table = out.offsetTable(static_cast<uint32_t>(sounds.size()));
  for (size_t i = 0; i < sounds.size(); ++i) {
    const SoundRecord& s = sounds[i];
    out.patchLocalRef(table + 4 * static_cast<uint32_t>(i), out.size());
    out.str(s.name);
    out.i32(s.kind);
    out.strOrNull(s.fileType);
    out.strOrNull(s.fileName);
    out.u32(s.effects);
    out.f32(s.volume);
    out.f32(s.pan);
    out.i32(s.group);
    out.i32(s.audioIndex);
  }
}

// With no audio, the record keeps the audioIndex it came with, which is how a sound whose data
// lies in a group file names its entry there.
int AddSound(DataFileWriter& w, SoundRecord record, const std::vector<uint8_t>& audio) {
  if (!audio.empty()) {
    AudoChunk& audo = w.chunk<AudoChunk>();
    // Taken before the push: with three entries stored, the new one gets index 3.
    record.audioIndex = static_cast<int32_t>(audo.entries.size());
    audo.entries.push_back(audio);
  }
  SondChunk& sond = w.chunk<SondChunk>();
  sond.sounds.push_back(std::move(record));
  return static_cast<int>(sond.sounds.size()) - 1;
}

}  // namespace datafile
