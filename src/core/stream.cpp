/*
 * Implements a byte stream over one block, owned or viewed, with a seeded byte substitution and
 * zlib inflation built on it. Reads and writes share one position: writes grow the block through
 * Reserve, reads stop at the capacity. The capacity is both the allocated size and the end of what
 * can be read, so after a growth a reader also meets zeroed spare bytes, and only the position
 * tells how much was written. The external flag alone decides whether Release frees the block.
 */
#include "core/stream.h"

#include <zlib.h>

#include <cstring>
#include <vector>

#include "core/console.h"
#include "core/file_reads.h"
#include "core/memory.h"
#include "core/rvalue.h"

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reads up to `size` bytes at the position into a zeroed value so a cut-short value
// never reads past the block.
template <class T>
T ReadScalar(uint8_t* data, int64_t capacity, int64_t& position) {
  if (position < 0 || position >= capacity) return T(0);
  uint8_t bytes[sizeof(T)] = {};
  int64_t n = capacity - position < int64_t(sizeof(T)) ? capacity - position : int64_t(sizeof(T));
  memcpy(bytes, data + position, size_t(n));
  position += n;
  T value;
  // Copying through a byte array lets the value start at an unaligned position, which a cast of
  // the pointer would not allow.
  memcpy(&value, bytes, sizeof(T));
  return value;
}

// A seeded shuffle of 0..255. Starting from the identity and only swapping entries keeps the table
// a permutation, which is what lets Scramble invert it. The steps use unsigned arithmetic so that
// overflow wraps; a change to the constants or the number of steps makes data scrambled before it
// unreadable.
void BuildTable(int32_t seed, uint8_t table[256]) {
  for (int i = 0; i < 256; ++i) table[i] = uint8_t(i);
  uint32_t state = uint32_t(seed) * 2654435761u + 0x9E3779B9u;
  for (int i = 0; i < 512; ++i) {
    state = state * 1103515245u + 12345u;
    int a = int((state >> 8) & 0xFF);
    state = state * 1103515245u + 12345u;
    int b = int((state >> 8) & 0xFF);
    uint8_t t = table[a];
    table[a] = table[b];
    table[b] = t;
  }
}

void* ZAlloc(void*, unsigned items, unsigned size) {
  // The product is formed in size_t because two 32-bit factors could wrap.
  return MemoryManager::Alloc(size_t(items) * size, __FILE__, __LINE__, true);
}
void ZFree(void*, void* block) { MemoryManager::Free(block); }

}  // namespace

CStream::CStream(int64_t capacity) {
  if (capacity > 0) {
    data_ = static_cast<uint8_t*>(VX_ALLOC_CLEAR(size_t(capacity)));
    capacity_ = capacity;
  }
}

CStream::~CStream() { Release(); }

// A viewed block is forgotten, not freed. The flag and the position stay as they are, so callers
// settle those themselves.
void CStream::Release() {
  if (!external_ && data_) VX_FREE(data_);
  data_ = nullptr;
  capacity_ = 0;
}

// With the external flag off the stream later frees this block itself, so a caller that keeps
// ownership also calls SetExternal(true).
void CStream::Attach(void* block, int64_t size) {
  data_ = static_cast<uint8_t*>(block);
  capacity_ = size;
  position_ = 0;
}

// Origins 0 and 2 work in unsigned 32 bits: on a capacity of 100, Seek(-4, 2) wraps to 96, while
// Seek(-1, 0) gives 4294967295. Origin 1 is the one that can go below zero, and Reserve and Read
// refuse such a position.
int32_t CStream::Seek(int32_t offset, int origin) {
  switch (origin) {
    case 0: position_ = int64_t(uint32_t(offset)); break;
    case 1: position_ += int64_t(offset); break;
    case 2: position_ = int64_t(uint32_t(capacity_) + uint32_t(offset)); break;
    default: break;
  }
  return static_cast<int32_t>(position_);
}

bool CStream::Reserve(int64_t needed) {
  if (position_ < 0) return false;
  if (capacity_ - position_ >= needed) return true;
  // Doubles, or fits exactly when that is not enough: with capacity 100 and position 90, a write
  // of 20 makes 200 bytes and a write of 150 makes 240.
  int64_t wanted = capacity_ * 2;
  if (position_ + needed >= wanted) wanted = position_ + needed;
  if (external_) {
    // A view cannot grow in place: it becomes a copy the stream owns.
    auto* copy = static_cast<uint8_t*>(VX_ALLOC_CLEAR(size_t(wanted)));
    if (!copy) return false;
    if (data_ && capacity_ > 0) memcpy(copy, data_, size_t(capacity_));
    data_ = copy;
    external_ = false;
  } else {
    auto* grown = static_cast<uint8_t*>(VX_REALLOC(data_, size_t(wanted)));
    if (!grown) return false;
    // The position may lie beyond the old end, so without this the gap before the written bytes
    // would hold leftover heap content.
    memset(grown + capacity_, 0, size_t(wanted - capacity_));
    data_ = grown;
  }
  capacity_ = wanted;
  return true;
}

