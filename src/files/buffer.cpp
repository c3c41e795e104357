/*
 * Implements byte buffers that are fixed, growing or wrapping, plus a bytes-only fast form. Typed
 * values pass through Encode into little-endian bytes and come back through Decode, at a position
 * that Write and Read first bring to the buffer's alignment. Whole-block work goes another way:
 * Save, Base64Encode and Compress take a private copy from CopyRange, while Load and Base64Decode
 * put their bytes in through Buffer_CopyFromMemory. The methods share position, size, usedSize and
 * wrapOffset, and a pointer into data is dead once Resize has run.
 */
#include "files/buffer.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/console.h"
#include "files/buffer_convert.h"
#include "files/digest.h"
#include "files/files_memory.h"
#include "files/loadsave.h"
#include "files/files_services.h"
#include "files/zip.h"

namespace {

// Blocks of the buffer layer come from the memory manager (exhaustion is fatal there).
uint8_t* AllocZeroed(size_t n) { return static_cast<uint8_t*>(Files_Alloc(n, true)); }

// Works for powers of two only, which Buffer_AlignmentFor provides: 0x1003 at alignment 16 becomes
// 0x1010. The result lies at most alignment - 1 bytes further on, so blocks are allocated with
// alignment bytes to spare.
uint8_t* AlignUp(uint8_t* p, int alignment) {
  uintptr_t a = static_cast<uintptr_t>(alignment);
  return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(p) + a - 1) & ~(a - 1));
}

// The remainder in C++ keeps the sign, so negatives are lifted: with size 8, 19 gives 3 and -3
// gives 5. The size must be above 0, and callers check that before they fold.
inline int Fold(int64_t offset, int size) {
  int64_t r = offset % size;
  return static_cast<int>(r < 0 ? r + size : r);
}

// A value turned into the bytes of a data type (numbers) or its text (strings).
struct Encoded {
  uint8_t bytes[8];
  std::string text;
  // Points at bytes in this same object or at the storage of text, so an Encoded must not be
  // copied once it is filled.
  const uint8_t* ptr = bytes;
  int length = 0;
};

// Shifts make the stored order the same on any host: 0x1234 in 2 bytes is 34 12.
void PutLE(uint8_t* dst, uint64_t v, int n) {
  for (int i = 0; i < n; ++i) dst[i] = uint8_t(v >> (8 * i));
}

uint64_t GetLE(const uint8_t* src, int n) {
  uint64_t v = 0;
  for (int i = 0; i < n; ++i) v |= uint64_t(src[i]) << (8 * i);
  return v;
}

// Converts value into the bytes stored for type (1..13). Fill passes u16/u32 through the
// signed 32-bit conversion.
void Encode(int type, RValue* value, Encoded& e, bool fillRules = false) {
  switch (type) {
    case buffer_u8:
    case buffer_s8:
      // Signed and unsigned bytes share this path because the low 8 bits are the same: -1 and 255
      // both store FF.
      e.bytes[0] = uint8_t(BufferConv_I32(value));
      e.length = 1;
      break;
    case buffer_u16:
      PutLE(e.bytes, fillRules ? uint32_t(BufferConv_I32(value)) : BufferConv_U32(value), 2);
      e.length = 2;
      break;
    case buffer_s16:
      PutLE(e.bytes, uint32_t(BufferConv_I32(value)), 2);
      e.length = 2;
      break;
    case buffer_u32:
      PutLE(e.bytes, fillRules ? uint32_t(BufferConv_I32(value)) : BufferConv_U32(value), 4);
      e.length = 4;
      break;
    case buffer_s32:
      PutLE(e.bytes, uint32_t(BufferConv_I32(value)), 4);
      e.length = 4;
      break;
    case buffer_f16: {
      float f = static_cast<float>(BufferConv_Real(value));
      uint32_t bits;
      memcpy(&bits, &f, 4);
      PutLE(e.bytes, Half_FromFloat(bits), 2);
      e.length = 2;
      break;
    }
    case buffer_f32: {
      float f = BufferConv_Float(value);
      uint32_t bits;
      memcpy(&bits, &f, 4);
      PutLE(e.bytes, bits, 4);
      e.length = 4;
      break;
    }
    case buffer_f64: {
      double d = BufferConv_Real(value);
      uint64_t bits;
      memcpy(&bits, &d, 8);
      PutLE(e.bytes, bits, 8);
      e.length = 8;
      break;
    }
    case buffer_bool:
      e.bytes[0] = BufferConv_Bool(value) ? 1 : 0;
      e.length = 1;
      break;
    case buffer_u64:
      PutLE(e.bytes, uint64_t(BufferConv_I64(value)), 8);
      e.length = 8;
      break;
    case buffer_string:
    case buffer_text:
      e.text = BufferConv_Text(value);
      // A string carries its NUL into the buffer and a text doesn't: "hi" takes 3 bytes as
      // buffer_string and 2 as buffer_text.
      if (type == buffer_string) e.text.push_back('\0');
      e.ptr = reinterpret_cast<const uint8_t*>(e.text.data());
      e.length = static_cast<int>(std::min<size_t>(e.text.size(), INT_MAX));
      break;
    default:
      e.length = 0;
      break;
  }
}

// The value read back from the bytes of a numeric type.
void Decode(int type, const uint8_t* b, RValue* out) {
  switch (type) {
    case buffer_u8: RValue_SetInt32(out, b[0]); break;
    // The cast brings the sign back: FF reads as -1 here and as 255 for buffer_u8.
    case buffer_s8: RValue_SetInt32(out, int8_t(b[0])); break;
    case buffer_u16: RValue_SetInt32(out, int32_t(GetLE(b, 2))); break;
    case buffer_s16: RValue_SetInt32(out, int16_t(GetLE(b, 2))); break;
    // Goes out as a 64-bit integer because values above 2147483647 don't fit the signed 32-bit
    // kind.
    case buffer_u32: RValue_SetInt64(out, int64_t(GetLE(b, 4))); break;
    case buffer_s32: RValue_SetInt32(out, int32_t(uint32_t(GetLE(b, 4)))); break;
    case buffer_f16: {
      uint32_t bits = Half_ToFloat(uint16_t(GetLE(b, 2)));
      float f;
      memcpy(&f, &bits, 4);
      RValue_SetReal(out, f);
      break;
    }
    case buffer_f32: {
      uint32_t bits = uint32_t(GetLE(b, 4));
      float f;
      memcpy(&f, &bits, 4);
      RValue_SetReal(out, f);
      break;
    }
    case buffer_f64: {
      uint64_t bits = GetLE(b, 8);
      double d;
      memcpy(&d, &bits, 8);
      RValue_SetReal(out, d);
      break;
    }
    case buffer_bool: RValue_SetInt32(out, b[0]); break;
    // Comes back signed: eight FF bytes read as -1.
    case buffer_u64: RValue_SetInt64(out, int64_t(GetLE(b, 8))); break;
    default: RValue_SetReal(out, 0.0); break;
  }
}

}  // namespace

