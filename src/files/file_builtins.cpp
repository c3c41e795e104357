// The file builtin family. Every name goes through the file layer (save area, bundle,
// sandbox); the old single-file API too, on text slot 0.
#include "files/file_builtins.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/builtins.h"
#include "core/console.h"
#include "core/rvalue.h"
#include "data/math_builtin_args.h"
#include "files/buffer.h"
#include "files/files_report.h"
#include "files/http.h"
#include "files/ini_file.h"
#include "files/json.h"
#include "files/loadsave.h"
#include "files/open_files.h"
#include "files/files_services.h"
#include "platform/os.h"
#include "platform/process.h"

namespace {

// Slot 0 is left out of both searches for a free slot, so scripts get ids 1 to 31.
constexpr int kSlots = 32;

// The mode, not the file pointer, tells whether a text slot is taken: a slot may be open for
// writing and have no file behind it.
enum TextMode { kClosed = 0, kReading = 1, kWriting = 2 };

struct TextSlot {
  std::string name;
  LoadSaveFile* file = nullptr;
  int mode = kClosed;
  bool eof = false;  // slot 0: a read ran into the end (the C library's end flag)
};

// Here the used flag marks the slot as taken. The mode is what the script passed to file_bin_open
// until file_bin_rewrite sets it to 1.
struct BinSlot {
  std::string name;
  int mode = 0;  // 0 read, 1 write, 2 read and write
  LoadSaveFile* file = nullptr;
  bool used = false;
};

// The file builtins' state, main thread only: one instance.
struct FileState {
  TextSlot text[kSlots];  // the text files by file id (slot 0: the one file of file_open_* and file_read_*)
  BinSlot bin[kSlots];    // the binary files by file id
  std::vector<std::string> found;  // file_find_first's names
  size_t foundPosition = 0;        // the name file_find_next returned last, index into found
  bool searching = false;          // a search is open (file_find_first .. file_find_close)
  std::string tempDirectory;       // the OS temp folder, '/'-ended (TempDirectory_Init)
} g_files;

constexpr const char* kMaxExceeded = "Cannot open another file (maximum exceeded).";

// Expands to a declaration and an assignment, so it belongs at the top of a builtin, once, and not
// under an unbraced if. It needs parameters named arg and argc, and the padding array lives as
// long as the builtin runs.
#define NEED_ARGS(n)   \
  RValue padded_[n];   \
  arg = Args_AtLeast(argc, arg, n, padded_)

// The path goes through an out string, and callers test it for empty to learn that the name has no
// place in the save area.
std::string SavePath(const char* name) {
  std::string p;
  LoadSave_GetSavePath(p, name);
  return p;
}

std::string BundlePath(const char* name) {
  std::string p;
  LoadSave_GetBundlePath(p, name);
  return p;
}

int FreeTextSlot() {
  for (int i = 1; i < kSlots; ++i)
    if (g_files.text[i].mode == kClosed) return i;
  return -1;
}

// The first steps of every text open: a free slot, then the path `pathOf` makes of the name in
// argument 0. -1, after the error that stopped it, when either is missing.
int BeginTextOpen(RValue* arg, std::string (*pathOf)(const char*), const char** name, std::string* path) {
  // The slot is not reserved here. It stays free until the caller sets its mode, so a failed open
  // has nothing to give back.
  const int slot = FreeTextSlot();
  if (slot < 0) {
    Files_ReportError(kMaxExceeded);
    return -1;
  }
  *name = VXGS(arg, 0);
  *path = pathOf(*name);
  if (path->empty()) {
    DebugConsole->Output("ERROR!!! :: Failed to open file: %s\n", *name);
    return -1;
  }
  return slot;
}

// False when a file being written could not be stored.
bool CloseTextSlot(TextSlot& s, bool write) {
  bool ok = true;
  if (s.file) {
    // With writeBack cleared the close drops what was written instead of storing it;
    // FileSlots_Reset relies on this.
    if (!write) s.file->writeBack = false;
    ok = LoadSave_FileClose(s.file);
    if (!ok) WarningConsole->Output("ERROR!!! :: Failed to write file: %s\n", s.name.c_str());
  }
  // The slot is emptied even when the store failed, so its id can be used again. The message above
  // needs the name and must come before this. Closing a slot that is already closed does nothing
  // and gives true.
  s.file = nullptr;
  s.name.clear();
  s.mode = kClosed;
  s.eof = false;
  return ok;
}

// One test covers ids out of range, closed slots and files opened the other way, since callers ask
// for kReading or kWriting and a closed slot has neither. The error is already reported when null
// comes back, so builtins simply return.
TextSlot* TextSlotFor(RValue* arg, int wantMode, const char* error) {
  int n = VXGI32(arg, 0);
  if (n < 1 || n >= kSlots || g_files.text[n].mode != wantMode) {
    Files_ReportError(error);
    return nullptr;
  }
  return &g_files.text[n];
}

// A missing record counts as being at its end, which lets read loops run on a null file without a
// check of their own.
bool AtEnd(LoadSaveFile* f) { return !f || f->data->position >= f->data->size; }

// Gives 0 to 255, or -1 at the end, and leaves the position where it is.
int PeekByte(LoadSaveFile* f) { return AtEnd(f) ? -1 : f->data->data[f->data->position]; }

// The length of the file behind a record: a record being written may hold spare room
// past what was written.
int RecordLength(LoadSaveFile* f) {
  if (!f) return 0;
  return f->writeBack ? std::max(f->data->usedSize, 0) : f->data->size;
}

// Tests the range and the used flag but not the mode; reading and writing bytes check that
// themselves. The file pointer may still be null after a rewrite whose open failed.
BinSlot* BinSlotFor(RValue* arg, const char* error) {
  int n = VXGI32(arg, 0);
  if (n < 1 || n >= kSlots || !g_files.bin[n].used) {
    Files_ReportError(error);
    return nullptr;
  }
  return &g_files.bin[n];
}

// Writes a file opened for writing back; false (and a console line) when it could not be
// stored (a full disk): the file on the disk is then the one from before, whole.
bool WriteBackBinFile(BinSlot& s) {
  const bool ok = !s.file || LoadSave_FileClose(s.file);
  if (!ok) WarningConsole->Output("ERROR!!! :: Failed to write file: %s\n", s.name.c_str());
  // Cleared after a failure too, so the record cannot be closed twice. Name and used flag stay,
  // because file_bin_rewrite reopens the same path.
  s.file = nullptr;
  return ok;
}

bool CloseBinSlot(BinSlot& s) {
  const bool ok = WriteBackBinFile(s);
  s.name.clear();
  s.used = false;
  return ok;
}

void SetString(RValue& result, const std::string& text) { RValue_SetStringN(&result, text.data(), text.size()); }

// ---- the old single-file API: text-mode reads, as the C library's text streams give them.

// One character with CR LF read as LF; -1 at the end (which sets the end flag).
int Slot0ReadChar(TextSlot& s) {
  // The flag is set by a read that finds nothing, not by the read that takes the last byte.
  if (AtEnd(s.file)) {
    s.eof = true;
    return -1;
  }
  int c = s.file->data->data[s.file->data->position++];
  // For the bytes "a", CR, LF the second call sees CR at position 1, steps over the LF to position
  // 3 and gives one LF. A CR on its own comes back unchanged.
  if (c == '\r' && PeekByte(s.file) == '\n') {
    ++s.file->data->position;
    c = '\n';
  }
  return c;
}

}  // namespace

