#include "core/ini_text.h"

#include <cstdlib>
#include <cstring>

namespace {

inline bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '#' || c == ';';
}

bool Equals(const std::string& s, const char* c) { return s.size() == strlen(c) && s.compare(0, s.size(), c) == 0; }

// Puts `k` first in the section and makes it the one its name finds.
void LinkKey(IniSection* s, IniKey* k) {
  k->next = s->keys;
  s->keys = k;
  // Erased first: the map's key must view the mapped key's own name.
  s->newest.erase(k->name);
  s->newest.emplace(k->name, k);
}

void FreeKeys(IniKey* k) {
  while (k) {
    IniKey* next = k->next;
    delete k;
    k = next;
  }
}

// One pass over the text; `line` counts the line breaks passed.
struct Parser {
  const std::string& text;
  size_t pos = 0;
  int line = 0;

  void SkipBlanks() {
    const size_t n = text.size();
    while (pos < n && IsBlank(text[pos])) {
      char c = text[pos];
      if (c == '#' || c == ';') {
        while (pos < n && text[pos] != '\r' && text[pos] != '\n') ++pos;
        if (pos < n && text[pos] == '\r') ++pos;
        if (pos < n && text[pos] == '\n') {
          ++pos;
          ++line;
        }
        continue;
      }
      if (c == '\n') ++line;
      ++pos;
    }
  }

  // Null when there is no header: no '[' left, or no ']' after it.
  IniSection* ReadSection() {
    SkipBlanks();
    size_t open = text.find('[', pos);
    if (open == std::string::npos) {
      pos = text.size();
      return nullptr;
    }
    for (size_t i = pos; i < open; ++i)
      if (text[i] == '\n') ++line;
    size_t close = text.find(']', open + 1);
    if (close == std::string::npos) {
      pos = text.size();
      return nullptr;
    }
    auto* s = new IniSection;
    s->name = text.substr(open + 1, close - open - 1);
    for (char c : s->name)
      if (c == '\n') ++line;
    pos = close + 1;
    return s;
  }

  // Null when there is no key here: the end, a '[', or a key dropped for want of a value
  // on its line (the position has then moved past it).
  IniKey* ReadKey() {
    const size_t n = text.size();
    SkipBlanks();
    if (pos >= n || text[pos] == '[') return nullptr;
    size_t eq = text.find('=', pos);
    if (eq == std::string::npos) {
      pos = n;
      return nullptr;
    }
    size_t nameEnd = eq;
    while (nameEnd > pos && IsBlank(text[nameEnd - 1])) --nameEnd;
    std::string name = text.substr(pos, nameEnd - pos);
    for (size_t i = pos; i < eq; ++i)
      if (text[i] == '\n') ++line;
    pos = eq + 1;
    int lineBefore = line;
    SkipBlanks();
    if (line != lineBefore) return nullptr;
    auto* k = new IniKey;
    k->name = std::move(name);
    if (pos < n && (text[pos] == '"' || text[pos] == '\'')) {
      char quote = text[pos++];
      size_t start = pos;
      while (pos < n && text[pos] != quote && text[pos] != '\r' && text[pos] != '\n') ++pos;
      k->value = text.substr(start, pos - start);
      if (pos < n && text[pos] == quote) {
        while (pos < n && text[pos] != '\r' && text[pos] != '\n') ++pos;
      }
    } else {
      size_t start = pos;
      while (pos < n && text[pos] != '\r' && text[pos] != '\n' && text[pos] != '#' && text[pos] != ';') ++pos;
      size_t end = pos;
      while (end > start && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
      k->value = text.substr(start, end - start);
    }
    return k;
  }
};

}  // namespace

IniText::~IniText() { Clear(); }

void IniText::Clear() {
  for (IniSection* s = sections_; s;) {
    FreeKeys(s->keys);
    IniSection* next = s->next;
    delete s;
    s = next;
  }
  sections_ = nullptr;
  newestSection_.clear();
}