// ---- helpers -------------------------------------------------------------------------------

int Buffer_AlignmentFor(int requested) {
  // Gives the smallest power of two not below the request, of which the low nine bits count: 0
  // gives 1, 3 gives 4, 300 gives 512, and 512 masks to 0 and gives 1.
  int a = requested & 511;
  int p = 1;
  while (p < a) p <<= 1;
  return p;
}

// Answers 0 for strings, texts and unknown types, which have no fixed size; Read and Peek rely on
// that to handle them apart.
int Buffer_TypeSize(int type) {
  switch (type) {
    case buffer_u8: case buffer_s8: case buffer_bool: return 1;
    case buffer_u16: case buffer_s16: case buffer_f16: return 2;
    case buffer_u32: case buffer_s32: case buffer_f32: return 4;
    case buffer_f64: case buffer_u64: return 8;
    default: return 0;
  }
}

// The builtin is undefined for 0, hence the separate answer of 32.
int Bits_CountLeadingZeros(uint32_t word) { return word ? __builtin_clz(word) : 32; }

// Takes the bits of a float, not its value. The exponent bias drops from 127 to 15, hence the 112
// below: 1.0 is 0x3f800000 with exponent 127, and becomes 15 << 10, or 0x3c00.
uint16_t Half_FromFloat(uint32_t f) {
  uint16_t sign = uint16_t((f >> 16) & 0x8000);
  uint32_t abs = f & 0x7fffffff;
  uint32_t exp = abs >> 23;
  uint32_t mant = abs & 0x7fffff;
  if (exp == 255 && mant != 0) return (mant & 0x400000) ? uint16_t(sign | 0x7e00) : uint16_t(sign | 0x7c00);
  if (abs >= 0x477ff000) return uint16_t(sign | 0x7c00);  // 65520 and above round to infinity
  if (exp >= 113) {
    uint32_t h = ((exp - 112) << 10) | (mant >> 13);
    // A carry may run over into the exponent, and that is the right result: 0x3fffffff, just under
    // 2, gives 0x3fff and then 0x4000, which is 2.
    if ((mant & 0x1fff) >= 0x1000) ++h;  // half-up in magnitude
    return uint16_t(sign | h);
  }
  // Values too small for a normal half become subnormal: the hidden bit is put back and the whole
  // is shifted, cutting off the rest. Exponent 112 shifts by 14 and 2^-15 gives 0x200; exponent
  // 103 shifts by 23 and gives 1. Anything smaller becomes a zero with its sign.
  if (exp >= 103) return uint16_t(sign | ((mant | 0x800000) >> (126 - exp)));
  return sign;
}

uint32_t Half_ToFloat(uint16_t h) {
  uint32_t sign = uint32_t(h & 0x8000) << 16;
  uint32_t e = (h >> 10) & 0x1f;
  uint32_t m = h & 0x3ff;
  if (e == 0) {
    if (m == 0) return sign;
    int k = 31 - Bits_CountLeadingZeros(m);  // highest set bit
    // A subnormal half is normal as a float: its highest set bit turns into the hidden one and the
    // mask drops it. For m = 1, k is 0 and the exponent 103, which is 2^-24.
    return sign | (uint32_t(103 + k) << 23) | ((m << (23 - k)) & 0x7fffff);
  }
  // Infinity has m = 0 and stays infinity; a NaN keeps its mantissa bits, moved up.
  if (e == 31) return sign | 0x7f800000 | (m << 13);
  return sign | ((e + 112) << 23) | (m << 13);
}

// ---- construction --------------------------------------------------------------------------

IBuffer::IBuffer() { RValue_MakeReal(&scratch, 0.0); }

// A negative size counts as 0. The spare alignment bytes leave room for size bytes after data has
// been moved up to an aligned address.
IBuffer::IBuffer(int sz, int kind, int requestedAlignment) {
  RValue_MakeReal(&scratch, 0.0);
  alignment = Buffer_AlignmentFor(requestedAlignment);
  type = kind;
  size = std::max(sz, 0);
  blockSize = size + alignment;
  rawBlock = AllocZeroed(size_t(size) + size_t(alignment));
  data = AlignUp(rawBlock, alignment);
}

// Uses the given block where it stands: data is not moved up to the alignment, and blockSize is
// merely the sum the other constructor would have. With owns set the block is released by
// Files_Free, so it must have come from Files_Alloc.
IBuffer::IBuffer(void* block, int sz, int kind, int requestedAlignment, bool owns) {
  RValue_MakeReal(&scratch, 0.0);
  alignment = Buffer_AlignmentFor(requestedAlignment);
  type = kind;
  size = std::max(sz, 0);
  blockSize = size + alignment;
  rawBlock = static_cast<uint8_t*>(block);
  data = rawBlock;
  ownsData = owns;
}

IBuffer::~IBuffer() {
  // The raw block is freed, not data, which may point some bytes into it.
  if (ownsData) Files_Free(rawBlock);
  rawBlock = nullptr;
  data = nullptr;
  size = blockSize = usedSize = 0;
  RValue_Free(&scratch);
}

Buffer_Standard::~Buffer_Standard() = default;
Buffer_Fast::~Buffer_Fast() = default;

// ---- position, growth -----------------------------------------------------------------------

