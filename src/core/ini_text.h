// Ini text in memory: the parser that turns ini text into sections and keys, the lookups,
// the edits and the text they write back. The file layer's IniFile adds a name, reading
// and storing; the data-file reader reads "options.ini" with it.
//
// Parsing keeps everything and merges nothing; the lists hold the text newest first (so the
// last of two entries of one name is the one found), and the text written back is the
// lists in their order: a file read and written back comes out reversed, with the sections
// and keys added since reading first. Lookups compare bytes.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

// The largest ini file read (the game's and the runner's options.ini alike): far more than
// any game keeps in one, and a file past it (a huge or sparse one) is refused before it is
// read.
constexpr size_t kIniMaxBytes = size_t(16) << 20;

struct IniKey {
  IniKey* next = nullptr;
  std::string name;
  std::string value;  // without its quotes
};

struct IniSection {
  IniSection* next = nullptr;
  IniKey* keys = nullptr;  // newest first
  std::string name;
  // The newest key of each name, so a lookup costs the same in a section of 30,000 keys as
  // in one of three. The views point into the keys' own names, which never change.
  std::unordered_map<std::string_view, IniKey*> newest;
};

class IniText {
public:
  IniText() = default;
  ~IniText();
  IniText(const IniText&) = delete;
  IniText& operator=(const IniText&) = delete;

  // Replaces the contents with the sections and keys of `length` bytes of `text` (a UTF-8
  // byte-order mark is skipped; keys before the first section header are dropped).
  void Parse(const char* text, size_t length);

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
  // The contents as text, newest first (the last section read, or the last added, comes
  // first, and likewise the keys within each): CR LF lines, every value in double quotes.
  std::string Text() const;

  bool Dirty() const { return dirty_; }  // changed since parsed or last stored
  IniSection* Sections() const { return sections_; }

protected:
  void SetDirty(bool dirty) { dirty_ = dirty; }

private:
  void Clear();
  // Puts `s` first in the list and makes it the one its name finds.
  void LinkSection(IniSection* s);

  IniSection* sections_ = nullptr;
  std::unordered_map<std::string_view, IniSection*> newestSection_;
  bool dirty_ = false;
};
