#include "files/ini_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "files/files_report.h"
#include "files/loadsave.h"

namespace {

inline bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '#' || c == ';';
}

bool Equals(const std::string& s, const char* c) { return s.size() == strlen(c) && s.compare(0, s.size(), c) == 0; }

IniFile* g_openIni = nullptr;

}  // namespace

IniFile::IniFile() = default;

IniFile::IniFile(const char* name, bool load) {
  if (name) {
    name_ = name;
    hasName_ = true;
  }
  if (load && hasName_) {
    std::vector<uint8_t> bytes;
    if (LoadSave_ReadFileAnywhere(name_.c_str(), bytes)) {
      text_.assign(bytes.begin(), bytes.end());
      hasText_ = true;
    }
    if (!hasText_) return;  // an empty file, still named: writing creates it
  }
  Parse();
}

IniFile::~IniFile() { Clear(); }

void IniFile::Clear() {
  for (IniSection* s = sections_; s;) {
    for (IniKey* k = s->keys; k;) {
      IniKey* nk = k->next;
      delete k;
      k = nk;
    }
    IniSection* ns = s->next;
    delete s;
    s = ns;
  }
  sections_ = nullptr;
}

bool IniFile::OpenFromString(const char* text) { return OpenFromString(text ? text : "", text ? strlen(text) : 0); }

bool IniFile::OpenFromString(const char* text, size_t length) {
  text_.assign(text ? text : "", text ? length : 0);
  hasText_ = true;
  return Parse();
}

void IniFile::SkipBlanks() {
  const size_t n = text_.size();
  while (pos_ < n && IsBlank(text_[pos_])) {
    char c = text_[pos_];
    if (c == '#' || c == ';') {
      while (pos_ < n && text_[pos_] != '\r' && text_[pos_] != '\n') ++pos_;
      if (pos_ < n && text_[pos_] == '\r') ++pos_;
      if (pos_ < n && text_[pos_] == '\n') {
        ++pos_;
        ++line_;
      }
      continue;
    }
    if (c == '\n') ++line_;
    ++pos_;
  }
}

// False when there is no header: no '[' left, or no ']' after it.
bool IniFile::ReadSection(IniSection** out) {
  *out = nullptr;
  SkipBlanks();
  size_t open = text_.find('[', pos_);
  if (open == std::string::npos) {
    pos_ = text_.size();
    return false;
  }
  for (size_t i = pos_; i < open; ++i)
    if (text_[i] == '\n') ++line_;
  size_t close = text_.find(']', open + 1);
  if (close == std::string::npos) {
    pos_ = text_.size();
    return false;
  }
  auto* s = new IniSection;
  s->name = text_.substr(open + 1, close - open - 1);
  for (char c : s->name)
    if (c == '\n') ++line_;
  pos_ = close + 1;
  *out = s;
  return true;
}

// Null when there is no key here: the end, a '[', or a key dropped for want of a value
// on its line (the position has then moved past it).
IniKey* IniFile::ReadKey() {
  const size_t n = text_.size();
  SkipBlanks();
  if (pos_ >= n || text_[pos_] == '[') return nullptr;
  size_t eq = text_.find('=', pos_);
  if (eq == std::string::npos) {
    pos_ = n;
    return nullptr;
  }
  size_t nameEnd = eq;
  while (nameEnd > pos_ && IsBlank(text_[nameEnd - 1])) --nameEnd;
  std::string name = text_.substr(pos_, nameEnd - pos_);
  for (size_t i = pos_; i < eq; ++i)
    if (text_[i] == '\n') ++line_;
  pos_ = eq + 1;
  int lineBefore = line_;
  SkipBlanks();
  if (line_ != lineBefore) return nullptr;
  auto* k = new IniKey;
  k->name = std::move(name);
  if (pos_ < n && (text_[pos_] == '"' || text_[pos_] == '\'')) {
    char quote = text_[pos_++];
    size_t start = pos_;
    while (pos_ < n && text_[pos_] != quote && text_[pos_] != '\r' && text_[pos_] != '\n') ++pos_;
    k->value = text_.substr(start, pos_ - start);
    if (pos_ < n && text_[pos_] == quote) {
      while (pos_ < n && text_[pos_] != '\r' && text_[pos_] != '\n') ++pos_;
    }
  } else {
    size_t start = pos_;
    while (pos_ < n && text_[pos_] != '\r' && text_[pos_] != '\n' && text_[pos_] != '#' && text_[pos_] != ';') ++pos_;
    size_t end = pos_;
    while (end > start && (text_[end - 1] == ' ' || text_[end - 1] == '\t')) --end;
    k->value = text_.substr(start, end - start);
  }
  return k;
}

bool IniFile::Parse() {
  if (!hasText_) {
    std::vector<uint8_t> bytes;
    if (!hasName_ || !LoadSave_ReadFileAnywhere(name_.c_str(), bytes)) return false;
    text_.assign(bytes.begin(), bytes.end());
    hasText_ = true;
  }
  pos_ = 0;
  line_ = 0;
  if (text_.size() >= 3 && text_.compare(0, 3, "\xEF\xBB\xBF") == 0) pos_ = 3;
  IniSection* current = nullptr;
  if (ReadSection(&current)) {
    sections_ = current;
    while (pos_ < text_.size()) {
      if (IniKey* k = ReadKey()) {
        k->next = current->keys;
        current->keys = k;
        continue;
      }
      if (pos_ < text_.size() && text_[pos_] == '[') {
        IniSection* s = nullptr;
        if (!ReadSection(&s)) break;
        s->next = sections_;
        sections_ = s;
        current = s;
      }
    }
  }
  text_.clear();
  text_.shrink_to_fit();
  hasText_ = false;
  return true;
}