int CStream::Write(const void* bytes, int64_t n) {
  // The count is answered as an int, hence the limit below 2^31. A refused write leaves the
  // position alone.
  if (!bytes || n <= 0 || n >= (int64_t(1) << 31)) return 0;
  if (!Reserve(n)) return 0;
  memcpy(data_ + position_, bytes, size_t(n));
  position_ += n;
  return int(n);
}

void CStream::WriteInt32(int32_t value) { Write(&value, 4); }
void CStream::WriteInt64(int64_t value) { Write(&value, 8); }
void CStream::WriteDouble(double value) { Write(&value, 8); }

void CStream::WriteString(const char* text) {
  // Null is stored like an empty text, and ReadString gives null for both.
  uint32_t length = text ? uint32_t(strlen(text)) : 0u;
  WriteInt32(int32_t(length));
  if (length) Write(text, length);
}

int CStream::Read(void* destination, int64_t n) {
  if (!destination || n <= 0 || position_ < 0 || position_ >= capacity_) return 0;
  int64_t count = n < capacity_ - position_ ? n : capacity_ - position_;
  memcpy(destination, data_ + position_, size_t(count));
  position_ += count;
  return int(count);
}

int32_t CStream::ReadInt32() { return ReadScalar<int32_t>(data_, capacity_, position_); }
int64_t CStream::ReadInt64() { return ReadScalar<int64_t>(data_, capacity_, position_); }
double CStream::ReadDouble() { return ReadScalar<double>(data_, capacity_, position_); }

int CStream::ReadString(char** out) {
  if (!out) return 0;
  *out = nullptr;
  if (position_ >= capacity_) return 0;
  uint32_t length = uint32_t(ReadInt32());
  if (length == 0) return 0;
  // The length comes from outside text: never allocate beyond what the stream holds.
  int64_t available = Remaining();
  int64_t take = int64_t(length) < available ? int64_t(length) : available;
  char* text = String_Alloc(size_t(take) + 1);
  memset(text, 0, size_t(take) + 1);
  int got = Read(text, take);
  *out = text;
  return got;
}

void CStream::ToHexString(char** out) const {
  if (!out) return;
  *out = nullptr;
  if (position_ <= 0) return;
  // A seek can put the position beyond the block, so the count is cut to the bytes that exist.
  int64_t n = position_ < capacity_ ? position_ : capacity_;
  char* text = String_Alloc(size_t(n) * 2 + 1);
  for (int64_t i = 0; i < n; ++i) {
    text[i * 2] = kHexDigits[data_[i] >> 4];
    text[i * 2 + 1] = kHexDigits[data_[i] & 15];
  }
  text[n * 2] = 0;
  *out = text;
}

void CStream::SetFromHexString(const char* text) {
  if (!text || !*text) return;
  size_t length = strlen(text);
  // Counts the leading run of whole digit pairs: "0AFFx1" gives 2 bytes, and "ABC" gives 1 because
  // its last digit has no partner.
  size_t pairs = 0;
  while (pairs * 2 + 1 < length && HexValue(text[pairs * 2]) >= 0 && HexValue(text[pairs * 2 + 1]) >= 0) ++pairs;
  // A viewed block is not the stream's to resize, so it is dropped before the reallocation.
  if (external_) {
    data_ = nullptr;
    external_ = false;
  }
  if (pairs == 0) {
    Release();
  } else {
    auto* block = static_cast<uint8_t*>(VX_REALLOC(data_, pairs));
    data_ = block;
    for (size_t i = 0; i < pairs; ++i)
      data_[i] = uint8_t(HexValue(text[i * 2]) << 4 | HexValue(text[i * 2 + 1]));
  }
  capacity_ = int64_t(pairs);
  position_ = 0;
}

void CStream::LoadFromFile(const char* fileName, int64_t skip) {
  // The old content goes before the file is read, so a failed load, or a skip that covers the
  // whole file, leaves no data.
  Release();
  external_ = false;
  std::vector<uint8_t> bytes;
  const bool ok = fileName && g_FileReads.readFile(fileName, bytes);
  if (!ok || skip < 0 || int64_t(bytes.size()) <= skip) return;
  int64_t n = int64_t(bytes.size()) - skip;
  data_ = static_cast<uint8_t*>(VX_ALLOC_CLEAR(size_t(n)));
  memcpy(data_, bytes.data() + skip, size_t(n));
  capacity_ = n;
}

