#include "files/highscore.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "files/loadsave.h"

namespace {

constexpr const char* kFileName = "hiscore.dat";
constexpr uint32_t kMaxName = 256;
// Header, then per entry its length word, the longest padded name and the score.
constexpr size_t kMaxFileSize = 8 + kHighScoreEntries * (4 + kMaxName + 4);

struct Entry {
  std::string name;
  bool hasName = false;
  int32_t score = 0;
};

Entry g_entries[kHighScoreEntries];
bool g_changed = false;
int g_lastPosition = -1;
std::string g_emptyName = "<nobody>";

uint32_t ReadU32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

size_t Padded(size_t n) { return (n + 3) & ~size_t(3); }

// The whole file into `table`; false at the first field that is not there or not sound.
bool Parse(const std::vector<uint8_t>& bytes, Entry (&table)[kHighScoreEntries]) {
  if (bytes.size() < 8 || bytes.size() > kMaxFileSize || std::memcmp(bytes.data(), "HISC", 4) != 0) return false;
  if (ReadU32(bytes.data() + 4) != bytes.size()) return false;
  size_t at = 8;
  for (Entry& e : table) {
    if (bytes.size() - at < 4) return false;
    const uint32_t n = ReadU32(bytes.data() + at);
    at += 4;
    if (n > kMaxName || bytes.size() - at < Padded(n) + 4) return false;
    e.hasName = n > 0;
    e.name.assign(reinterpret_cast<const char*>(bytes.data() + at), n);
    at += Padded(n);
    e.score = int32_t(ReadU32(bytes.data() + at));
    at += 4;
  }
  return at == bytes.size();
}

}  // namespace

void HighScore_Clear() {
  for (Entry& e : g_entries) e = Entry{g_emptyName, true, 0};
}

void HighScore_Add(const char* name, int32_t score) {
  int i = 0;
  while (i < kHighScoreEntries && g_entries[i].score >= score) ++i;
  if (i == kHighScoreEntries) return;
  for (int k = kHighScoreEntries - 1; k > i; --k) g_entries[k] = std::move(g_entries[k - 1]);
  g_entries[i] = Entry{name ? name : "", true, score};
  g_lastPosition = i;
  g_changed = true;
}

const char* HighScore_Name(int position) {
  if (position < 1 || position > kHighScoreEntries) return "";
  const Entry& e = g_entries[position - 1];
  return e.hasName ? e.name.c_str() : "";
}

int32_t HighScore_Value(int position) {
  if (position < 1 || position > kHighScoreEntries) return 0;
  return g_entries[position - 1].score;
}

int HighScore_LastPosition() { return g_lastPosition; }
bool HighScore_Changed() { return g_changed; }

void HighScore_SetEmptyName(const char* name) { g_emptyName = name ? name : ""; }
const std::string& HighScore_EmptyName() { return g_emptyName; }

bool HighScore_Read(const char* name) {
  g_changed = false;
  std::vector<uint8_t> bytes;
  if (!LoadSave_ReadSaveFile(name, bytes)) return false;
  Entry table[kHighScoreEntries];
  if (!Parse(bytes, table)) return false;
  for (int i = 0; i < kHighScoreEntries; ++i) g_entries[i] = std::move(table[i]);
  return true;
}

bool HighScore_Write(const char* name) {
  std::vector<uint8_t> out = {'H', 'I', 'S', 'C', 0, 0, 0, 0};
  for (const Entry& e : g_entries) {
    const size_t n = e.hasName ? std::min<size_t>(e.name.size(), kMaxName) : 0;
    PutU32(out, uint32_t(n));
    out.insert(out.end(), e.name.begin(), e.name.begin() + n);
    out.resize(out.size() + (Padded(n) - n), 0xF0);
    PutU32(out, uint32_t(e.score));
  }
  const uint32_t size = uint32_t(out.size());
  for (int i = 0; i < 4; ++i) out[4 + i] = uint8_t(size >> (8 * i));
  if (!LoadSave_WriteFile(name, out.data(), int(out.size()))) return false;
  g_changed = false;
  return true;
}

bool HighScore_Load() { return HighScore_Read(kFileName); }

void HighScore_SaveIfChanged() {
  if (g_changed) HighScore_Write(kFileName);
}