// ---- text files ----------------------------------------------------------------------------

BUILTIN(F_file_text_open_read) {
  NEED_ARGS(1);
  // The failure result is set first, so the early returns below need not set it; the slot number
  // replaces it at the end.
  RValue_SetReal(&result, -1.0);
  const char* name = nullptr;
  std::string path;
  const int slot = BeginTextOpen(arg, LoadSave_GetReadPath, &name, &path);
  if (slot < 0) return;
  TextSlot& s = g_files.text[slot];
  s.name = path;
  s.file = LoadSave_FileOpen(path.c_str(), "rt");
  if (!s.file) {
    DebugConsole->Output("ERROR!!! :: Failed to open file: %s\n", path.c_str());
    // The mode is still kClosed here, so clearing the name leaves the slot as free as it was.
    s.name.clear();
    return;
  }
  s.mode = kReading;
  RValue_SetReal(&result, slot);
}

BUILTIN(F_file_text_open_write) {
  NEED_ARGS(1);
  RValue_SetReal(&result, -1.0);
  const char* name = nullptr;
  std::string path;
  const int slot = BeginTextOpen(arg, SavePath, &name, &path);
  if (slot < 0) return;
  // The file may lie in a folder that does not exist yet, so the folder has to be made before the
  // open.
  Directory_CreateForFile(path.c_str());
  TextSlot& s = g_files.text[slot];
  s.name = path;
  s.file = LoadSave_FileOpen(path.c_str(), "w");
  s.mode = kWriting;
  RValue_SetReal(&result, slot);
}

BUILTIN(F_file_text_open_append) {
  NEED_ARGS(1);
  RValue_SetReal(&result, -1.0);
  const char* name = nullptr;
  std::string path;
  const int slot = BeginTextOpen(arg, SavePath, &name, &path);
  if (slot < 0) return;
  // A shipped file is appended to in the save area: its content goes there first.
  if (!LoadSave_SaveFileExists(name) && LoadSave_BundleFileExists(name)) {
    // Runs when the save area has no file of this name but the bundle does. Without the copy the
    // appended text would stand alone and the shipped content would be missing from it.
    std::vector<uint8_t> bytes;
    if (LoadSave_ReadBundleFile(name, bytes))
      LoadSave_WriteFile(path.c_str(), bytes.data(), int(bytes.size()));
  }
  Directory_CreateForFile(path.c_str());
  TextSlot& s = g_files.text[slot];
  s.file = LoadSave_FileOpen(path.c_str(), "a+");
  if (!s.file) {
    DebugConsole->Output("ERROR!!! :: Failed to open file: %s\n", path.c_str());
    return;
  }
  // Name and mode are filled in after the open succeeded, so the failure above leaves the slot
  // free.
  s.name = path;
  s.mode = kWriting;
  RValue_SetReal(&result, slot);
}

BUILTIN(F_file_text_open_from_string) {
  NEED_ARGS(1);
  RValue_SetReal(&result, -1.0);
  // Numbers are refused rather than turned into text, and this is settled before a slot is looked
  // for.
  if (arg[0].Kind() != VALUE_STRING) {
    DebugConsole->Output("ERROR!!! :: wrong type for filename\n");
    return;
  }
  int slot = FreeTextSlot();
  if (slot < 0) {
    Files_ReportError(kMaxExceeded);
    return;
  }
  const char* text = RValue_GetCString(&arg[0]);
  // A null string is read as empty text: a record of length 0 that is at its end from the start.
  size_t n = text ? strlen(text) : 0;
  auto* f = new LoadSaveFile;
  // The record gets its own copy of the characters, so it does not depend on the script's string
  // afterwards. The copy is skipped for length 0, where the source may be null.
  f->data = new Buffer_Standard(int(n), buffer_grow, 1);
  if (n) memcpy(f->data->data, text, n);
  f->text = true;
  TextSlot& s = g_files.text[slot];
  s.file = f;
  // A label for messages, not a path; nothing on the disk belongs to this slot.
  s.name = "FileFromString";
  s.mode = kReading;
  RValue_SetReal(&result, slot);
}