void IBuffer::AlignPosition() {
  // What gets aligned is the distance since the last reset, not the place in the ring. With size
  // 10 and alignment 4, one lap leaves wrapOffset at 2; position 0 then moves to 2, because 10 + 2
  // is the next multiple of 4.
  if (alignment > 1) {
    int64_t p = (int64_t(position) + wrapOffset + alignment - 1) & ~int64_t(alignment - 1);
    position = static_cast<int>(std::min<int64_t>(p - wrapOffset, INT_MAX));
  }
  if (type == buffer_wrap && size > 0 && position >= size) {
    // One fold for any number of laps; each lap moves the alignment base on by size.
    int folded = Fold(position, size);
    wrapOffset = Fold(int64_t(wrapOffset) + (int64_t(position) - folded), alignment);
    position = folded;
  }
}

// Raises the used size and doesn't lower it; the end is cut to size, so callers may pass one that
// lies beyond.
void IBuffer::NoteUsed(int64_t end) {
  usedSize = static_cast<int>(std::min<int64_t>(std::max<int64_t>(usedSize, end), size));
}

// Doubles from the present size until the need is met: size 10 with 25 needed goes to 20, then 40.
// Size 0 starts from 1. The maximum caps the doubling, and a need above it fails with the buffer
// unchanged.
int IBuffer::GrowFor(int64_t needed) {
  if (needed > kBufferMaxSize) return BUFFER_END;
  if (needed <= size) return BUFFER_OK;
  int64_t n = size > 0 ? size : 1;
  while (n < needed) n *= 2;
  Resize(static_cast<int>(std::min<int64_t>(n, kBufferMaxSize)));
  return BUFFER_OK;
}

// Grows or shrinks by moving to a fresh zeroed block, so bytes beyond the old contents read as 0.
// Pointers into the old data are dead afterwards if the buffer owned it.
void IBuffer::Resize(int newSize) {
  newSize = std::max(newSize, 0);
  uint8_t* block = AllocZeroed(size_t(newSize) + size_t(alignment));
  uint8_t* newData = AlignUp(block, alignment);
  if (data) memcpy(newData, data, size_t(std::min(size, newSize)));
  // A wrapped block that is not ours stays with its owner; the new block is ours.
  if (ownsData) Files_Free(rawBlock);
  ownsData = true;
  rawBlock = block;
  data = newData;
  size = newSize;
  blockSize = newSize + alignment;
  // A position at or past the new end goes back to the start, and the alignment base with it.
  if (position >= newSize) {
    position = 0;
    wrapOffset = 0;
  }
  // Shrinking from 40 used bytes to 16 leaves 16 used.
  usedSize = std::min(std::max(usedSize, position), newSize);
}

// ---- values ---------------------------------------------------------------------------------

int IBuffer::Write(int t, RValue* value) {
  AlignPosition();
  // Tested before the type, so a bad type at the end of a fixed buffer answers BUFFER_END. It also
  // turns away a wrap buffer of size 0, which the loop below couldn't handle.
  if (position >= size && type != buffer_grow) return BUFFER_END;
  if (t < 1 || t > 13) return BUFFER_BAD_TYPE_OR_OUTSIDE;
  if (t == buffer_u8 || t == buffer_s8) {
    int32_t v = BufferConv_I32(value);
    // Position may lie well past the end after a seek; growth then fills the gap with zeros.
    if (position >= size && GrowFor(int64_t(position) + 1) != BUFFER_OK) return BUFFER_END;
    data[position++] = uint8_t(v);
    NoteUsed(position);
    return BUFFER_OK;
  }
  Encoded e;
  Encode(t, value, e);
  int64_t end = int64_t(position) + e.length;
  if (end > size) {
    if (type == buffer_grow) {
      if (GrowFor(end) != BUFFER_OK) return BUFFER_END;
    } else if (type != buffer_wrap) {
      return BUFFER_END;
    }
  }
  if (type == buffer_wrap) {
    // A value may straddle the end: in a ring of 10 with alignment 1, four bytes written at 8 go
    // to 8, 9, 0 and 1 and leave position at 2. Passing the end once means the whole ring counts
    // as used.
    for (int i = 0; i < e.length; ++i) {
      data[position++] = e.ptr[i];
      if (position >= size) {
        position = 0;
        wrapOffset = (wrapOffset + size) % alignment;
        usedSize = size;
      }
    }
  } else {
    memcpy(data + position, e.ptr, size_t(e.length));
    position += e.length;
  }
  NoteUsed(position);
  return BUFFER_OK;
}

int IBuffer::Read(int t, RValue* out) {
  // The output is set on each path: 0 to begin with, -3 when the read falls outside, otherwise the
  // value.
  RValue_SetReal(out, 0.0);
  AlignPosition();
  if (position >= size) {
    RValue_SetReal(out, -3.0);
    return BUFFER_BAD_TYPE_OR_OUTSIDE;
  }
  if (t == buffer_string || t == buffer_text) {
    const uint8_t* start = data + position;
    // The search stops at the end of the block, so text without a NUL ends there. This holds for a
    // wrap buffer too: its text isn't continued from the start.
    const void* zero = memchr(start, 0, size_t(size - position));
    int n = zero ? int(static_cast<const uint8_t*>(zero) - start) : size - position;
    RValue_SetStringN(out, reinterpret_cast<const char*>(start), size_t(n));
    // Steps over the NUL. When there was none, position ends at size + 1, so code that subtracts
    // it from size has to expect that.
    position = static_cast<int>(std::min<int64_t>(int64_t(position) + n + 1, INT_MAX));
    return BUFFER_OK;
  }
  int n = Buffer_TypeSize(t);
  // An unknown type has size 0 and passes this test; it is turned away after the copy of no bytes.
  if (int64_t(position) + n > size && type != buffer_wrap) {
    RValue_SetReal(out, -3.0);
    return BUFFER_BAD_TYPE_OR_OUTSIDE;
  }
  uint8_t bytes[8];
  if (type == buffer_wrap) {
    for (int i = 0; i < n; ++i) {
      bytes[i] = data[position++];
      if (position >= size) {
        position = 0;
        wrapOffset = (wrapOffset + size) % alignment;
      }
    }
  } else {
    memcpy(bytes, data + position, size_t(n));
    position += n;
  }
  if (t < 1 || t > 13) return BUFFER_BAD_TYPE_OR_OUTSIDE;
  Decode(t, bytes, out);
  return BUFFER_OK;
}

