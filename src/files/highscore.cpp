/*
 * Keeps a fixed-size score table in memory, best first, and stores it as a small binary file.
 * Adding a score marks the table changed, and a successful write clears the mark, so
 * HighScore_SaveIfChanged touches the disk only when needed. Reading checks the whole file before
 * the live table is replaced.
 */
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

// The high-score table's state, main thread only: one instance.
struct HighScoreState {
  Entry entries[kHighScoreEntries];  // best first
  bool changed = false;              // the table changed since it was last saved
  int lastPosition = -1;             // where the last score that made the table went, 0-based; -1: none
  std::string emptyName = "<nobody>";  // what an entry without a name shows
};
HighScoreState g_highScores;

uint32_t ReadU32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// Rounds up to a multiple of 4: 5 gives 8, and 8 stays 8.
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
    // The length limit is tested first, so Padded cannot wrap; the extra 4 covers the score that
    // follows the name.
    if (n > kMaxName || bytes.size() - at < Padded(n) + 4) return false;
    e.hasName = n > 0;
    e.name.assign(reinterpret_cast<const char*>(bytes.data() + at), n);
    at += Padded(n);
    e.score = int32_t(ReadU32(bytes.data() + at));
    at += 4;
  }
  // Bytes left over after the last entry also make the file invalid.
  return at == bytes.size();
}

}  // namespace

void HighScore_Clear() {
  // Copies the current empty name, so a later HighScore_SetEmptyName does not rename these
  // entries.
  for (Entry& e : g_highScores.entries) e = Entry{g_highScores.emptyName, true, 0};
}

// A tie goes below the scores already there: adding 80 to 100, 80, 50 puts it at index 2. A score
// that does not make the table leaves the last position and the changed mark alone.
void HighScore_Add(const char* name, int32_t score) {
  int i = 0;
  while (i < kHighScoreEntries && g_highScores.entries[i].score >= score) ++i;
  if (i == kHighScoreEntries) return;
  // Runs from the bottom up so each entry is moved down before its slot is overwritten.
  for (int k = kHighScoreEntries - 1; k > i; --k) g_highScores.entries[k] = std::move(g_highScores.entries[k - 1]);
  g_highScores.entries[i] = Entry{name ? name : "", true, score};
  g_highScores.lastPosition = i;
  g_highScores.changed = true;
}

// Positions count from 1 here, unlike the stored last position. The pointer goes stale once the
// table changes.
const char* HighScore_Name(int position) {
  if (position < 1 || position > kHighScoreEntries) return "";
  const Entry& e = g_highScores.entries[position - 1];
  return e.hasName ? e.name.c_str() : "";
}

int32_t HighScore_Value(int position) {
  if (position < 1 || position > kHighScoreEntries) return 0;
  return g_highScores.entries[position - 1].score;
}

int HighScore_LastPosition() { return g_highScores.lastPosition; }
bool HighScore_Changed() { return g_highScores.changed; }

void HighScore_SetEmptyName(const char* name) { g_highScores.emptyName = name ? name : ""; }
const std::string& HighScore_EmptyName() { return g_highScores.emptyName; }

bool HighScore_Read(const char* name) {
  g_highScores.changed = false;
  std::vector<uint8_t> bytes;
  if (!LoadSave_ReadSaveFile(name, bytes)) return false;
  // Parsed into a local table so a bad file leaves the live scores as they were.
  Entry table[kHighScoreEntries];
  if (!Parse(bytes, table)) return false;
  for (int i = 0; i < kHighScoreEntries; ++i) g_highScores.entries[i] = std::move(table[i]);
  return true;
}

bool HighScore_Write(const char* name) {
  // The four zeros hold the place of the total size, filled in once all entries are written.
  std::vector<uint8_t> out = {'H', 'I', 'S', 'C', 0, 0, 0, 0};
  for (const Entry& e : g_highScores.entries) {
    // Longer names are cut to the limit Parse accepts.
    const size_t n = e.hasName ? std::min<size_t>(e.name.size(), kMaxName) : 0;
    PutU32(out, uint32_t(n));
    out.insert(out.end(), e.name.begin(), e.name.begin() + n);
    out.resize(out.size() + (Padded(n) - n), 0xF0);
    PutU32(out, uint32_t(e.score));
  }
  const uint32_t size = uint32_t(out.size());
  for (int i = 0; i < 4; ++i) out[4 + i] = uint8_t(size >> (8 * i));
  // A failed write keeps the changed mark, so a later save tries again.
  if (!LoadSave_WriteFile(name, out.data(), int(out.size()))) return false;
  g_highScores.changed = false;
  return true;
}

bool HighScore_Load() { return HighScore_Read(kFileName); }

void HighScore_SaveIfChanged() {
  if (g_highScores.changed) HighScore_Write(kFileName);
}
