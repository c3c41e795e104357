#include "files/ini_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/console.h"
#include "files/files_report.h"
#include "files/loadsave.h"

namespace {

// The ini layer's state, main thread only: one instance.
struct IniState {
  IniFile* openIni = nullptr;  // the file ini_open opened; null: none open
};
IniState g_ini;

}  // namespace

IniFile::IniFile() = default;

IniFile::IniFile(const char* name, bool) {
  if (!name) return;
  name_ = name;
  hasName_ = true;
  std::vector<uint8_t> bytes;
  if (LoadSave_ReadFileAnywhere(name_.c_str(), bytes, kIniMaxBytes)) {
    Parse(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  } else if (LoadSave_SaveFileExists(name) || LoadSave_BundleFileExists(name)) {
    // There but not readable as an ini file (far larger than any is, say): the game goes
    // on with its defaults, and the file is left as it is for the player to look at.
    refused_ = true;
    OutputConsole->Output("INI file %s not read (larger than %zu bytes, or unreadable): defaults are used and the file is kept\n",
                          name, kIniMaxBytes);
  }
}

bool IniFile::OpenFromString(const char* text) { return OpenFromString(text ? text : "", text ? strlen(text) : 0); }

bool IniFile::OpenFromString(const char* text, size_t length) {
  Parse(text, length);
  return true;
}

bool IniFile::WriteString(const char* section, const char* key, const char* value) {
  // The one command: flush the file now. Nothing is ever stored in this section.
  if (section && strcmp(section, "SYSTEM_COMMAND") == 0) {
    SetDirty(true);
    if (key && value && strcmp(key, "INI_FILE_FLUSH") == 0 && strcmp(value, "NOW") == 0) Write();
    return true;
  }
  return IniText::WriteString(section, key, value);
}

std::string IniFile::Write() {
  std::string out = Text();
  lastWriteFailed_ = false;
  if (Dirty() && hasName_ && refused_) {
    lastWriteFailed_ = true;  // never written over the file it could not read
  } else if (Dirty() && hasName_) {
    // The file layer resolves the name into the save area and makes its folders there.
    if (LoadSave_WriteFile(name_.c_str(), out.data(), static_cast<int>(out.size()))) {
      SetDirty(false);
    } else {
      lastWriteFailed_ = true;
    }
  }
  return out;
}

// ---- game code's open ini file ------------------------------------------------------------

namespace {

void CloseOpen() {
  if (!g_ini.openIni) return;
  if (g_ini.openIni->Dirty()) g_ini.openIni->Write();
  delete g_ini.openIni;
  g_ini.openIni = nullptr;
}

}  // namespace

void Ini_Open(const char* name) {
  if (!name || !*name) return;
  CloseOpen();
  g_ini.openIni = new IniFile(name, false);
}

void Ini_OpenFromString(const char* text) {
  CloseOpen();
  g_ini.openIni = new IniFile();
  g_ini.openIni->OpenFromString(text ? text : "");
}

IniFile* Ini_Current() { return g_ini.openIni; }

std::string Ini_Close() {
  if (!g_ini.openIni) return std::string();
  std::string text = g_ini.openIni->Write();
  if (g_ini.openIni->LastWriteFailed()) {
    // A full disk, say: the caller learns that nothing was stored.
    WarningConsole->Output("ini_close: %s could not be written\n", g_ini.openIni->Name());
    text.clear();
  }
  delete g_ini.openIni;
  g_ini.openIni = nullptr;
  return text;
}

void Ini_Discard() {
  delete g_ini.openIni;
  g_ini.openIni = nullptr;
}

double Ini_ReadReal(const char* section, const char* key, double def) {
  if (!g_ini.openIni) {
    Files_ReportError("Trying to read from undefined INI file");
    return def;
  }
  IniKey* k = g_ini.openIni->FindKey(section, key);
  return k ? strtod(k->value.c_str(), nullptr) : def;
}

void Ini_WriteReal(const char* section, const char* key, double value) {
  if (!g_ini.openIni) {
    Files_ReportError("Trying to write to undefined INI file");
    return;
  }
  // "%f" of the largest doubles runs past 300 digits.
  char text[400];
  snprintf(text, sizeof text, "%f", value);
  g_ini.openIni->WriteString(section, key, text);
}

// ---- "options.ini" ------------------------------------------------------------------------

void Options_ReadWindowsSection(const IniFile* ini, OptionsWindowsSettings& s) {
  if (!ini) return;
  if (!s.cmdMultiVB && !s.cmdNoVB && ini->FindKey("Windows", "VertexBufferMethod")) {
    switch (ini->ReadInt("Windows", "VertexBufferMethod", 0)) {
      case 0: s.singleVertexBuffer = true; s.noVertexBuffer = false; break;
      case 1: s.singleVertexBuffer = false; s.noVertexBuffer = false; break;
      case 2: s.singleVertexBuffer = false; s.noVertexBuffer = true; break;
      default: break;
    }
  }
  if (!s.cmdManualVsync && ini->ReadInt("Windows", "AlternateSyncMethod", 0) != 0) s.manualVsync = true;
  if (!s.cmdSleepMargin) {
    int margin = ini->ReadInt("Windows", "SleepMargin", 10);
    s.sleepMargin = margin < 0 ? 0 : margin;
  }
}