int IBuffer::Seek(int base, int offset) {
  switch (base) {
    // Starts a new count for the alignment. Position isn't held to size: a grow buffer can be
    // written there later, while a fixed one answers with an error.
    case buffer_seek_start:
      wrapOffset = 0;
      position = std::max(offset, 0);
      break;
    case buffer_seek_relative: {
      int64_t p = int64_t(position) + offset;
      if (type == buffer_wrap) {
        if (size <= 0) {
          position = 0;
          break;
        }
        // One fold for any number of laps either way; each lap moves the alignment base
        // by size.
        int folded = Fold(p, size);
        // With size 10 and alignment 4, going back 5 from position 2 gives -3, which folds to 7.
        // That is one lap back, so wrapOffset moves from 0 by -10 and folds to 2.
        wrapOffset = Fold(int64_t(wrapOffset) + (p - folded), alignment);
        position = folded;
      } else {
        position = static_cast<int>(std::clamp<int64_t>(p, 0, INT_MAX));
      }
      break;
    }
    case buffer_seek_end:
      wrapOffset = 0;
      // Counts backwards from the end: offset 4 in a buffer of 10 gives 6. A negative offset gives
      // the end itself and a large one the start.
      position = size - std::min(std::max(offset, 0), size);
      break;
    default:
      break;
  }
  return position;
}

// Neither aligns nor moves position. An offset outside the buffer leaves the output as the caller
// set it, while a string or unknown type at a valid offset gives 0.
void IBuffer::Peek(int offset, int t, RValue* out) {
  int n = Buffer_TypeSize(t);
  if (offset < 0) return;
  if (type == buffer_wrap) {
    if (size <= 0) return;
    offset = Fold(offset, size);
  } else if (int64_t(offset) > int64_t(size) - n) {
    return;
  }
  RValue_SetReal(out, 0.0);
  if (n == 0) return;
  uint8_t bytes[8];
  for (int i = 0; i < n; ++i) bytes[i] = data[type == buffer_wrap ? (offset + i) % size : offset + i];
  Decode(t, bytes, out);
}

// Position stays put and the buffer isn't enlarged, not even a grow buffer. A value that doesn't
// fit as a whole is dropped, so no part of it is stored. Strings are accepted here, though Peek
// doesn't read them.
void IBuffer::Poke(int offset, int t, RValue* value) {
  if (offset < 0 || t < 1 || t > 13) return;
  if (t == buffer_u8 || t == buffer_s8) {
    if (type == buffer_wrap) {
      if (size <= 0) return;
      offset = Fold(offset, size);
    } else if (offset >= size) {
      return;
    }
    data[offset] = uint8_t(BufferConv_I32(value));
    NoteUsed(int64_t(offset) + 1);
    return;
  }
  Encoded e;
  Encode(t, value, e);
  if (type == buffer_wrap) {
    if (size <= 0) return;
    offset = Fold(offset, size);
  } else if (int64_t(offset) > int64_t(size) - e.length) {
    return;
  }
  NoteUsed(int64_t(offset) + e.length);
  for (int i = 0; i < e.length; ++i) {
    data[type == buffer_wrap ? (int64_t(offset) + i) % size : offset + i] = e.ptr[i];
  }
}

// Copies raw bytes at the current position without aligning it first. All of them go in or none
// do, and a wrap buffer isn't carried round its end.
int IBuffer::WriteArray(int t, const uint8_t* bytes, int count) {
  if (t != buffer_u8) return BUFFER_BYTES_ONLY;
  if (count <= 0 || !bytes) return BUFFER_OK;
  int64_t end = int64_t(position) + count;
  if (end > size) {
    if (type != buffer_grow || end > kBufferMaxSize) return BUFFER_END;
    // Takes the larger of double the size and the exact need: from size 10, an end of 12 gives 20
    // and an end of 25 gives 25.
    Resize(static_cast<int>(std::min<int64_t>(std::max<int64_t>(int64_t(size) * 2, end), kBufferMaxSize)));
  }
  memcpy(data + position, bytes, size_t(count));
  position += count;
  NoteUsed(position);
  return BUFFER_OK;
}

// ---- raw bytes ------------------------------------------------------------------------------

int IBuffer::ReadBytes(void* dst, int elementSize, int count) {
  // The product is 64-bit because two ints can overflow when multiplied. The answer is a number of
  // bytes, not of elements.
  int64_t want = int64_t(elementSize) * count;
  if (!dst || want <= 0 || size <= 0) return 0;
  uint8_t* out = static_cast<uint8_t*>(dst);
  if (type == buffer_wrap) {
    position = Fold(position, size);
    // A request longer than the ring goes round and repeats its bytes. The alignment base is left
    // alone here, unlike in the typed Read.
    for (int64_t i = 0; i < want; ++i) {
      out[i] = data[position++];
      if (position >= size) position = 0;
    }
    return static_cast<int>(std::min<int64_t>(want, INT_MAX));
  }
  if (position < 0) position = 0;
  if (position >= size) return 0;
  int n = static_cast<int>(std::min<int64_t>(want, size - position));
  memcpy(out, data + position, size_t(n));
  position += n;
  return n;
}

int IBuffer::WriteBytes(const void* src, int elementSize, int count) {
  // Each kind handles lack of room in its own way: a grow buffer takes everything or nothing, a
  // ring takes everything and overwrites its oldest bytes, and the others take what fits and
  // answer that smaller count.
  int64_t want = int64_t(elementSize) * count;
  if (!src || want <= 0) return 0;
  const uint8_t* in = static_cast<const uint8_t*>(src);
  if (type == buffer_grow) {
    if (position < 0) position = 0;
    int64_t end = int64_t(position) + want;
    // Doubling keeps a file written a few bytes at a time linear, not quadratic.
    if (GrowFor(end) != BUFFER_OK) return 0;
    memcpy(data + position, in, size_t(want));
    position = static_cast<int>(end);
    NoteUsed(end);
    return static_cast<int>(want);
  }
  if (size <= 0) return 0;
  if (type == buffer_wrap) {
    position = Fold(position, size);
    for (int64_t i = 0; i < want; ++i) {
      data[position++] = in[i];
      if (position >= size) {
        position = 0;
        usedSize = size;
      }
    }
    NoteUsed(position);
    return static_cast<int>(std::min<int64_t>(want, INT_MAX));
  }
  if (position < 0) position = 0;
  if (position >= size) return 0;
  int n = static_cast<int>(std::min<int64_t>(want, size - position));
  memcpy(data + position, in, size_t(n));
  position += n;
  NoteUsed(position);
  return n;
}