BUILTIN(F_file_text_close) {
  NEED_ARGS(1);
  int n = VXGI32(arg, 0);
  // Id 0 is refused because that slot belongs to file_close. An id from 1 to 31 that is not open
  // passes quietly, as closing a closed slot does nothing.
  if (n < 1 || n >= kSlots) {
    Files_ReportError("Trying to close text file that has not been opened.");
    return;
  }
  // A file that could not be written (a full disk) gives -1.
  if (!CloseTextSlot(g_files.text[n], true)) RValue_SetReal(&result, -1.0);
}

BUILTIN(F_file_text_read_string) {
  NEED_ARGS(1);
  TextSlot* s = TextSlotFor(arg, kReading, "File is not opened for reading.");
  if (!s) return;
  std::string out;
  // Stops before the line end. For "ab", LF, "cd" the first call gives "ab", and further calls
  // give empty strings until file_text_readln moves past the LF.
  while (!AtEnd(s->file)) {
    int c = LoadSave_FileReadChar(s->file);
    if (c == '\r' || c == '\n') {
      // The line end stays for file_text_readln.
      LoadSave_FileSeek(s->file, LoadSave_FileTell(s->file) - 1, buffer_seek_start);
      break;
    }
    // Bytes of value 0xFF are left out of the text; file_text_readln keeps them.
    if (c != 0xFF) out.push_back(char(c));
  }
  SetString(result, out);
}

BUILTIN(F_file_text_readln) {
  NEED_ARGS(1);
  TextSlot* s = TextSlotFor(arg, kReading, "File is not opened for reading.");
  if (!s) return;
  std::string out;
  // Unlike file_text_read_string this takes the LF and returns it as part of the text. A CR does
  // not end the line here; the last line may come back without an LF.
  while (!AtEnd(s->file)) {
    int c = LoadSave_FileReadChar(s->file);
    out.push_back(char(c));
    if (c == '\n') break;
  }
  SetString(result, out);
}

BUILTIN(F_file_text_read_real) {
  NEED_ARGS(1);
  TextSlot* s = TextSlotFor(arg, kReading, "File is not opened for reading.");
  if (!s) return;
  // Starts at 0 so that a read which stores no number still gives a defined result.
  double v = 0.0;
  LoadSave_FileReadReal(s->file, &v);
  RValue_SetReal(&result, v);
}

BUILTIN(F_file_text_eof) {
  NEED_ARGS(1);
  TextSlot* s = TextSlotFor(arg, kReading, "File is not opened for reading.");
  if (!s) return;
  // Asks the record itself whether it is at its end; file_eof instead reports a flag left by an
  // earlier read.
  RValue_SetReal(&result, LoadSave_FileEof(s->file) ? 1.0 : 0.0);
}

BUILTIN(F_file_text_eoln) {
  NEED_ARGS(1);
  TextSlot* s = TextSlotFor(arg, kReading, "File is not opened for reading.");
  if (!s) return;
  RValue_SetReal(&result, LoadSave_FileEoln(s->file) ? 1.0 : 0.0);
}

BUILTIN(F_file_text_write_string) {
  NEED_ARGS(2);
  TextSlot* s = TextSlotFor(arg, kWriting, "File not opened for writing.");
  if (!s) return;
  LoadSave_FileWriteText(s->file, VXGS(arg, 1));
}

BUILTIN(F_file_text_write_real) {
  NEED_ARGS(2);
  TextSlot* s = TextSlotFor(arg, kWriting, "File not opened for writing.");
  if (!s) return;
  // "%g" keeps six significant digits, so 1234567 is written as 1.23457e+06. The space after it
  // keeps numbers written in a row apart, and 64 bytes are ample for this format.
  char text[64];
  snprintf(text, sizeof text, "%g ", VXGR(arg, 1));
  LoadSave_FileWriteText(s->file, text);
}

BUILTIN(F_file_text_writeln) {
  NEED_ARGS(1);
  TextSlot* s = TextSlotFor(arg, kWriting, "File not opened for writing.");
  if (!s) return;
  // The line end is CR LF on every platform; two bytes are passed explicitly rather than text.
  LoadSave_FileWrite("\r\n", 1, 2, s->file);
}

// ---- binary files ----------------------------------------------------------------------

BUILTIN(F_file_bin_open) {
  NEED_ARGS(2);
  RValue_SetReal(&result, -1.0);
  // The search starts at 1, like the one for text slots, and stops at the first slot not in use.
  int slot = -1;
  for (int i = 1; i < kSlots && slot < 0; ++i)
    if (!g_files.bin[i].used) slot = i;
  if (slot < 0) {
    Files_ReportError(kMaxExceeded);
    return;
  }
  BinSlot& s = g_files.bin[slot];
  if (s.file) CloseBinSlot(s);
  const char* name = VXGS(arg, 0);
  int mode = VXGI32(arg, 1);
  // A file that can be read is opened where it was found. Otherwise the name gets its place in the
  // save area, so that the writing modes can create it there.
  std::string path = LoadSave_GetReadPath(name);
  if (path.empty()) path = SavePath(name);
  LoadSaveFile* f = nullptr;
  // A name the sandbox refused resolves to nothing: there is no file to open.
  if (!path.empty()) {
    if (mode == 0) {
      f = LoadSave_FileOpen(path.c_str(), "rb");
    } else {
      // Folders are made for the writing modes alone; opening for reading leaves the disk as it
      // was. Mode 1 starts an empty file, while the other writing mode keeps the content.
      Directory_CreateForFile(path.c_str());
      f = LoadSave_FileOpen(path.c_str(), mode == 1 ? "wb" : "rw");
    }
  }
  if (!f) {
    DebugConsole->Output("Error opening binary file %s\n", name);
    return;
  }
  // The slot is filled in once the open has succeeded, so a failure keeps the id free and the
  // result at -1.
  s.name = path;
  s.mode = mode;
  s.file = f;
  s.used = true;
  RValue_SetReal(&result, slot);
}

