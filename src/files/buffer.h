// Binary buffers: a block of bytes with a read/write position through which game code,
// the file layer, secure maps, networking and the GIF recorder exchange raw data.
// Numbers are little-endian. Buffer_Standard covers the fixed, grow, wrap and vbuffer
// kinds; Buffer_Fast is the byte-only kind.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/rvalue.h"

enum BufferKind { buffer_fixed = 0, buffer_grow = 1, buffer_wrap = 2, buffer_fast = 3, buffer_vbuffer = 4 };

enum BufferDataType {
  buffer_u8 = 1, buffer_s8 = 2, buffer_u16 = 3, buffer_s16 = 4, buffer_u32 = 5, buffer_s32 = 6,
  buffer_f16 = 7, buffer_f32 = 8, buffer_f64 = 9, buffer_bool = 10, buffer_string = 11,
  buffer_u64 = 12, buffer_text = 13,
};

enum BufferSeekBase { buffer_seek_start = 0, buffer_seek_relative = 1, buffer_seek_end = 2 };

// Result codes of the value operations.
// The largest buffer a game can make or grow to (1 GiB): a size past it is a script
// error, not an allocation the machine cannot give.
constexpr int kBufferMaxSize = 1 << 30;

constexpr int BUFFER_OK = 0;
constexpr int BUFFER_BAD_TYPE_OR_OUTSIDE = -1;  // reads outside also set the value to -3.0
constexpr int BUFFER_END = -2;                 // the end of a buffer that cannot grow
constexpr int BUFFER_BYTES_ONLY = -4;          // Buffer_Fast / WriteArray with another type

class IBuffer {
public:
  IBuffer();                                              // empty grow buffer, alignment 1
  IBuffer(int size, int type, int alignment);             // zeroed, owned
  IBuffer(void* block, int size, int type, int alignment, bool owns);  // wraps a block
  virtual ~IBuffer();
  IBuffer(const IBuffer&) = delete;
  IBuffer& operator=(const IBuffer&) = delete;

  virtual int Write(int type, RValue* value);
  virtual int WriteArray(int type, const uint8_t* bytes, int count);
  virtual int Read(int type, RValue* out);
  virtual int Seek(int base, int offset);
  virtual void Peek(int offset, int type, RValue* out);
  virtual void Poke(int offset, int type, RValue* value);
  virtual bool Save(const char* fileName, int offset, int size);
  virtual bool Load(const char* fileName, int srcOffset, int size, int destOffset);
  virtual void Base64Encode(RValue* out, int offset, int size);
  virtual bool Base64Decode(const char* text, int offset, int size);
  virtual void MD5(RValue* out, int offset, int size);
  virtual void SHA1(RValue* out, int offset, int size);
  virtual void Resize(int newSize);
  virtual void Copy(int srcOffset, int size, IBuffer* dest, int destOffset);
  virtual void Fill(int offset, int size, int type, RValue* value, int stride, bool zeroGaps);
  // Surface pixels (4 bytes each) to and from the buffer, through the files layer's surface
  // rows; nothing unless the surface exists and all its pixels fit from `offset`.
  virtual void GetSurface(int surface, int mode, int offset, int rowGap);
  virtual void SetSurface(int surface, int offset, int rowGap);
  // New blocks of the memory manager (VX_FREE); null on failure.
  virtual uint8_t* Compress(int offset, int size, int* compressedSize);
  virtual uint8_t* Decompress(int* outSize);

  int ReadBytes(void* dst, int elementSize, int count);
  int WriteBytes(const void* src, int elementSize, int count);
  char* ReadString();                     // String_Duplicate'd text (String_Free), or null
  int WriteString(const char* text);
  // A copy of a range of the used part (a memory-manager block); false only for null outs.
  bool CopyRange(uint8_t** block, int* size, int offset, int count, bool wrap);
  bool LoadFromMemory(const void* block, int length, int srcOffset, int size, int destOffset);

  uint8_t* rawBlock = nullptr;
  int blockSize = 0;
  uint8_t* data = nullptr;
  int size = 0;
  int alignment = 1;
  int type = buffer_grow;
  int position = 0;
  int usedSize = 0;
  int wrapOffset = 0;
  RValue scratch;
  bool ownsData = true;
  int inUseCount = 0;

protected:
  void AlignPosition();
  void NoteUsed(int64_t end);
  int GrowFor(int64_t needed);   // grow buffers: double until `needed` fits
};

class Buffer_Standard : public IBuffer {
public:
  using IBuffer::IBuffer;
  ~Buffer_Standard() override;
};

class Buffer_Fast : public IBuffer {
public:
  using IBuffer::IBuffer;
  ~Buffer_Fast() override;
  int Write(int type, RValue* value) override;
  int Read(int type, RValue* out) override;
  void Peek(int offset, int type, RValue* out) override;
  void Poke(int offset, int type, RValue* value) override;
};

// The value layer's save sink over a buffer: int32 as buffer_s32, reals as buffer_f64,
// int64 as buffer_u64 and texts as buffer_string, through Write and Read.
class BufferValueIO : public IValueBuffer {
public:
  explicit BufferValueIO(IBuffer* buffer) : buffer_(buffer) {}
  ~BufferValueIO() override;
  BufferValueIO(const BufferValueIO&) = delete;
  BufferValueIO& operator=(const BufferValueIO&) = delete;
  void WriteInt32(int32_t v) override;
  void WriteReal(double v) override;
  void WriteInt64(int64_t v) override;
  void WriteString(const char* text) override;
  bool ReadInt32(int32_t* v) override;
  bool ReadReal(double* v) override;
  bool ReadInt64(int64_t* v) override;
  bool ReadString(const char** text) override;
  size_t BytesLeft() const override;

private:
  IBuffer* buffer_;
  char* lastText_ = nullptr;  // the text handed out by the last ReadString
};

// The requested alignment as used: the smallest power of two >= (a & 511), at least 1.
int Buffer_AlignmentFor(int requested);
int Buffer_TypeSize(int type);
uint16_t Half_FromFloat(uint32_t floatBits);
uint32_t Half_ToFloat(uint16_t half);
int Bits_CountLeadingZeros(uint32_t word);

// Copies count bytes (negative: the source length) from a block into a buffer; see the
// buffer notes for growth and wrap-around. Returns the end offset or -1.
int Buffer_CopyFromMemory(IBuffer* dest, const uint8_t* src, int srcLength, int srcOffset,
                          int count, int destOffset, bool growthAllowed, bool destWraps,
                          bool srcWraps);
int Memory_CopyWrapped(uint8_t* dest, int destLength, const uint8_t* src, int srcLength,
                       int srcOffset, int count, int destOffset, bool destWraps, bool srcWraps);