// The copy is the caller's to release with String_Free. BufferValueIO::ReadString tests for the
// end beforehand, because there Read leaves the number -3 in scratch and no text.
char* IBuffer::ReadString() {
  Read(buffer_string, &scratch);
  char* copy = String_Duplicate(RValue_GetCString(&scratch));
  RValue_SetReal(&scratch, 0.0);
  return copy;
}

int IBuffer::WriteString(const char* text) {
  // A missing text is stored as the one-character text "\x04" so a reader can tell.
  RValue_SetString(&scratch, text ? text : "\x04");
  int r = Write(buffer_string, &scratch);
  RValue_SetReal(&scratch, 0.0);
  return r;
}

// Hands out a new block that the caller releases with Files_Free. Without wrapping, the range is
// taken from the used bytes, not the full size: with 10 used, offset 6 and count 20 give 4 bytes.
// A negative count stands for all used bytes.
bool IBuffer::CopyRange(uint8_t** block, int* outSize, int offset, int count, bool wrap) {
  if (!block || !outSize) return false;
  int used = usedSize;
  if (wrap && type == buffer_wrap && size > 0) {
    if (count < 0) count = used;
    // A wrap buffer holds size bytes: a longer range would only repeat them, and must not
    // let a tiny buffer ask for gigabytes.
    count = std::min(count, size);
    offset = Fold(offset, size);
    uint8_t* b = AllocZeroed(size_t(count));
    for (int i = 0; i < count; ++i) b[i] = data[(int64_t(offset) + i) % size];
    *block = b;
    *outSize = count;
    return true;
  }
  // An offset past the end is pulled back to the last used byte: with 10 used, offset 50 gives 9,
  // so at most one byte is copied.
  offset = std::clamp(offset, 0, std::max(used - 1, 0));
  if (count < 0) count = used;
  count = std::max(0, std::min(count, used - offset));
  uint8_t* b = AllocZeroed(size_t(count));
  if (count > 0) memcpy(b, data + offset, size_t(count));
  *block = b;
  *outSize = count;
  return true;
}

// ---- copies between blocks ------------------------------------------------------------------

namespace {

// Shared by the buffer and plain-block copies. dest is the block to write (after any
// growth), note records the used size of a buffer destination.
template <typename Note>
int CopyPieces(uint8_t* dest, int destSize, const uint8_t* src, int srcLength, int srcOffset,
               int count, int destOffset, bool wraps, Note note) {
  // Callers have already cut count to fit both sides. The move form of the copy is needed because
  // source and destination may overlap inside one buffer.
  if (!wraps) {
    memmove(dest + destOffset, src + srcOffset, size_t(count));
    note(int64_t(destOffset) + count);
    return destOffset + count;
  }
  int remaining = count;
  while (remaining > 0) {
    // Each piece runs to whichever end comes first. Five bytes into a ring of 10 at offset 8 go as
    // 2 and then 3, and the answer is 3. Both lengths are at least 1 and the offsets lie below
    // them, so a piece is never empty and the loop ends.
    int piece = std::min({remaining, destSize - destOffset, srcLength - srcOffset});
    memmove(dest + destOffset, src + srcOffset, size_t(piece));
    note(int64_t(destOffset) + piece);
    remaining -= piece;
    srcOffset = (srcOffset + piece) % srcLength;
    destOffset = (destOffset + piece) % destSize;
  }
  return destOffset;
}

// Steps 2-4 and 6 of the copy rules, shared by both forms. False: nothing to copy (-1).
bool ClampSource(int srcLength, int& srcOffset, int& count, bool srcWraps, bool& srcWrapping) {
  // A negative count means the whole source. The source length must be at least 1, since both the
  // fold and the clamp depend on it.
  if (count < 0) count = srcLength;
  srcWrapping = false;
  if (srcWraps) {
    srcOffset = Fold(srcOffset, srcLength);
    srcWrapping = int64_t(srcOffset) + count > srcLength;
  } else {
    srcOffset = std::clamp(srcOffset, 0, srcLength - 1);
    count = std::min(count, srcLength - srcOffset);
  }
  return true;
}

bool ClampDest(int destSize, int& destOffset, int& count, bool destWraps, bool& destWrapping) {
  destWrapping = false;
  // Comes before the fold, which would divide by 0. A destination that doesn't wrap cuts the count
  // to its room: offset 8 in a size of 10 leaves 2.
  if (destSize < 1) return false;
  if (destWraps) {
    destOffset = Fold(destOffset, destSize);
    destWrapping = int64_t(destOffset) + count > destSize;
  } else {
    if (destOffset >= destSize) return false;
    count = std::min(count, destSize - destOffset);
  }
  return true;
}

}  // namespace

// Answers the destination offset after the last byte, or -1 when nothing could be copied. The
// source is clamped first, since the count that remains decides how far dest must grow. Growth
// goes to the exact end with no doubling. The position of dest is not moved.
int Buffer_CopyFromMemory(IBuffer* dest, const uint8_t* src, int srcLength, int srcOffset,
                          int count, int destOffset, bool growthAllowed, bool destWraps,
                          bool srcWraps) {
  if (!dest || !src || srcLength < 1) return -1;
  bool srcWrapping, destWrapping = false;
  ClampSource(srcLength, srcOffset, count, srcWraps, srcWrapping);
  if (destOffset < 0) destOffset = 0;
  if (growthAllowed && dest->type == buffer_grow) {
    int64_t end = int64_t(destOffset) + count;
    if (end > kBufferMaxSize) return -1;
    if (end > dest->size) {
      // The source may live in dest itself: keep it alive across the resize.
      bool self = src >= dest->data && src < dest->data + dest->size;
      std::string keep;
      if (self) {
        keep.assign(reinterpret_cast<const char*>(src), size_t(srcLength));
        dest->Resize(static_cast<int>(end));
        src = reinterpret_cast<const uint8_t*>(keep.data());
        return CopyPieces(dest->data, dest->size, src, srcLength, srcOffset, count, destOffset,
                          srcWrapping, [&](int64_t e) {
                            dest->usedSize = int(std::min<int64_t>(std::max<int64_t>(dest->usedSize, e), dest->size));
                          });
      }
      dest->Resize(static_cast<int>(end));
    }
  } else if (!ClampDest(dest->size, destOffset, count, destWraps, destWrapping)) {
    return -1;
  }
  return CopyPieces(dest->data, dest->size, src, srcLength, srcOffset, count, destOffset,
                    srcWrapping || destWrapping, [&](int64_t e) {
                      dest->usedSize = int(std::min<int64_t>(std::max<int64_t>(dest->usedSize, e), dest->size));
                    });
}