IniSection* IniFile::FindSection(const char* section) const {
  if (!section) return nullptr;
  for (IniSection* s = sections_; s; s = s->next)
    if (Equals(s->name, section)) return s;
  return nullptr;
}

IniKey* IniFile::FindKey(const char* section, const char* key) const {
  IniSection* s = FindSection(section);
  if (!s || !key) return nullptr;
  for (IniKey* k = s->keys; k; k = k->next)
    if (Equals(k->name, key)) return k;
  return nullptr;
}

const char* IniFile::ReadString(const char* section, const char* key, const char* def) const {
  IniKey* k = FindKey(section, key);
  return k ? k->value.c_str() : def;
}

int IniFile::ReadInt(const char* section, const char* key, int def) const {
  IniKey* k = FindKey(section, key);
  return k ? static_cast<int>(strtol(k->value.c_str(), nullptr, 10)) : def;
}

bool IniFile::WriteString(const char* section, const char* key, const char* value) {
  // The one command: flush the file now. Nothing is ever stored in this section.
  if (section && strcmp(section, "SYSTEM_COMMAND") == 0) {
    dirty_ = true;
    if (key && value && strcmp(key, "INI_FILE_FLUSH") == 0 && strcmp(value, "NOW") == 0) Write();
    return true;
  }
  if (!section || !key) return false;
  if (!value) value = "";
  // Names are written bare: a line break would start new lines of the file on reload, ']'
  // would end a section header early and '=' would split a key.
  if (strpbrk(section, "\r\n]") || strpbrk(key, "\r\n=")) return false;
  if (strpbrk(value, "\r\n\"")) return false;
  dirty_ = true;
  IniKey* k = FindKey(section, key);
  if (!k) {
    IniSection* s = FindSection(section);
    if (!s) {
      s = new IniSection;
      s->name = section;
      s->next = sections_;
      sections_ = s;
    }
    k = new IniKey;
    k->name = key;
    k->next = s->keys;
    s->keys = k;
  }
  k->value = value;
  return true;
}

bool IniFile::DeleteKey(const char* section, const char* key) {
  IniSection* s = FindSection(section);
  if (!s || !key) return false;
  for (IniKey** link = &s->keys; *link; link = &(*link)->next) {
    if (Equals((*link)->name, key)) {
      IniKey* dead = *link;
      *link = dead->next;
      delete dead;
      dirty_ = true;
      return true;
    }
  }
  return false;
}

bool IniFile::DeleteSection(const char* section) {
  if (!section) return false;
  for (IniSection** link = &sections_; *link; link = &(*link)->next) {
    if (Equals((*link)->name, section)) {
      IniSection* dead = *link;
      *link = dead->next;
      for (IniKey* k = dead->keys; k;) {
        IniKey* nk = k->next;
        delete k;
        k = nk;
      }
      delete dead;
      dirty_ = true;
      return true;
    }
  }
  return false;
}

std::string IniFile::Write() {
  size_t total = 0;
  for (IniSection* s = sections_; s; s = s->next) {
    total += s->name.size() + 4;
    for (IniKey* k = s->keys; k; k = k->next) total += k->name.size() + k->value.size() + 5;
  }
  std::string out;
  out.reserve(total);
  for (IniSection* s = sections_; s; s = s->next) {
    out += '[';
    out += s->name;
    out += "]\r\n";
    for (IniKey* k = s->keys; k; k = k->next) {
      out += k->name;
      out += "=\"";
      out += k->value;
      out += "\"\r\n";
    }
  }
  lastWriteFailed_ = false;
  if (dirty_ && hasName_) {
    // The file layer resolves the name into the save area and makes its folders there.
    if (LoadSave_WriteFile(name_.c_str(), out.data(), static_cast<int>(out.size()))) {
      dirty_ = false;
    } else {
      lastWriteFailed_ = true;
    }
  }
  return out;
}

// ---- game code's open ini file ------------------------------------------------------------

namespace {

void CloseOpen() {
  if (!g_openIni) return;
  if (g_openIni->Dirty()) g_openIni->Write();
  delete g_openIni;
  g_openIni = nullptr;
}

}  // namespace

void Ini_Open(const char* name) {
  if (!name || !*name) return;
  CloseOpen();
  g_openIni = new IniFile(name, false);
}

void Ini_OpenFromString(const char* text) {
  CloseOpen();
  g_openIni = new IniFile();
  g_openIni->OpenFromString(text ? text : "");
}

IniFile* Ini_Current() { return g_openIni; }

std::string Ini_Close() {
  if (!g_openIni) return std::string();
  std::string text = g_openIni->Write();
  delete g_openIni;
  g_openIni = nullptr;
  return text;
}

void Ini_Discard() {
  delete g_openIni;
  g_openIni = nullptr;
}

double Ini_ReadReal(const char* section, const char* key, double def) {
  if (!g_openIni) {
    Files_ReportError("Trying to read from undefined INI file");
    return def;
  }
  IniKey* k = g_openIni->FindKey(section, key);
  return k ? strtod(k->value.c_str(), nullptr) : def;
}

void Ini_WriteReal(const char* section, const char* key, double value) {
  if (!g_openIni) {
    Files_ReportError("Trying to write to undefined INI file");
    return;
  }
  // "%f" of the largest doubles runs past 300 digits.
  char text[400];
  snprintf(text, sizeof text, "%f", value);
  g_openIni->WriteString(section, key, text);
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