void IniText::LinkSection(IniSection* s) {
  s->next = sections_;
  sections_ = s;
  newestSection_.erase(s->name);
  newestSection_.emplace(s->name, s);
}

void IniText::Parse(const char* text, size_t length) {
  Clear();
  const std::string copy(text ? text : "", text ? length : 0);
  Parser p{copy};
  if (copy.size() >= 3 && copy.compare(0, 3, "\xEF\xBB\xBF") == 0) p.pos = 3;
  IniSection* current = p.ReadSection();
  if (!current) return;
  LinkSection(current);
  while (p.pos < copy.size()) {
    if (IniKey* k = p.ReadKey()) {
      LinkKey(current, k);
      continue;
    }
    if (p.pos < copy.size() && copy[p.pos] == '[') {
      IniSection* s = p.ReadSection();
      if (!s) break;
      LinkSection(s);
      current = s;
    }
  }
}

IniSection* IniText::FindSection(const char* section) const {
  if (!section) return nullptr;
  auto it = newestSection_.find(section);
  return it == newestSection_.end() ? nullptr : it->second;
}

IniKey* IniText::FindKey(const char* section, const char* key) const {
  IniSection* s = FindSection(section);
  if (!s || !key) return nullptr;
  auto it = s->newest.find(key);
  return it == s->newest.end() ? nullptr : it->second;
}

const char* IniText::ReadString(const char* section, const char* key, const char* def) const {
  IniKey* k = FindKey(section, key);
  return k ? k->value.c_str() : def;
}

int IniText::ReadInt(const char* section, const char* key, int def) const {
  IniKey* k = FindKey(section, key);
  return k ? static_cast<int>(strtol(k->value.c_str(), nullptr, 10)) : def;
}

bool IniText::WriteString(const char* section, const char* key, const char* value) {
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
      LinkSection(s);
    }
    k = new IniKey;
    k->name = key;
    LinkKey(s, k);
  }
  k->value = value;
  return true;
}

bool IniText::DeleteKey(const char* section, const char* key) {
  IniSection* s = FindSection(section);
  if (!s || !key) return false;
  IniKey* dead = FindKey(section, key);
  if (!dead) return false;
  IniKey** link = &s->keys;
  while (*link != dead) link = &(*link)->next;
  *link = dead->next;
  // An older key of the same name, read from the file, is the one found from now on.
  // The map's key views the dead key's name, so the entry goes before the older key's.
  s->newest.erase(dead->name);
  IniKey* older = dead->next;
  while (older && !Equals(older->name, key)) older = older->next;
  if (older) s->newest.emplace(older->name, older);
  delete dead;
  dirty_ = true;
  return true;
}

bool IniText::DeleteSection(const char* section) {
  IniSection* dead = FindSection(section);
  if (!dead) return false;
  IniSection** link = &sections_;
  while (*link != dead) link = &(*link)->next;
  *link = dead->next;
  newestSection_.erase(dead->name);
  IniSection* older = dead->next;
  while (older && !Equals(older->name, section)) older = older->next;
  if (older) newestSection_.emplace(older->name, older);
  FreeKeys(dead->keys);
  delete dead;
  dirty_ = true;
  return true;
}

std::string IniText::Text() const {
  // The lists go out as they stand, newest first: a file read and written back comes out
  // with its sections, and the keys in each, in reverse order, what was added since
  // reading first.
  size_t total = 0;
  for (const IniSection* s = sections_; s; s = s->next) {
    total += s->name.size() + 4;
    for (const IniKey* k = s->keys; k; k = k->next) total += k->name.size() + k->value.size() + 5;
  }
  std::string out;
  out.reserve(total);
  for (const IniSection* s = sections_; s; s = s->next) {
    out += '[';
    out += s->name;
    out += "]\r\n";
    for (const IniKey* k = s->keys; k; k = k->next) {
      out += k->name;
      out += "=\"";
      out += k->value;
      out += "\"\r\n";
    }
  }
  return out;
}