// The same clamping and wrapping for plain blocks, with no growth and no used size to keep.
int Memory_CopyWrapped(uint8_t* dest, int destLength, const uint8_t* src, int srcLength,
                       int srcOffset, int count, int destOffset, bool destWraps, bool srcWraps) {
  if (!dest || !src || srcLength < 1) return -1;
  bool srcWrapping, destWrapping;
  ClampSource(srcLength, srcOffset, count, srcWraps, srcWrapping);
  if (destOffset < 0) destOffset = 0;
  if (!ClampDest(destLength, destOffset, count, destWraps, destWrapping)) return -1;
  return CopyPieces(dest, destLength, src, srcLength, srcOffset, count, destOffset,
                    srcWrapping || destWrapping, [](int64_t) {});
}

// The answer tells only whether a block was given: a copy that found no room, such as one aimed
// past the end of a fixed buffer, still answers true.
bool IBuffer::LoadFromMemory(const void* block, int length, int srcOffset, int count, int destOffset) {
  if (!block) return false;
  Buffer_CopyFromMemory(this, static_cast<const uint8_t*>(block), length, srcOffset, count,
                        destOffset, type == buffer_grow, type == buffer_wrap, false);
  return true;
}

// The source range is measured against size, so bytes past the used part are copied too. The
// destination may be this same buffer.
void IBuffer::Copy(int srcOffset, int count, IBuffer* dest, int destOffset) {
  if (!dest) return;
  Buffer_CopyFromMemory(dest, data, size, srcOffset, count, destOffset,
                        dest->type == buffer_grow || dest->size == 0, dest->type == buffer_wrap,
                        type == buffer_wrap);
}

// Count is in bytes. With a stride, a value starts every stride bytes; without one, values follow
// each other and each starts at the next multiple of the alignment.
void IBuffer::Fill(int offset, int count, int t, RValue* value, int stride, bool zeroGaps) {
  if (size == 0 || t < 1 || t > 13) return;
  Encoded e;
  Encode(t, value, e, /*fillRules=*/true);
  if (count < 0) count = size;
  if (type == buffer_wrap) {
    offset = Fold(offset, size);
  } else {
    if (offset < 0 || offset >= size) return;
    count = std::min(count, size - offset);
  }
  int len = e.length;
  // Positions run on past size in a wrap buffer and are folded at each access, so one fill can go
  // round several times.
  auto at = [&](int64_t p) -> uint8_t& { return data[type == buffer_wrap ? p % size : p]; };
  auto note = [&](int64_t p, int n) {
    if (n <= 0) return;
    // A value that crosses the end of the ring touches both ends, so the whole ring counts as
    // used.
    if (type == buffer_wrap && (p % size) + n > size) usedSize = size;
    else NoteUsed((type == buffer_wrap ? p % size : p) + n);
  };
  int64_t end = int64_t(offset) + count;
  if (stride > 0) {
    // Cuts the value to its slot so that it can't run into the next one.
    len = std::min(len, stride);
    for (int64_t p = offset; p < end; p += stride) {
      int64_t slotEnd = std::min<int64_t>(p + stride, end);
      int64_t q = p;
      // A value that would pass the end isn't written in part. Four-byte values at stride 4 over
      // 10 bytes land at 0 and 4; bytes 8 and 9 are cleared if zeroGaps is set and otherwise stay
      // as they were.
      if (len > 0 && p + len <= end) {
        for (int i = 0; i < len; ++i) at(p + i) = e.ptr[i];
        note(p, len);
        q = p + len;
      }
      if (zeroGaps && q < slotEnd) {
        for (int64_t g = q; g < slotEnd; ++g) at(g) = 0;
        note(q, int(slotEnd - q));
      }
    }
    return;
  }
  int64_t p = offset;
  while (p < end) {
    // With alignment 4, two-byte values land at 0, 4 and 8, and the two bytes after each are a
    // gap. An empty text has length 0, so nothing but the clearing of gaps is left to do.
    if (len > 0 && (p & (alignment - 1)) == 0 && p + len <= end) {
      for (int i = 0; i < len; ++i) at(p + i) = e.ptr[i];
      note(p, len);
      p += len;
      continue;
    }
    // Up to the next aligned place, or to the end when the value no longer fits.
    int64_t next = (len > 0 && (p & (alignment - 1)) != 0) ? std::min<int64_t>((p + alignment) & ~int64_t(alignment - 1), end) : end;
    if (next <= p) next = p + 1;
    if (zeroGaps) {
      for (int64_t g = p; g < next; ++g) at(g) = 0;
      note(p, int(next - p));
    }
    p = next;
  }
}

// ---- whole-buffer services ------------------------------------------------------------------

bool IBuffer::Save(const char* fileName, int offset, int count) {
  uint8_t* block = nullptr;
  int n = 0;
  // Wrapping is off, so a ring is saved in block order, whatever its position, and the file holds
  // used bytes only.
  CopyRange(&block, &n, offset, count, false);
  bool ok = LoadSave_WriteFile(fileName, block, n);
  Files_Free(block);
  return ok;
}

bool IBuffer::Load(const char* fileName, int srcOffset, int count, int destOffset) {
  if (!fileName) return false;
  // Web addresses are turned away before the file layer sees them.
  if (strncmp(fileName, "http://", 7) == 0 || strncmp(fileName, "https://", 8) == 0) return false;
  std::vector<uint8_t> bytes;
  if (!LoadSave_ReadFileAnywhere(fileName, bytes)) return false;
  if (bytes.size() > INT_MAX) return false;
  // An empty vector may have a null data pointer, which LoadFromMemory would answer with false. A
  // valid pointer with length 0 lets an empty file load with nothing copied.
  static const uint8_t kNothing = 0;
  return LoadFromMemory(bytes.empty() ? &kNothing : bytes.data(), int(bytes.size()), srcOffset,
                        count, destOffset);
}

