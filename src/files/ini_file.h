// Ini files: the reader that turns ini text into sections and keys, the lookups, the
// edits and the writer. One ini file is open for game code at a time (Ini_Open); the
// runner's "options.ini" is a separate IniFile.
//
// Parsing keeps everything and merges nothing; the lists hold the file newest first, so
// every write-back reverses the order of sections and keys. Lookups compare bytes.
#pragma once
#include <string>

struct IniKey {
  IniKey* next = nullptr;
  std::string name;
  std::string value;  // without its quotes
};

struct IniSection {
  IniSection* next = nullptr;
  IniKey* keys = nullptr;  // newest first
  std::string name;
};

class IniFile {
public:
  IniFile();                            // unnamed and empty
  IniFile(const char* name, bool load); // reads the save area, then the bundle
  ~IniFile();                           // frees everything; never writes
  IniFile(const IniFile&) = delete;
  IniFile& operator=(const IniFile&) = delete;

  bool OpenFromString(const char* text);
  bool OpenFromString(const char* text, size_t length);

  IniSection* FindSection(const char* section) const;
  IniKey* FindKey(const char* section, const char* key) const;
  const char* ReadString(const char* section, const char* key, const char* def) const;
  int ReadInt(const char* section, const char* key, int def) const;
  // False for a missing section or key name, a section name holding CR, LF or ']', a key
  // name holding CR, LF or '=', and a value holding CR, LF or '"' (none could be read back
  // as written, and line breaks would inject sections or keys).
  bool WriteString(const char* section, const char* key, const char* value);
  bool DeleteKey(const char* section, const char* key);
  bool DeleteSection(const char* section);
  // The file's text (CR LF lines, every value in double quotes). When dirty and named
  // it is also stored; a failed store keeps the file dirty.
  std::string Write();

  const char* Name() const { return hasName_ ? name_.c_str() : nullptr; }
  bool Dirty() const { return dirty_; }
  bool LastWriteFailed() const { return lastWriteFailed_; }
  IniSection* Sections() const { return sections_; }

private:
  bool Parse();
  void SkipBlanks();
  bool ReadSection(IniSection** out);
  IniKey* ReadKey();
  void Clear();

  std::string name_;
  bool hasName_ = false;
  IniSection* sections_ = nullptr;
  std::string text_;
  bool hasText_ = false;
  size_t pos_ = 0;
  int line_ = 0;
  bool dirty_ = false;
  bool lastWriteFailed_ = false;
};

// ---- game code's open ini file ------------------------------------------------------------
void Ini_Open(const char* name);          // null or "" keeps the open file
void Ini_OpenFromString(const char* text);
IniFile* Ini_Current();                   // null when none is open
// The open file's text (stored when dirty); the file is closed. "" when none is open.
std::string Ini_Close();
// Without an open file these report "Trying to read from undefined INI file" /
// "Trying to write to undefined INI file" (non-fatal) and change nothing.
double Ini_ReadReal(const char* section, const char* key, double def);
void Ini_WriteReal(const char* section, const char* key, double value);
// Shutdown: an ini file still open is dropped without being written.
void Ini_Discard();

// ---- "options.ini" ------------------------------------------------------------------------
struct OptionsWindowsSettings {
  // in: what the command line already decided
  bool cmdMultiVB = false, cmdNoVB = false, cmdManualVsync = false, cmdSleepMargin = false;
  // out (defaults as without the file)
  bool singleVertexBuffer = true;
  bool noVertexBuffer = false;
  bool manualVsync = false;
  int sleepMargin = 10;
};
void Options_ReadWindowsSection(const IniFile* ini, OptionsWindowsSettings& s);

// Builtin registration (ini_*): call once at start-up.
void InitIniFunctions();
