// Open-file records: a whole file held in a grow buffer while game code reads or writes
// it, written back whole when it is closed.
#include "files/open_files.h"

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "files/buffer.h"
#include "files/files_memory.h"
#include "files/loadsave.h"

LoadSaveFile* LoadSave_FileOpen(const char* path, const char* mode) {
  if (!path) return nullptr;
  if (!mode) mode = "";
  bool text = strchr(mode, 't');
  bool read = strchr(mode, 'r') || strchr(mode, 'a');
  bool writable = strchr(mode, 'w') || strchr(mode, 'a') || strchr(mode, '+');
  bool append = strchr(mode, 'a');
  LoadSaveFile* f = nullptr;
  if (read) {
    std::vector<uint8_t> bytes;
    // The save area first, as every other reader does: a record opened to append or
    // rewrite must start from the player's saved file, not from the shipped one.
    if (LoadSave_ReadFileAnywhere(path, bytes)) {
      f = new LoadSaveFile;
      f->data = new Buffer_Standard(int(bytes.size()), buffer_grow, 1);
      if (!bytes.empty()) memcpy(f->data->data, bytes.data(), bytes.size());
      // What was loaded counts as written, so closing a read-write record keeps the
      // bytes it did not overwrite.
      if (writable) f->data->usedSize = f->data->size;
      if (text && bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        f->data->position = 3;
    }
  }
  if (writable) {
    if (!f) {
      f = new LoadSaveFile;
      f->data = new Buffer_Standard();
    } else if (append) {
      f->data->Seek(buffer_seek_end, 0);
    }
    size_t n = strlen(path) + 1;
    f->name = static_cast<char*>(Files_Alloc(n, false));
    memcpy(f->name, path, n);
    f->writeBack = true;
  }
  if (f) f->text = text;
  return f;
}

bool LoadSave_FileClose(LoadSaveFile* f) {
  if (!f) return false;
  bool ok = true;
  if (f->writeBack && f->name) ok = f->data->Save(f->name, 0, f->data->usedSize);
  Files_Free(f->name);
  delete f->data;
  delete f;
  return ok;
}

int LoadSave_FileRead(void* dst, int size, int count, LoadSaveFile* f) {
  return f ? f->data->ReadBytes(dst, size, count) : 0;
}

int LoadSave_FileWrite(const void* src, int size, int count, LoadSaveFile* f) {
  return f ? f->data->WriteBytes(src, size, count) : 0;
}

int LoadSave_FileWriteText(LoadSaveFile* f, const char* text) {
  if (!f || !text) return 0;
  size_t len = strlen(text);
  if (len < 1 || len > size_t(INT_MAX / 2)) return 0;
  size_t lone = 0;
  for (size_t i = 0; i < len; ++i)
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) ++lone;
  if (lone == 0) return f->data->WriteBytes(text, 1, int(len));
  std::string out;
  out.reserve(len + lone);
  for (size_t i = 0; i < len; ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out.push_back('\r');
    out.push_back(text[i]);
  }
  return f->data->WriteBytes(out.data(), 1, int(out.size()));
}

int LoadSave_FileReadChar(LoadSaveFile* f) {
  if (!f) return 0xFF;
  IBuffer* b = f->data;
  if (b->position >= 0 && b->position < b->size) return b->data[b->position++];
  b->Seek(buffer_seek_relative, 1);
  return 0xFF;
}

int LoadSave_FileReadReal(LoadSaveFile* f, double* out) {
  if (out) *out = 0.0;
  if (!f) return 0;
  IBuffer* b = f->data;
  auto blank = [](uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
  while (b->position >= 0 && b->position < b->size && blank(b->data[b->position])) ++b->position;
  if (b->position < 0 || b->position >= b->size) return 0;
  // The buffer is not terminated: the conversion reads a terminated copy of the run of
  // bytes that could belong to a number.
  size_t start = size_t(b->position), end = start;
  while (end < size_t(b->size) && end - start < 4096 && !blank(b->data[end]) && b->data[end] != 0) ++end;
  std::string run(reinterpret_cast<const char*>(b->data + start), end - start);
  char* stop = nullptr;
  double v = strtod(run.c_str(), &stop);
  int used = int(stop - run.c_str());
  if (used <= 0) return 0;
  if (out) *out = v;
  b->position += used;
  return used;
}

int LoadSave_FileSeek(LoadSaveFile* f, int offset, int base) {
  if (!f) return 0;
  if (base >= 0 && base <= 2) return f->data->Seek(base, offset);
  return f->data->position;
}

int LoadSave_FileTell(LoadSaveFile* f) { return f ? f->data->position : 0; }

bool LoadSave_FileEof(LoadSaveFile* f) { return !f || f->data->position >= f->data->size; }

bool LoadSave_FileEoln(LoadSaveFile* f) {
  if (!f || f->data->position >= f->data->size) return true;
  uint8_t c = f->data->data[f->data->position];
  return c == '\r' || c == '\n';
}
