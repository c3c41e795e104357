// LANG: word 0 (unused), the language and entry counts, then the text references.
#include "datafile/chunk_lang.h"

namespace datafile {

void LangChunk::write(const DataFileWriter&, ChunkBytes& out) const {
  out.u32(1);
  out.u32(static_cast<uint32_t>(languages.size()));
  out.u32(static_cast<uint32_t>(keys.size()));
  for (const std::string& k : keys) out.str(k);
  for (const Language& l : languages) {
    out.str(l.name);
    out.str(l.region);
    for (size_t k = 0; k < keys.size(); ++k) out.str(k < l.entries.size() ? l.entries[k] : std::string());
  }
}

}  // namespace datafile
