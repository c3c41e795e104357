// Open-file records of the file layer: a name resolved as the file layer resolves it
// (files/loadsave.h), the whole file held in a grow buffer; a writable record is written
// back whole when it is closed. Mode letters by presence: t text, r read, w write, a append,
// + write.
#pragma once

class IBuffer;

struct LoadSaveFile {
  IBuffer* data = nullptr;
  bool text = false;
  char* name = nullptr;     // set only when writable
  bool writeBack = false;
};
LoadSaveFile* LoadSave_FileOpen(const char* path, const char* mode);
// Writes a writable record back and frees it. False when the write-back failed.
bool LoadSave_FileClose(LoadSaveFile* file);
int LoadSave_FileRead(void* dst, int size, int count, LoadSaveFile* file);
int LoadSave_FileWrite(const void* src, int size, int count, LoadSaveFile* file);
int LoadSave_FileWriteText(LoadSaveFile* file, const char* text);  // LF -> CR LF
int LoadSave_FileReadChar(LoadSaveFile* file);                       // 0xFF at the end
int LoadSave_FileReadReal(LoadSaveFile* file, double* out);
int LoadSave_FileSeek(LoadSaveFile* file, int offset, int base);
int LoadSave_FileTell(LoadSaveFile* file);
bool LoadSave_FileEof(LoadSaveFile* file);
bool LoadSave_FileEoln(LoadSaveFile* file);
