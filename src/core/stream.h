// CStream: the growable little-endian memory stream. The data-structure text form, the
// script loader and the image loaders build and read byte records with it; its text form
// is upper-case hexadecimal, two digits per byte, which is what ds_*_write hands to game
// code and ds_*_read accepts back.
#pragma once
#include <cstdint>

class CStream {
public:
  explicit CStream(int64_t capacity = 0);  // zeroed block of that many bytes
  ~CStream();
  CStream(const CStream&) = delete;
  CStream& operator=(const CStream&) = delete;
  static void Delete(CStream* stream) { delete stream; }

  // Views a block the caller keeps alive; the external flag is left as it is.
  void Attach(void* block, int64_t size);
  void SetExternal(bool external) { external_ = external; }
  bool IsExternal() const { return external_; }

  uint8_t* GetBuffer() const { return data_; }
  int32_t GetPosition() const { return static_cast<int32_t>(position_); }
  int32_t GetCapacity() const { return static_cast<int32_t>(capacity_); }
  int64_t Position64() const { return position_; }
  int64_t Capacity64() const { return capacity_; }
  int64_t Remaining() const { return position_ < capacity_ ? capacity_ - position_ : 0; }
  void SetPosition(int64_t offset) { position_ = offset; }
  // origin 0 start, 1 relative, 2 from the capacity; any other origin changes nothing.
  int32_t Seek(int32_t offset, int origin);

  int Write(const void* bytes, int64_t n);  // n, or 0 when nothing was written
  void WriteInt32(int32_t value);
  void WriteInt64(int64_t value);
  void WriteDouble(double value);
  void WriteString(const char* text);  // u32 length, then the bytes (no terminator)

  int Read(void* destination, int64_t n);  // bytes copied
  // 0 at the end, the position then unchanged. A value cut short by the end reads its
  // missing bytes as 0 and the position stops at the end.
  int32_t ReadInt32();
  int64_t ReadInt64();
  double ReadDouble();
  // Allocates length + 1 zeroed bytes (String_Free) or gives null for length 0; returns
  // the number of bytes read. Lengths beyond the bytes left are cut to them.
  int ReadString(char** out);

  // A new String_Alloc text of bytes 0 .. position-1 (String_Free); null at position 0.
  void ToHexString(char** out) const;
  void SetFromHexString(const char* text);
  // The whole file (save area, else bundle) minus its first `skip` bytes.
  void LoadFromFile(const char* fileName, int64_t skip);
  int CopyFrom(CStream* source, int64_t size, bool share);
  // The script loader's byte substitution; the producer of stored scripts uses the same.
  void Descramble(int32_t seed, int64_t start, int64_t count);
  // The substitution the producer applies so Descramble with the same seed restores it.
  void Scramble(int32_t seed, int64_t start, int64_t count);

private:
  bool Reserve(int64_t needed);  // growth rule of the writers
  void Release();
  bool external_ = false;
  uint8_t* data_ = nullptr;
  int64_t capacity_ = 0;
  int64_t position_ = 0;
};

// zlib inflation: a u32 length at the source position names the compressed bytes (0:
// the whole source). Null on failure; the result is at position 0.
CStream* ZDecompressStream(CStream* source);
// 0 when the zlib stream ended; zlib's error codes otherwise.
int ZInflateStream(CStream* source, CStream* destination);