BUILTIN(F_file_bin_close) {
  NEED_ARGS(1);
  // A file that could not be written (a full disk) gives -1.
  if (BinSlot* s = BinSlotFor(arg, "Trying to close unopened file."))
    if (!CloseBinSlot(*s)) RValue_SetReal(&result, -1.0);
}

BUILTIN(F_file_bin_rewrite) {
  NEED_ARGS(1);
  BinSlot* s = BinSlotFor(arg, "Trying to rewrite unopened file.");
  if (!s) return;
  // What was written before is stored first; when that fails the rewrite still starts
  // empty, as asked, and -1 says the earlier bytes were not kept.
  if (!WriteBackBinFile(*s)) RValue_SetReal(&result, -1.0);
  // Reopens the same path as an empty file. The mode becomes 1 whatever it was, so
  // file_bin_read_byte reports an error on this id from now on.
  s->file = LoadSave_FileOpen(s->name.c_str(), "wb+");
  s->mode = 1;
}

BUILTIN(F_file_bin_position) {
  NEED_ARGS(1);
  BinSlot* s = BinSlotFor(arg, "File is not opened.");
  if (!s) return;
  RValue_SetReal(&result, LoadSave_FileTell(s->file));
}

BUILTIN(F_file_bin_seek) {
  NEED_ARGS(2);
  BinSlot* s = BinSlotFor(arg, "File is not opened.");
  if (!s) return;
  int position = VXGI32(arg, 1);
  // A negative position goes to the start of the file. There is no upper limit at this point; the
  // position is passed on as it is.
  LoadSave_FileSeek(s->file, position < 0 ? 0 : position, buffer_seek_start);
}

BUILTIN(F_file_bin_size) {
  NEED_ARGS(1);
  BinSlot* s = BinSlotFor(arg, "File is not opened.");
  if (!s) return;
  RValue_SetReal(&result, RecordLength(s->file));
}

BUILTIN(F_file_bin_read_byte) {
  NEED_ARGS(1);
  BinSlot* s = BinSlotFor(arg, "File is not opened.");
  if (!s) return;
  uint8_t byte = 0;
  bool readable = s->mode == 0 || s->mode == 2;
  // The position is held against the recorded length, not the buffer's size: a record being
  // written may have spare room, whose bytes are not file content. A file opened for writing alone
  // fails the same way as a read at the end, with an error and 0.
  if (readable && s->file && !s->name.empty() && LoadSave_FileTell(s->file) < RecordLength(s->file) &&
      LoadSave_FileRead(&byte, 1, 1, s->file) == 1) {
    RValue_SetReal(&result, byte);
    return;
  }
  Files_ReportError("Error reading byte.");
  RValue_SetReal(&result, 0.0);
}

BUILTIN(F_file_bin_write_byte) {
  NEED_ARGS(2);
  BinSlot* s = BinSlotFor(arg, "File is not opened.");
  if (!s) return;
  // Writing to a file opened for reading is ignored without an error.
  if (s->mode != 1 && s->mode != 2) return;
  // The low 8 bits are kept: 257 is written as 1 and -1 as 255.
  uint8_t byte = uint8_t(VXGI32(arg, 1) & 0xFF);
  LoadSave_FileWrite(&byte, 1, 1, s->file);
}

// ---- the old single-file API (text slot 0) -------------------------------------------------

namespace {

void OpenSlot0ForWriting(const char* name, const char* mode) {
  TextSlot& s = g_files.text[0];
  // There is just one slot for this API, so opening a file first closes and stores the one still
  // open.
  CloseTextSlot(s, true);
  std::string path = SavePath(name);
  s.name = path;
  // A refused name leaves the slot open for writing without a file: the writes then go
  // nowhere, as they would to a stream that could not be opened.
  if (!path.empty()) {
    // Same rule as file_text_open_append: before the first append, the shipped content is copied
    // to the save area. Mode "w+" skips this, since it starts empty.
    if (mode[0] == 'a' && !LoadSave_SaveFileExists(name) && LoadSave_BundleFileExists(name)) {
      std::vector<uint8_t> bytes;
      if (LoadSave_ReadBundleFile(name, bytes)) LoadSave_WriteFile(path.c_str(), bytes.data(), int(bytes.size()));
    }
    Directory_CreateForFile(path.c_str());
    s.file = LoadSave_FileOpen(path.c_str(), mode);
  }
  // Set even when no file was opened. The write builtins then find the slot in the right mode, see
  // the null file and return without an error.
  s.mode = kWriting;
}

// Stands in for TextSlotFor in this API: there is no id to check, just the mode of slot 0.
TextSlot* Slot0(int mode, const char* error) {
  if (g_files.text[0].mode != mode) {
    Files_ReportError(error);
    return nullptr;
  }
  return &g_files.text[0];
}

}  // namespace

BUILTIN(F_file_open_read) {
  NEED_ARGS(1);
  TextSlot& s = g_files.text[0];
  // The file open before is closed whether or not the new one can be opened. If it cannot, the
  // slot stays closed and the next read reports that no file is open.
  CloseTextSlot(s, true);
  std::string path = LoadSave_GetReadPath(VXGS(arg, 0));
  if (path.empty()) return;
  s.file = LoadSave_FileOpen(path.c_str(), "rt");
  if (!s.file) return;
  s.name = path;
  s.mode = kReading;
}

BUILTIN(F_file_open_write) {
  NEED_ARGS(1);
  OpenSlot0ForWriting(VXGS(arg, 0), "w+");
}

BUILTIN(F_file_open_append) {
  NEED_ARGS(1);
  OpenSlot0ForWriting(VXGS(arg, 0), "a+");
}

BUILTIN(F_file_close) { CloseTextSlot(g_files.text[0], true); }

