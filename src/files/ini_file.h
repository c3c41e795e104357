// Ini files: ini text (core/ini_text.h) with a name, read from the save area or the
// bundle and stored into the save area. One ini file is open for game code at a time
// (Ini_Open); the runner's "options.ini" is a separate IniFile.
#pragma once
#include <cstddef>
#include <string>

#include "core/ini_text.h"

class IniFile : public IniText {
public:
  IniFile();                            // unnamed and empty
  // Named: the file's text from the save area, else the bundle; empty when neither has
  // it (writing then creates it). Whether or not `load` is set the file is read. A file
  // that is there but cannot be read (over kIniMaxBytes) opens empty, is said so on the
  // output console and is never written over.
  IniFile(const char* name, bool load);
  IniFile(const IniFile&) = delete;
  IniFile& operator=(const IniFile&) = delete;

  bool OpenFromString(const char* text);
  bool OpenFromString(const char* text, size_t length);

  // As IniText::WriteString, and one command: section "SYSTEM_COMMAND", key
  // "INI_FILE_FLUSH", value "NOW" stores the file now (nothing is kept in that section).
  bool WriteString(const char* section, const char* key, const char* value);
  // The file's text (IniText::Text). When dirty and named it is also stored; a failed
  // store keeps the file dirty.
  std::string Write();

  const char* Name() const { return hasName_ ? name_.c_str() : nullptr; }
  bool LastWriteFailed() const { return lastWriteFailed_; }

private:
  std::string name_;
  bool hasName_ = false;
  bool lastWriteFailed_ = false;
  bool refused_ = false;
};

// ---- game code's open ini file ------------------------------------------------------------
void Ini_Open(const char* name);          // null or "" keeps the open file
void Ini_OpenFromString(const char* text);
IniFile* Ini_Current();                   // null when none is open
// The open file's text (stored when dirty); the file is closed. "" when none is open or
// when storing it failed.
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
