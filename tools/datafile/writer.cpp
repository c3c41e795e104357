/*
 * Turns a set of chunk builders and raw bodies into one FORM file image. Each builder appends to a
 * ChunkBytes, which leaves zero placeholders for file positions and records a fixup for each,
 * because no position is known while bodies are still being written. The build then runs in a
 * fixed order: write and sort the bodies, pool their texts into STRG, assign body positions, and
 * only then resolve the fixups. Body sizes must not change after positions are assigned.
 */
#include "datafile/writer.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <unordered_map>

namespace datafile {

namespace {

// The order the runner's own files use; a chunk's reader may rely on the chunks before it
// (TXTR after TPAG, OBJT before ROOM), so the writer always follows it.
const char* const kCanonicalOrder[] = {
    "GEN7", "GEN8", "GENL", "OPTN", "LANG", "EXTN", "SOND", "AGRP", "SPRT", "BGND",
    "PATH", "SCPT", "GLOB", "TWEN", "SHDR", "FONT", "TMLN", "OBJT", "ROOM", "DAFL",
    "TPAG", "TXTR", "AUDO", "EMBI", "TGIN", "CODE", "VARI", "FUNC", "STRG", "HELP",
    "RASP", "PSPS", "STAT",
};

int CanonicalRank(const std::string& tag) {
  int n = static_cast<int>(sizeof(kCanonicalOrder) / sizeof(kCanonicalOrder[0]));
  for (int i = 0; i < n; ++i)
    if (tag == kCanonicalOrder[i]) return i;
  return n;  // unknown tags go after every known one
}

// Low byte first on any host. The vector is not grown, so the four bytes at `at` must already
// exist.
void PutU32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  v[at] = static_cast<uint8_t>(x);
  v[at + 1] = static_cast<uint8_t>(x >> 8);
  v[at + 2] = static_cast<uint8_t>(x >> 16);
  v[at + 3] = static_cast<uint8_t>(x >> 24);
}

// The header chunk: fields sit at fixed words, some only from a format version on; the
// room order starts at a word that moved with the versions and overlays what follows it.
class Gen8Chunk : public ChunkBuilder {
public:
  const char* tag() const override { return "GEN8"; }  // the written tag is Gen8::tag
  void write(const DataFileWriter& w, ChunkBytes& out) const override {
    const Gen8& g = w.gen8();
    const unsigned v = g.version;
    const uint32_t roomAt = v <= 7 ? 9 : v <= 9 ? 25 : v == 10 ? 26 : v == 11 ? 28
                          : v == 12 ? 30 : v == 13 ? 31 : 32;
    // At least 18 words, because the stores up to word 11 are made for every version. Only the
    // first roomAt are written out: version 7 emits words 0 to 8 and puts the room count where
    // word 9 would be.
    std::vector<uint32_t> word(std::max<uint32_t>(roomAt, 18), 0);
    std::vector<std::string> text(word.size());  // non-empty: a string reference
    word[0] = g.quiet | (uint32_t{g.version} << 8);
    text[2] = g.config;
    word[3] = g.lastInstanceId;
    word[4] = g.lastTileId;
    word[5] = g.gameId;
    std::memcpy(&word[6], g.guid, 16);
    text[10] = g.name;
    word[11] = g.major;
    if (v > 7) {
      word[15] = g.windowWidth;
      word[16] = g.windowHeight;
      word[17] = g.infoFlags;
    }
    // Each version test below also keeps the index in bounds: version 10 has 26 words, so 25 is
    // its last, and version 11 has 28, which makes room for 26 and 27.
    if (v > 9) text[25] = g.displayName;
    if (v > 10) word[26] = static_cast<uint32_t>(g.value64), word[27] = static_cast<uint32_t>(g.value64 >> 32);
    if (v > 11) word[28] = static_cast<uint32_t>(g.featureFlags), word[29] = static_cast<uint32_t>(g.featureFlags >> 32);
    if (v > 12) word[30] = g.steamAppId;
    if (v > 13) word[31] = g.debuggerPort;
    for (uint32_t i = 0; i < roomAt; ++i) {
      // An empty text falls through to its word, which is still 0, so the field becomes a null
      // reference and adds nothing to STRG.
      if (!text[i].empty())
        out.str(text[i]);
      else
        out.u32(word[i]);
    }
    out.u32(static_cast<uint32_t>(g.roomOrder.size()));
    for (uint32_t r : g.roomOrder) out.u32(r);
    if (v > 13) {
      out.zeros(40);
      out.f32(g.gameSpeed);
    }
  }
};

}  // namespace