BUILTIN(F_file_read_string) {
  TextSlot* s = Slot0(kReading, "File not opened for reading.");
  if (!s) return;
  std::string out;
  // One call gives at most 1024 characters, so a line of 3000 takes three calls: 1024, 1024 and
  // 952. The line end is taken but not returned, unlike file_text_read_string, which leaves it in
  // the file.
  while (out.size() < 1024) {
    int c = Slot0ReadChar(*s);
    if (c < 0 || c == '\n' || c == '\r') break;
    out.push_back(char(c));
  }
  SetString(result, out);
}

BUILTIN(F_file_readln) {
  TextSlot* s = Slot0(kReading, "File not opened for reading.");
  if (!s) return;
  std::string out;
  // The same limit of 1024 holds here, but the LF is part of the result. CR LF arrives as one LF
  // from Slot0ReadChar, and a lone CR is kept as an ordinary character.
  while (out.size() < 1024) {
    int c = Slot0ReadChar(*s);
    if (c < 0) break;
    out.push_back(char(c));
    if (c == '\n') break;
  }
  SetString(result, out);
}

BUILTIN(F_file_read_real) {
  TextSlot* s = Slot0(kReading, "File not opened for reading.");
  if (!s) return;
  double v = 0.0;
  // The result is set when a number was read; otherwise it stays as the caller passed it. The end
  // flag is raised when the failed read also left the file at its end, so a loop on file_eof can
  // stop.
  if (LoadSave_FileReadReal(s->file, &v) > 0) {
    RValue_SetReal(&result, v);
  } else if (AtEnd(s->file)) {
    s->eof = true;
  }
}

BUILTIN(F_file_eof) {
  TextSlot* s = Slot0(kReading, "File is not opened for reading.");
  if (!s) return;
  // Becomes 1 after a read has run into the end. With "ab" and no line end, file_read_string sets
  // it at once; with "ab" and an LF it stops at the LF, and the next read sets it.
  RValue_SetReal(&result, s->eof ? 1.0 : 0.0);
}

BUILTIN(F_file_write_string) {
  NEED_ARGS(1);
  TextSlot* s = Slot0(kWriting, "File not opened for writing.");
  // A slot opened with a refused name has the writing mode but no file; the text is dropped
  // without an error.
  if (!s || !s->file) return;
  LoadSave_FileWriteText(s->file, VXGS(arg, 0));
}

BUILTIN(F_file_write_real) {
  NEED_ARGS(1);
  TextSlot* s = Slot0(kWriting, "File not opened for writing.");
  if (!s || !s->file) return;
  // "%10.4f" pads to ten characters, so 3.14159 becomes four spaces and 3.1416. The largest double
  // has 309 digits before the point, so with sign, point and decimals it needs about 315
  // characters.
  char text[400];
  snprintf(text, sizeof text, "%10.4f", VXGR(arg, 0));
  LoadSave_FileWriteText(s->file, text);
}

BUILTIN(F_file_writeln) {
  TextSlot* s = Slot0(kWriting, "File not opened for writing.");
  if (!s || !s->file) return;
  LoadSave_FileWrite("\r\n", 1, 2, s->file);
}

// ---- file operations -------------------------------------------------------------------

BUILTIN(F_file_exists) {
  NEED_ARGS(1);
  const char* name = VXGS(arg, 0);
  RValue_SetReal(&result, LoadSave_GetReadPath(name).empty() ? 0.0 : 1.0);
}

BUILTIN(F_file_delete) {
  NEED_ARGS(1);
  const char* name = VXGS(arg, 0);
  // Limited to the save area: a name that exists just in the bundle gives 0 and nothing is
  // deleted.
  RValue_SetReal(&result, LoadSave_SaveFileExists(name) && LoadSave_DeleteFile(name) ? 1.0 : 0.0);
}

BUILTIN(F_file_rename) {
  NEED_ARGS(2);
  const char* from = VXGS(arg, 0);
  // Without a source in the save area the builtin returns before setting a result. Both names are
  // resolved in the save area, so a shipped file cannot be renamed.
  if (!LoadSave_SaveFileExists(from)) return;
  std::string a = SavePath(from), b = SavePath(VXGS(arg, 1));
  RValue_SetReal(&result, !a.empty() && !b.empty() && os::RenameFile(a, b) ? 1.0 : 0.0);
}

BUILTIN(F_file_copy) {
  NEED_ARGS(2);
  RValue_SetReal(&result, -1.0);
  const char* source = VXGS(arg, 0);
  const char* destination = VXGS(arg, 1);
  const std::string from = LoadSave_GetReadPath(source);
  const std::string to = SavePath(destination);
  // The destination's folders are made once there is something to copy.
  auto toReady = [&] { return !to.empty() && Directory_CreateForFile(to.c_str()); };
  // The source streams into the copy piece by piece, so its size never matters (a save
  // file grown huge, or a sparse one, is copied without being held).
  os::CopyResult copied = os::CopyResult::SourceUnreadable;
  // A source that is a file on the disk is copied here. If the path is empty, no file is there or
  // it cannot be read, the state stays or becomes SourceUnreadable and the bundle is tried next.
  if (!from.empty() && os::FileExists(from))
    copied = toReady() ? os::CopyFileAtomic(from, to) : os::CopyResult::DestinationFailed;
  // A destination that failed does not come here, since reading the source another way would not
  // help. This route holds the whole file in memory, unlike the one above.
  if (copied == os::CopyResult::SourceUnreadable) {
    std::vector<uint8_t> bytes;
    if (!LoadSave_ReadBundleFile(source, bytes)) {
      DebugConsole->Output("Unable to open source file %s\n", source);
      return;
    }
    copied = toReady() && os::WriteWholeFileAtomic(to, bytes.data(), bytes.size()) ? os::CopyResult::Copied
                                                                                   : os::CopyResult::DestinationFailed;
  }
  if (copied != os::CopyResult::Copied) {
    DebugConsole->Output("Unable to open destination file %s\n", destination);
    return;
  }
  RValue_SetReal(&result, 0.0);
}