// A size of 0 or less takes the source's whole block; otherwise the bytes are taken from the
// source's position, as a view when `share` is set.
int CStream::CopyFrom(CStream* source, int64_t size, bool share) {
  if (!source) return 0;
  int written = 0;
  if (size <= 0) {
    if (!external_) Release();
    external_ = false;
    source->position_ = 0;
    written = Write(source->data_, source->capacity_);
    source->position_ = source->capacity_;
  } else if (share) {
    if (!external_) Release();
    external_ = true;
    // A view never reaches past the source's block.
    int64_t avail = source->Remaining();
    int64_t n = size < avail ? size : avail;
    // The view points into the source's block, so the source has to outlive it and must not grow
    // meanwhile.
    data_ = source->data_ ? source->data_ + source->position_ : nullptr;
    capacity_ = n;
    position_ = n;
    // The source moves on by the size asked for, even when fewer bytes were left; Remaining then
    // answers 0.
    source->position_ += size;
    written = int(size);
  } else {
    if (!external_) Release();
    external_ = false;
    int64_t avail = source->Remaining();
    int64_t n = size < avail ? size : avail;
    if (n > 0) written = Write(source->data_ + source->position_, n);
    source->position_ += size;
  }
  source->position_ &= 0xFFFFFFFFll;
  return written;
}

void CStream::Descramble(int32_t seed, int64_t start, int64_t count) {
  uint8_t table[256];
  BuildTable(seed, table);
  // A count of 0 or less means up to the end. A longer one is cut: capacity 100, start 90, count
  // 50 changes bytes 90 to 99.
  if (count <= 0) count = capacity_ - start;
  if (start < 0) return;
  int64_t end = start + count < capacity_ ? start + count : capacity_;
  for (int64_t i = start; i < end; ++i) data_[i] = table[data_[i]];
}

void CStream::Scramble(int32_t seed, int64_t start, int64_t count) {
  uint8_t table[256], inverse[256];
  BuildTable(seed, table);
  // If table[5] is 200, Scramble turns 200 into 5 and Descramble turns 5 back into 200.
  for (int i = 0; i < 256; ++i) inverse[table[i]] = uint8_t(i);
  if (count <= 0) count = capacity_ - start;
  if (start < 0) return;
  int64_t end = start + count < capacity_ ? start + count : capacity_;
  for (int64_t i = start; i < end; ++i) data_[i] = inverse[data_[i]];
}

// Reads input blocks until zlib sees the end of its stream, writing each output block at the
// destination's position. The source may end up past the compressed data, as whole blocks are
// read.
int ZInflateStream(CStream* source, CStream* destination) {
  z_stream zs;
  memset(&zs, 0, sizeof zs);
  zs.zalloc = ZAlloc;
  zs.zfree = ZFree;
  int rc = inflateInit(&zs);
  if (rc != Z_OK) return rc;
  static thread_local uint8_t in[16384];
  static thread_local uint8_t out[16384];
  int result = Z_OK;
  bool ended = false;
  while (!ended) {
    int got = source->Read(in, sizeof in);
    if (got <= 0) break;
    zs.next_in = in;
    zs.avail_in = unsigned(got);
    do {
      zs.next_out = out;
      zs.avail_out = sizeof out;
      rc = inflate(&zs, Z_NO_FLUSH);
      // No preset dictionary is ever supplied, so a request for one is a failure.
      if (rc == Z_NEED_DICT) rc = Z_DATA_ERROR;
      if (rc == Z_MEM_ERROR || rc == Z_DATA_ERROR || rc == Z_STREAM_ERROR) {
        inflateEnd(&zs);
        return rc == Z_STREAM_ERROR ? Z_DATA_ERROR : rc;
      }
      int produced = int(sizeof out - zs.avail_out);
      if (produced > 0 && destination->Write(out, produced) != produced) {
        inflateEnd(&zs);
        return -1;
      }
      if (rc == Z_STREAM_END) {
        ended = true;
        break;
      }
      // A full output area may hide more output for the same input; Z_BUF_ERROR only
      // says no progress was possible.
    } while (zs.avail_out == 0 || (zs.avail_in > 0 && rc == Z_OK));
  }
  inflateEnd(&zs);
  (void)result;
  // Input that runs out before the end of the zlib stream is an error, though the output made so
  // far has been written.
  return ended ? 0 : Z_DATA_ERROR;
}

CStream* ZDecompressStream(CStream* source) {
  if (!source) return nullptr;
  auto* result = new CStream();
  auto* input = new CStream();
  uint32_t length = 0;
  if (source->Remaining() > 0) length = uint32_t(source->ReadInt32());
  if (length > 0) {
    input->CopyFrom(source, length, true);
    // CopyFrom leaves the position at the end, where inflation would find nothing to read.
    input->SetPosition(0);
  } else {
    // The length is also 0 when the source already stood at its end; its block is then taken from
    // byte 0.
    source->SetPosition(0);
    input->CopyFrom(source, 0, false);
    input->SetPosition(0);
  }
  DebugConsole->Output("ZDecompressStream %d\n", int(length));
  if (ZInflateStream(input, result) != 0) {
    delete input;
    delete result;
    return nullptr;
  }
  DebugConsole->Output("Done ZDecompressStream\n");
  delete input;
  // Until here the position was the inflated size; the capacity can be larger because growth
  // doubles.
  result->SetPosition(0);
  return result;
}