void IBuffer::Base64Encode(RValue* out, int offset, int count) {
  if (!out) return;
  uint8_t* block = nullptr;
  int n = 0;
  CopyRange(&block, &n, offset, count, false);
  std::string text = Base64_Encode(block, size_t(n));
  Files_Free(block);
  RValue_SetStringN(out, text.data(), text.size());
}

// Offset is the place in this buffer and count limits the decoded bytes stored there. The decoded
// text passes through a block of its own, so room and growth follow the same rules as Load. A
// decoded length of 0 answers false.
bool IBuffer::Base64Decode(const char* text, int offset, int count) {
  if (!text) return false;
  int n = Base64_DecodedLength(text);
  if (n <= 0) return false;
  uint8_t* block = AllocZeroed(size_t(n));
  Base64_Decode(text, n, block, false);
  LoadFromMemory(block, n, 0, count, offset);
  Files_Free(block);
  return true;
}

namespace {

// Feeds a digest the range of a buffer by the digest rules: the whole size counts (not
// just the used part); wrap buffers read on from offset 0, repeatedly if need be.
template <typename Feed>
void DigestRange(const IBuffer& b, int offset, int count, Feed feed) {
  if (b.size <= 0) return;
  if (count < 0) count = b.size;
  if (b.type == buffer_wrap) {
    offset = Fold(offset, b.size);
    // With size 4, offset 3 and count 6 the pieces are 1, 4 and 1 bytes long.
    while (count > 0) {
      int piece = std::min(count, b.size - offset);
      feed(b.data + offset, size_t(piece));
      count -= piece;
      offset = 0;
    }
    return;
  }
  offset = std::clamp(offset, 0, b.size - 1);
  count = std::min(count, b.size - offset);
  if (count > 0) feed(b.data + offset, size_t(count));
}

}  // namespace

// A buffer of size 0 leaves the output untouched here, whereas SHA1 then gives the digest of no
// bytes.
void IBuffer::MD5(RValue* out, int offset, int count) {
  if (size == 0 || !out) return;
  MD5Context ctx;
  MD5_Init(&ctx);
  DigestRange(*this, offset, count, [&](const uint8_t* p, size_t n) { MD5_Update(&ctx, p, n); });
  MD5_Final(&ctx);
  std::string hex = MD5_Hex(ctx);
  RValue_SetStringN(out, hex.data(), hex.size());
}

void IBuffer::SHA1(RValue* out, int offset, int count) {
  if (!out) return;
  SHA1Context ctx;
  SHA1_Reset(&ctx);
  DigestRange(*this, offset, count, [&](const uint8_t* p, size_t n) { SHA1_Input(&ctx, p, n); });
  SHA1_Result(&ctx);
  std::string hex = SHA1_Hex(ctx);
  RValue_SetStringN(out, hex.data(), hex.size());
}

namespace {

// The surface's size when its 4-byte pixels fit in the buffer from `offset`; false otherwise.
bool SurfaceFits(const IBuffer& b, int surface, int offset, int32_t* width, int32_t* height) {
  if (!Files_GetServices().surfaceSize(surface, width, height) || *width <= 0 || *height <= 0) return false;
  const int64_t bytes = int64_t(4) * *width * *height;
  return offset >= 0 && offset + bytes <= b.size;
}

}  // namespace

void IBuffer::GetSurface(int surface, int /*mode*/, int offset, int rowGap) {
  int32_t w = 0, h = 0;
  if (!data || !SurfaceFits(*this, surface, offset, &w, &h)) return;
  const int64_t row = int64_t(4) * w;
  // The pixels are read into a block of their own first, so a failed read leaves the buffer as it
  // was.
  std::vector<uint8_t> pixels(size_t(row * h));
  if (!Files_GetServices().surfaceRead(surface, pixels.data())) return;
  // Only the whole block was checked: a row gap that would carry a row past the end (or
  // before the start) stops the copy there.
  for (int32_t r = 0; r < h; ++r) {
    // The gap is added after each row: a surface 2 pixels wide has rows of 8 bytes, and a gap of 8
    // puts them at 0, 16 and 32 from the offset.
    const int64_t at = offset + r * (row + rowGap);
    if (at < 0 || at + row > size) break;
    std::memcpy(data + at, pixels.data() + r * row, size_t(row));
  }
}

void IBuffer::SetSurface(int surface, int offset, int /*rowGap*/) {
  int32_t w = 0, h = 0;
  if (!data || !SurfaceFits(*this, surface, offset, &w, &h)) return;
  Files_GetServices().surfaceWrite(surface, data + offset);
}

// Compresses used bytes only. The caller releases the result with Files_Free; null means there was
// nothing to compress or zlib failed, and compressedSize is then not set.
uint8_t* IBuffer::Compress(int offset, int count, int* compressedSize) {
  uint8_t* block = nullptr;
  int n = 0;
  CopyRange(&block, &n, offset, count, false);
  if (n <= 0) {
    Files_Free(block);
    return nullptr;
  }
  // zlib's own bound: the smaller classic estimate is too tight for tiny inputs.
  uLongf capacity = std::max<uLongf>(uLongf(n) + uLongf(n) / 100 + 12, compressBound(uLong(n)));
  uint8_t* out = AllocZeroed(capacity);
  // Capacity goes in as the room available and comes out as the length really written.
  int rc = compress2(out, &capacity, block, uLong(n), Z_DEFAULT_COMPRESSION);
  Files_Free(block);
  if (rc != Z_OK || capacity > INT_MAX) {
    Files_Free(out);
    return nullptr;
  }
  if (compressedSize) *compressedSize = static_cast<int>(capacity);
  return out;
}