BUILTIN(F_directory_exists) {
  NEED_ARGS(1);
  const char* name = VXGS(arg, 0);
  std::string s = SavePath(name), b = BundlePath(name);
  // A folder in either the save area or the bundle is enough. Empty paths are skipped before the
  // disk is asked.
  bool yes = (!s.empty() && os::DirExists(s)) || (!b.empty() && os::DirExists(b));
  RValue_SetReal(&result, yes ? 1.0 : 0.0);
}

BUILTIN(F_directory_create) {
  NEED_ARGS(1);
  std::string p = SavePath(VXGS(arg, 0));
  // The folder is looked up again after the call, so 1 means that it is really there.
  bool ok = !p.empty() && Directory_Create(p.c_str()) && os::DirExists(p);
  RValue_SetReal(&result, ok ? 1.0 : 0.0);
}

BUILTIN(F_directory_destroy) {
  NEED_ARGS(1);
  std::string p = SavePath(VXGS(arg, 0));
  if (!p.empty()) Directory_Delete(p);
}

bool Directory_Delete(const std::string& path) {
  // Slashes at the end are cut off so that child paths get exactly one separator; a lone "/" is
  // kept.
  std::string dir = path;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  std::string real = os::RealPath(dir);
  if (real.empty() || !os::DirExists(dir)) return false;
  // The folder must be empty before it can be removed, so its entries go first, subfolders by
  // recursion. The first entry that cannot be removed ends the work with false; what was deleted
  // up to then stays deleted.
  for (const std::string& name : os::ListDir(dir)) {
    std::string child = dir + "/" + name;
    // A link is removed as a link: following it could delete what lies outside.
    bool realFolder = os::DirExists(child) && os::RealPath(child) == real + "/" + name;
    // A child counts as a real folder when its resolved path is the parent's resolved path plus
    // its name. A link to a folder elsewhere resolves to another path, so the link itself is
    // removed and its target is left alone.
    if (realFolder) {
      if (!Directory_Delete(child)) return false;
    } else if (!os::RemoveFile(child)) {
      return false;
    }
  }
  return os::RemoveDir(dir);
}

BUILTIN(F_file_attributes) {
  NEED_ARGS(2);
  std::string p = LoadSave_GetReadPath(VXGS(arg, 0));
  int a = p.empty() ? 0 : os::FileAttributes(p);
  // A missing file and a failed query both give 0. The mask 0x37 keeps the bits 1, 2, 4, 16 and
  // 32, the same ones file_find_first can filter on.
  RValue_SetReal(&result, a < 0 ? 0 : (a & 0x37));
}

bool FileName_MatchWildcard(const char* pattern, const char* name) {
  // "*.*" means every name, also one without a dot, which the matcher below would refuse.
  if (strcmp(pattern, "*.*") == 0 || strcmp(pattern, "*") == 0) return true;
  // Iterative match with one backtrack point: linear in practice, no recursion depth.
  const char *p = pattern, *n = name, *star = nullptr, *resume = nullptr;
  // On a mismatch the last star takes one more character and matching resumes after it. With
  // "*.txt" and "a.txt.txt" the first ".txt" matches but name is left over, so the star grows
  // until the second ".txt" ends the name. Letters compare without case.
  while (*n) {
    if (*p == '?' || (*p && *p != '*' && tolower(uint8_t(*p)) == tolower(uint8_t(*n)))) {
      ++p;
      ++n;
    } else if (*p == '*') {
      star = p++;
      resume = n;
    } else if (star) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (*p == '*') ++p;
  // The name is used up, so the pattern may have nothing left but stars, which match nothing.
  return *p == 0;
}

namespace {

void SearchFolder(const std::string& patternPath, int attributes, std::vector<std::string>& out) {
  if (patternPath.empty()) return;
  size_t slash = patternPath.find_last_of('/');
  std::string dir = slash == std::string::npos ? "." : patternPath.substr(0, slash);
  std::string pattern = slash == std::string::npos ? patternPath : patternPath.substr(slash + 1);
  if (dir.empty()) dir = "/";
  if (!os::DirExists(dir)) return;
  std::vector<std::string> names = os::ListDir(dir);
  // Sorted so that the order of results does not depend on how the folder is listed.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    if (name == "." || name == "..") continue;
    if (!FileName_MatchWildcard(pattern.c_str(), name.c_str())) continue;
    int a = os::FileAttributes(dir + "/" + name);
    // The attributes of this entry could not be read, so it is left out.
    if (a < 0) continue;
    bool folder = a & 16;
    // Bit 16 adds folders to the result. Files are all taken when no other bit is set, else they
    // need one of the asked bits: with 17, folders come back along with files that have bit 1, but
    // a file with just bit 32 does not.
    bool take = folder ? (attributes & 16) != 0
                       : ((attributes & ~16) == 0 || (a & attributes & (1 | 2 | 4 | 32)) != 0);
    if (!take) continue;
    // The save area and the bundle are searched into the same list, so a name present in both is
    // listed once.
    if (std::find(out.begin(), out.end(), name) == out.end()) out.push_back(name);
  }
}

}  // namespace

BUILTIN(F_file_find_first) {
  NEED_ARGS(2);
  SetString(result, "");
  // A new search drops the one before it, even when it finds nothing itself.
  g_files.found.clear();
  g_files.foundPosition = 0;
  g_files.searching = false;
  const char* mask = VXGS(arg, 0);
  int attributes = VXGI32(arg, 1);
  // The save area goes first, so its names come before those found in the bundle alone; each part
  // is sorted within itself.
  SearchFolder(SavePath(mask), attributes, g_files.found);
  SearchFolder(BundlePath(mask), attributes, g_files.found);
  if (!g_files.found.empty()) {
    SetString(result, g_files.found[0]);
    g_files.searching = true;
  }
}