// Reads exactly four characters, so shorter tags must be padded first. "GEN8" gives 0x384E4547,
// which PutU32 lays down again as the same four letters.
uint32_t Tag(const char* t) {
  return static_cast<uint32_t>(static_cast<uint8_t>(t[0])) |
         static_cast<uint32_t>(static_cast<uint8_t>(t[1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(t[2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(t[3])) << 24;
}

// ---- ChunkBytes ------------------------------------------------------------------------

void ChunkBytes::u8(uint8_t v) { data_.push_back(v); }
void ChunkBytes::u16(uint16_t v) {
  data_.push_back(static_cast<uint8_t>(v));
  data_.push_back(static_cast<uint8_t>(v >> 8));
}
void ChunkBytes::u32(uint32_t v) {
  data_.resize(data_.size() + 4);
  PutU32(data_, data_.size() - 4, v);
}
void ChunkBytes::u64(uint64_t v) {
  u32(static_cast<uint32_t>(v));
  u32(static_cast<uint32_t>(v >> 32));
}
void ChunkBytes::f32(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  u32(bits);
}
void ChunkBytes::bytes(const void* data, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  data_.insert(data_.end(), p, p + size);
}
void ChunkBytes::zeros(size_t count) { data_.resize(data_.size() + count, 0); }

// Both the position and the text index are taken before anything is appended, so the fixup points
// at the placeholder written last. Repeated texts are kept here and merged in build().
void ChunkBytes::str(const std::string& text) {
  fixups_.push_back({Fixup::String, size(), static_cast<uint32_t>(texts_.size())});
  texts_.push_back(text);
  u32(0);
}

void ChunkBytes::strOrNull(const std::string& text) {
  if (text.empty())
    u32(0);
  else
    str(text);
}

void ChunkBytes::localRef(uint32_t bodyOffset) {
  fixups_.push_back({Fixup::Local, size(), bodyOffset});
  u32(0);
}

void ChunkBytes::patchU32(uint32_t at, uint32_t v) { PutU32(data_, at, v); }

// Records the fixup only. build() later overwrites whatever the slot holds, including a value set
// with patchU32.
void ChunkBytes::patchLocalRef(uint32_t at, uint32_t bodyOffset) {
  fixups_.push_back({Fixup::Local, at, bodyOffset});
}

void ChunkBytes::chunkRef(const char* tag, uint32_t bodyOffset) {
  fixups_.push_back({Fixup::Chunk, size(), bodyOffset, Tag(tag)});
  u32(0);
}

uint32_t ChunkBytes::offsetTable(uint32_t count) {
  const uint32_t at = size();
  zeros(4 * size_t{count});
  return at;
}

// ---- DataFileWriter --------------------------------------------------------------------

DataFileWriter::DataFileWriter() { add(std::make_unique<Gen8Chunk>()); }
DataFileWriter::~DataFileWriter() = default;

void DataFileWriter::add(std::unique_ptr<ChunkBuilder> builder) {
  builders_.push_back(std::move(builder));
}

// Compares with tag(), so a builder's kTag must equal its tag(); otherwise chunk<T>() would miss
// it and add a new builder on every call.
ChunkBuilder* DataFileWriter::find(const char* tag) const {
  for (const auto& b : builders_)
    if (std::strcmp(b->tag(), tag) == 0) return b.get();
  return nullptr;
}

// The answer stays valid because texts are only appended and build() starts its pool with this
// list.
uint32_t DataFileWriter::addString(const std::string& text) {
  for (size_t i = 0; i < strings_.size(); ++i)
    if (strings_[i] == text) return static_cast<uint32_t>(i);
  strings_.push_back(text);
  return static_cast<uint32_t>(strings_.size() - 1);
}

void DataFileWriter::addRawChunk(const std::string& tag, std::vector<uint8_t> body) {
  raw_.push_back({tag.substr(0, 4), std::move(body)});
}

std::vector<uint8_t> DataFileWriter::build() const {
  struct Out {
    std::string tag;
    int rank;
    ChunkBytes bytes;
    uint32_t bodyAt = 0;
  };
  std::vector<Out> chunks;
  for (const auto& b : builders_) {
    if (!b->present(*this)) continue;
    Out o;
    o.tag = b->tag();
    // Renamed before ranking, so the header sorts under the tag the file will carry.
    if (o.tag == "GEN8") o.tag = gen8_.tag.substr(0, 4);
    b->write(*this, o.bytes);
    o.rank = CanonicalRank(o.tag);
    chunks.push_back(std::move(o));
  }
  for (const Raw& r : raw_) {
    Out o;
    o.tag = r.tag;
    o.bytes.bytes(r.body.data(), r.body.size());
    o.rank = CanonicalRank(r.tag);
    chunks.push_back(std::move(o));
  }
  // Stable, so unknown tags, which share the last rank, keep their order: builders first, then raw
  // chunks as added.
  std::stable_sort(chunks.begin(), chunks.end(),
                   [](const Out& a, const Out& b) { return a.rank < b.rank; });

  // Pool every text once: the explicit ones first, then in chunk order.
  std::vector<std::string> pool = strings_;
  // emplace keeps an existing entry, so a new text gets the index its push_back is about to fill
  // and a repeated one changes nothing.
  std::unordered_map<std::string, uint32_t> index;
  for (size_t i = 0; i < pool.size(); ++i) index.emplace(pool[i], static_cast<uint32_t>(i));
  for (const Out& o : chunks)
    for (const std::string& t : o.bytes.texts())
      if (index.emplace(t, static_cast<uint32_t>(pool.size())).second) pool.push_back(t);

  // STRG: count, references, then each text as {length, bytes, NUL}.
  ChunkBytes strg;
  strg.u32(static_cast<uint32_t>(pool.size()));
  uint32_t textsAt = 4 + 4 * static_cast<uint32_t>(pool.size());
  std::vector<uint32_t> textBodyOffset(pool.size());
  {
    // References skip the length word and point at the first character. For the pool "ab", "c" the
    // texts start at 12: "ab" has its bytes at 16, the next record starts at 19, and "c" is at 23.
    uint32_t at = textsAt;
    for (size_t i = 0; i < pool.size(); ++i) {
      textBodyOffset[i] = at + 4;
      at += 4 + static_cast<uint32_t>(pool[i].size()) + 1;
    }
  }
  for (size_t i = 0; i < pool.size(); ++i) strg.localRef(textBodyOffset[i]);
  for (const std::string& t : pool) {
    strg.u32(static_cast<uint32_t>(t.size()));
    strg.bytes(t.data(), t.size());
    strg.u8(0);
  }
  {
    Out o;
    o.tag = "STRG";
    o.rank = CanonicalRank("STRG");
    o.bytes = strg;
    // STRG can only be made once every other body is written, so it is inserted into the sorted
    // list afterwards.
    auto at = std::upper_bound(chunks.begin(), chunks.end(), o.rank,
                               [](int rank, const Out& c) { return rank < c.rank; });
    chunks.insert(at, std::move(o));
  }

  // Starts past FORM and its size. A first body of 100 bytes sits at 16, after its own 8-byte
  // header, and the next header is at 116.
  uint32_t offset = 8;
  uint32_t strgBody = 0;
  for (Out& o : chunks) {
    o.bodyAt = offset + 8;
    if (o.tag == "STRG") strgBody = o.bodyAt;
    offset += 8 + o.bytes.size();
  }

  std::vector<uint8_t> file(offset);
  std::memcpy(file.data(), "FORM", 4);
  PutU32(file, 4, offset - 8);
  auto chunkBody = [&chunks](uint32_t tag) -> uint32_t {
    for (const Out& o : chunks)
      if (o.tag.size() == 4 && Tag(o.tag.c_str()) == tag) return o.bodyAt;
    return 0;
  };
  for (Out& o : chunks) {
    std::vector<uint8_t> body = o.bytes.data();
    for (const ChunkBytes::Fixup& f : o.bytes.fixups()) {
      uint32_t value = 0;
      if (f.kind == ChunkBytes::Fixup::Local) {
        value = o.bodyAt + f.value;
      } else if (f.kind == ChunkBytes::Fixup::Chunk) {
        // No body can start at 0, so 0 is free to mean that the chunk is absent.
        const uint32_t at = chunkBody(f.tag);
        value = at ? at + f.value : 0;
      } else {
        // The fixup's value indexes this chunk's own texts, and the text itself leads to its pool
        // index. at() finds it because all chunk texts were pooled above.
        value = strgBody + textBodyOffset[index.at(o.bytes.texts()[f.value])];
      }
      PutU32(body, f.at, value);
    }
    uint32_t head = o.bodyAt - 8;
    std::string tag = o.tag;
    tag.resize(4, ' ');
    PutU32(file, head, Tag(tag.c_str()));
    PutU32(file, head + 4, static_cast<uint32_t>(body.size()));
    // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
    if (!body.empty()) std::memcpy(file.data() + o.bodyAt, body.data(), body.size());
  }
  return file;
}

bool DataFileWriter::writeFile(const std::string& path) const {
  // Built before the path is opened, since opening truncates an existing file.
  std::vector<uint8_t> bytes = build();
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) return false;
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(f);
}

}  // namespace datafile