// Inflates the used bytes from the start of the buffer, wherever position is. The caller releases
// the result with Files_Free. The size is set to 0 before anything can fail, so a null result
// comes with 0.
uint8_t* IBuffer::Decompress(int* outSize) {
  if (outSize) *outSize = 0;
  if (!data || usedSize <= 0) return nullptr;
  z_stream zs;
  memset(&zs, 0, sizeof zs);
  zs.next_in = data;
  zs.avail_in = uInt(usedSize);
  int rc = inflateInit(&zs);
  if (rc != Z_OK) {
    DebugConsole->Output("inflateInit failed with error:%d\n", rc);
    return nullptr;
  }
  // The output doubles as it fills, so each byte is copied a bounded number of times, and
  // stops at the zip layer's entry cap: a small stream must not claim gigabytes.
  const size_t cap = size_t(kZipMaxEntryBytes);
  // Starts at twice the input but at least 8192 and at most the cap: 100 bytes start with 8192 and
  // 10000 with 20000.
  size_t capacity = std::min<size_t>(std::max<size_t>(size_t(usedSize) * 2, 8192), cap);
  uint8_t* out = static_cast<uint8_t*>(Files_Alloc(capacity, false));
  for (;;) {
    // A full block without the end of the stream means more output may come, so it must grow
    // before the next call.
    if (zs.total_out == capacity) {
      if (capacity >= cap) {
        DebugConsole->Output("inflate failed with error:%d %s\n", Z_BUF_ERROR, "output too large");
        inflateEnd(&zs);
        Files_Free(out);
        return nullptr;
      }
      size_t grownCapacity = std::min(capacity * 2, cap);
      uint8_t* grown = static_cast<uint8_t*>(Files_Alloc(grownCapacity, false));
      memcpy(grown, out, capacity);
      Files_Free(out);
      out = grown;
      capacity = grownCapacity;
    }
    // Worked out afresh each time because growing replaces the block.
    zs.next_out = out + zs.total_out;
    zs.avail_out = uInt(capacity - zs.total_out);
    rc = inflate(&zs, Z_NO_FLUSH);
    if (rc == Z_STREAM_END) break;
    // Z_OK goes round again: either the output is full and grows, or the input has run out and the
    // next call reports it.
    if (rc != Z_OK) {
      // Z_BUF_ERROR with room left means the input ended before the stream did.
      DebugConsole->Output("inflate failed with error:%d %s\n", rc, zs.msg ? zs.msg : "");
      inflateEnd(&zs);
      Files_Free(out);
      return nullptr;
    }
  }
  if (outSize) *outSize = static_cast<int>(zs.total_out);
  inflateEnd(&zs);
  return out;
}

// ---- Buffer_Fast ----------------------------------------------------------------------------

int Buffer_Fast::Write(int t, RValue* value) {
  // Takes unsigned bytes only and does no aligning, growing or wrapping, which leaves little more
  // than a bounds check and a store.
  if (t != buffer_u8) return BUFFER_BYTES_ONLY;
  if (position >= size) return BUFFER_END;
  data[position++] = uint8_t(BufferConv_I32(value));
  usedSize = std::max(usedSize, position);
  return BUFFER_OK;
}

int Buffer_Fast::Read(int t, RValue* out) {
  // At the end the output stays 0 and the code is BUFFER_END, where the general Read gives -3.
  RValue_SetReal(out, 0.0);
  if (t != buffer_u8) return BUFFER_BYTES_ONLY;
  if (position < 0 || position >= size) return BUFFER_END;
  RValue_SetReal(out, data[position++]);
  return BUFFER_OK;
}

void Buffer_Fast::Peek(int offset, int t, RValue* out) {
  // Unlike the general Peek, this sets the output even when the offset lies outside.
  RValue_SetReal(out, 0.0);
  if (t == buffer_u8 && offset >= 0 && offset < size) RValue_SetReal(out, data[offset]);
}

void Buffer_Fast::Poke(int offset, int t, RValue* value) {
  if (t != buffer_u8 || offset < 0 || offset >= size) return;
  usedSize = std::max(usedSize, offset + 1);
  data[offset] = uint8_t(BufferConv_I32(value));
}

// ---- the value layer's sink -----------------------------------------------------------------

BufferValueIO::~BufferValueIO() { String_Free(lastText_); }

void BufferValueIO::WriteInt32(int32_t v) {
  RValue x;
  RValue_MakeInt32(&x, v);
  buffer_->Write(buffer_s32, &x);
}

void BufferValueIO::WriteReal(double v) {
  RValue x;
  RValue_MakeReal(&x, v);
  buffer_->Write(buffer_f64, &x);
}

// Stored as buffer_u64, whose bytes are the same as those of the signed value; ReadInt64 uses the
// same type, so negatives survive the trip.
void BufferValueIO::WriteInt64(int64_t v) {
  RValue x;
  RValue_MakeInt64(&x, v);
  buffer_->Write(buffer_u64, &x);
}

void BufferValueIO::WriteString(const char* text) { buffer_->WriteString(text); }

// The member read from x must fit the kind Decode sets for the type: a 32-bit integer for
// buffer_s32. After a failure x may hold the real -3, so 0 is answered instead.
bool BufferValueIO::ReadInt32(int32_t* v) {
  RValue x;
  RValue_MakeReal(&x, 0.0);
  bool ok = buffer_->Read(buffer_s32, &x) == BUFFER_OK;
  *v = ok ? x.v32 : 0;
  return ok;
}

bool BufferValueIO::ReadReal(double* v) {
  RValue x;
  RValue_MakeReal(&x, 0.0);
  bool ok = buffer_->Read(buffer_f64, &x) == BUFFER_OK;
  *v = ok ? x.real : 0.0;
  return ok;
}

bool BufferValueIO::ReadInt64(int64_t* v) {
  RValue x;
  RValue_MakeReal(&x, 0.0);
  bool ok = buffer_->Read(buffer_u64, &x) == BUFFER_OK;
  *v = ok ? x.v64 : 0;
  return ok;
}

// The text belongs to this object and lives until the next ReadString or the destructor; callers
// that need it longer must copy it.
bool BufferValueIO::ReadString(const char** text) {
  String_Free(lastText_);
  lastText_ = nullptr;
  if (buffer_->position >= buffer_->size) {
    *text = nullptr;
    return false;
  }
  lastText_ = buffer_->ReadString();
  *text = lastText_;
  return lastText_ != nullptr;
}

size_t BufferValueIO::BytesLeft() const {
  // Position can pass size after a string without its NUL, and the unsigned difference would then
  // be huge.
  return buffer_->position < buffer_->size ? size_t(buffer_->size - buffer_->position) : 0;
}