BUILTIN(F_file_find_next) {
  SetString(result, "");
  if (!g_files.searching) return;
  // With two names found, file_find_first gives the first, this gives the second and then empty
  // strings. The search stays open past its end until file_find_close or a new search.
  ++g_files.foundPosition;
  if (g_files.foundPosition < g_files.found.size()) SetString(result, g_files.found[g_files.foundPosition]);
}

BUILTIN(F_file_find_close) {
  g_files.found.clear();
  g_files.foundPosition = 0;
  g_files.searching = false;
}

// ---- file names ------------------------------------------------------------------------

std::string FileName_GetName(const std::string& path) {
  // Both kinds of slash separate folders, whatever the platform. A path that ends with one has an
  // empty name.
  size_t i = path.find_last_of("\\/");
  return i == std::string::npos ? path : path.substr(i + 1);
}

std::string FileName_GetDirectory(const std::string& path) {
  size_t i = path.find_last_of("\\/");
  // The separator is not part of the result: "maps/one.txt" gives "maps". A bare name and a file
  // directly under the root both give an empty string.
  return i == std::string::npos || i == 0 ? std::string() : path.substr(0, i);
}

std::string FileName_GetExtension(const std::string& path) {
  size_t i = path.find_last_of('.');
  // The dot belongs to the extension, and the last one counts: "a.tar.gz" gives ".gz".
  return i == std::string::npos ? std::string() : path.substr(i);
}

std::string FileName_GetDrive(const std::string& path) {
  // One ASCII letter and a colon, as in "C:"; other paths have no drive and give an empty string.
  if (path.size() >= 2 && path[1] == ':' && isalpha(uint8_t(path[0]))) return path.substr(0, 2);
  return std::string();
}

namespace {

// The folder part of a name; for a bare name, of where the file really is.
std::string DirectoryOf(const char* name) {
  std::string dir = FileName_GetDirectory(name);
  if (!dir.empty()) return dir;
  std::string path = LoadSave_GetReadPath(name);
  return path.empty() ? std::string() : FileName_GetDirectory(path);
}

}  // namespace

BUILTIN(F_filename_name) {
  NEED_ARGS(1);
  SetString(result, FileName_GetName(VXGS(arg, 0)));
}

BUILTIN(F_filename_ext) {
  NEED_ARGS(1);
  SetString(result, FileName_GetExtension(VXGS(arg, 0)));
}

BUILTIN(F_filename_drive) {
  NEED_ARGS(1);
  SetString(result, FileName_GetDrive(VXGS(arg, 0)));
}

BUILTIN(F_filename_dir) {
  NEED_ARGS(1);
  // Tested before the argument is read as text, and this is a fatal error rather than an empty
  // result. Values of other kinds skip the test.
  if (arg[0].Kind() == VALUE_STRING && !RValue_GetCString(&arg[0])) {
    Files_FatalError("null string passed to filename_dir");
    return;
  }
  std::string dir = DirectoryOf(VXGS(arg, 0));
  // GetDirectory cuts at the last separator, so "a//b" leaves "a/"; this removes the one still at
  // the end.
  if (!dir.empty() && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
  SetString(result, dir);
}

BUILTIN(F_filename_path) {
  NEED_ARGS(1);
  if (arg[0].Kind() == VALUE_STRING && !RValue_GetCString(&arg[0])) {
    Files_FatalError("null string passed to filename_path");
    return;
  }
  std::string dir = DirectoryOf(VXGS(arg, 0));
  // The counterpart of filename_dir, with the slash kept: "maps/one.txt" gives "maps/". An empty
  // folder stays empty, since adding a slash would turn it into the root.
  if (!dir.empty() && dir.back() != '\\' && dir.back() != '/') dir.push_back('/');
  SetString(result, dir);
}

BUILTIN(F_filename_change_ext) {
  NEED_ARGS(2);
  std::string name = VXGS(arg, 0);
  std::string ext = VXGS(arg, 1);
  // Three cases follow: "a.txt" with ".bak" gives "a.bak", "a" with "bak" gets the missing dot and
  // also gives "a.bak", and "a.txt" with an empty extension gives "a".
  size_t dot = name.find_last_of('.');
  if (dot != std::string::npos)
    SetString(result, name.substr(0, dot) + ext);
  else if (!ext.empty() && ext[0] != '.')
    SetString(result, name + "." + ext);
  else
    SetString(result, name + ext);
}

// ---- programs, environment, command line ----------------------------------------------------

BUILTIN(F_execute_program) {
  NEED_ARGS(3);
  const char* program = VXGS(arg, 0);
  std::vector<std::string> args = os::SplitArguments(VXGS(arg, 1));
  bool wait = VXGB(arg, 2);
  // The argument text is split into separate strings first, and the program starts in the current
  // folder. The result is 0 or -1 for starting it, not the program's own exit code.
  bool ok = os::SpawnProgram(program, args, os::CurrentDir(), wait, Files_GetServices().messagePump);
  if (!ok) DebugConsole->Output("Cannot execute %s\n", program);
  RValue_SetReal(&result, ok ? 0.0 : -1.0);
}

BUILTIN(F_execute_shell) {
  NEED_ARGS(2);
  RValue_SetReal(&result, 0.0);
  const char* file = VXGS(arg, 0);
  // An empty name opens nothing and still gives 0.
  if (!*file) return;
  // Only a URL or a file the file layer can see is handed to the desktop.
  std::string target = file;
  // rfind with position 0 tests just the start of the text. The comparison respects case, so other
  // spellings of the scheme are looked up as file names.
  if (target.rfind("http://", 0) != 0 && target.rfind("https://", 0) != 0) target = LoadSave_GetReadPath(file);
  if (target.empty() || !os::OpenDocument(target)) {
    DebugConsole->Output("Cannot execute %s\n", file);
    RValue_SetReal(&result, -1.0);
  }
}

BUILTIN(F_parameter_count) {
  RValue_SetReal(&result, double(Files_GetServices().commandLineArguments().size()));
}

BUILTIN(F_parameter_string) {
  NEED_ARGS(1);
  int n = VXGI32(arg, 0);
  SetString(result, "");
  const std::vector<std::string>& args = Files_GetServices().commandLineArguments();
  // Valid numbers run from 0 to one less than parameter_count; any other gives the empty string
  // set above.
  if (n >= 0 && size_t(n) < args.size()) SetString(result, args[size_t(n)]);
}

BUILTIN(F_environment_get_variable) {
  NEED_ARGS(1);
  SetString(result, os::GetEnv(VXGS(arg, 0)));
}

// ---- temp folder, shutdown, registration ------------------------------------------------------

void Platform_InitTempDirectory() {
  std::string dir = os::TempDir();
  // The fallback also ensures that the text is not empty when its last character is read below.
  if (dir.empty()) dir = "/tmp";
  if (dir.back() != '/') dir.push_back('/');
  g_files.tempDirectory = dir;
}

// Empty until Platform_InitTempDirectory has run.
std::string Platform_GetTempDirectory() { return g_files.tempDirectory; }

void FileBin_CloseAll() {
  // Closing stores what was written. A failure shows up as a console line alone, since there is no
  // script left to take a result.
  for (BinSlot& s : g_files.bin)
    if (s.used) CloseBinSlot(s);
  // Text files still open are written too: a game that ends without closing its log
  // must not lose it.
  for (TextSlot& s : g_files.text)
    if (s.mode != kClosed) CloseTextSlot(s, true);
  // Request threads are stopped and joined; the requests themselves are forgotten.
  LoadSave_HttpShutdown();
}

void FileSlots_Reset() {
  for (BinSlot& s : g_files.bin) {
    if (s.file) {
      // A reset throws away unsaved data, unlike FileBin_CloseAll, which stores it.
      s.file->writeBack = false;
      LoadSave_FileClose(s.file);
    }
    s = BinSlot();
  }
  // Covers slot 0 as well. Closed slots need no test, as CloseTextSlot leaves them as they are.
  // The temp folder is not part of the reset.
  for (TextSlot& s : g_files.text) CloseTextSlot(s, false);
  g_files.found.clear();
  g_files.foundPosition = 0;
  g_files.searching = false;
}

void InitFileFunctions() {
  // Clears the slots and any open search before the builtins can be called, so no id from before
  // stays valid.
  FileSlots_Reset();
  static const struct {
    const char* name;
    BuiltinFunction function;
    // The argument count given to Function_Add. It equals the NEED_ARGS number of the builtin;
    // those with 0 do not use the macro.
    int count;
  } kRows[] = {
      {"file_bin_open", F_file_bin_open, 2}, {"file_bin_rewrite", F_file_bin_rewrite, 1},
      {"file_bin_close", F_file_bin_close, 1}, {"file_bin_position", F_file_bin_position, 1},
      {"file_bin_size", F_file_bin_size, 1}, {"file_bin_seek", F_file_bin_seek, 2},
      {"file_bin_read_byte", F_file_bin_read_byte, 1}, {"file_bin_write_byte", F_file_bin_write_byte, 2},
      {"file_text_open_from_string", F_file_text_open_from_string, 1},
      {"file_text_open_read", F_file_text_open_read, 1}, {"file_text_open_write", F_file_text_open_write, 1},
      {"file_text_open_append", F_file_text_open_append, 1}, {"file_text_close", F_file_text_close, 1},
      {"file_text_read_string", F_file_text_read_string, 1}, {"file_text_read_real", F_file_text_read_real, 1},
      {"file_text_readln", F_file_text_readln, 1}, {"file_text_eof", F_file_text_eof, 1},
      {"file_text_eoln", F_file_text_eoln, 1}, {"file_text_write_string", F_file_text_write_string, 2},
      {"file_text_write_real", F_file_text_write_real, 2}, {"file_text_writeln", F_file_text_writeln, 1},
      {"file_open_read", F_file_open_read, 1}, {"file_open_write", F_file_open_write, 1},
      {"file_open_append", F_file_open_append, 1}, {"file_close", F_file_close, 0},
      {"file_read_string", F_file_read_string, 0}, {"file_read_real", F_file_read_real, 0},
      {"file_readln", F_file_readln, 0}, {"file_eof", F_file_eof, 0},
      {"file_write_string", F_file_write_string, 1}, {"file_write_real", F_file_write_real, 1},
      {"file_writeln", F_file_writeln, 0},
      {"file_exists", F_file_exists, 1}, {"file_delete", F_file_delete, 1}, {"file_rename", F_file_rename, 2},
      {"file_copy", F_file_copy, 2}, {"directory_exists", F_directory_exists, 1},
      {"directory_create", F_directory_create, 1}, {"directory_destroy", F_directory_destroy, 1},
      {"file_find_first", F_file_find_first, 2}, {"file_find_next", F_file_find_next, 0},
      {"file_find_close", F_file_find_close, 0}, {"file_attributes", F_file_attributes, 2},
      {"filename_name", F_filename_name, 1}, {"filename_path", F_filename_path, 1},
      {"filename_dir", F_filename_dir, 1}, {"filename_drive", F_filename_drive, 1},
      {"filename_ext", F_filename_ext, 1}, {"filename_change_ext", F_filename_change_ext, 2},
      {"execute_program", F_execute_program, 3}, {"execute_shell", F_execute_shell, 2},
      {"parameter_count", F_parameter_count, 0}, {"parameter_string", F_parameter_string, 1},
      {"environment_get_variable", F_environment_get_variable, 1},
  };
  for (const auto& row : kRows) Function_Add(row.name, row.function, row.count);
  // The related families are registered from here too, so this one call binds them along with the
  // file builtins.
  InitIniFunctions();
  InitHttpFunctions();
  InitJsonFunctions();
  InitZipFunctions();
  InitCsvFunctions();
}
