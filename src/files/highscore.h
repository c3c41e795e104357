// The runner's table of the ten best scores with their players' names, kept in
// "hiscore.dat" in the save area. Positions are 1 to 10, best first.
#pragma once
#include <cstdint>
#include <string>

constexpr int kHighScoreEntries = 10;

// Every entry becomes {the empty-entry name, 0}; the changed flag is left as it is.
void HighScore_Clear();
// Inserts before the first entry with a lower score (equal scores keep the older entry
// above); a score not above the tenth changes nothing. Marks the table changed.
void HighScore_Add(const char* name, int32_t score);
// "" and 0 for a position outside 1 to 10 or an entry without a name.
const char* HighScore_Name(int position);
int32_t HighScore_Value(int position);
int HighScore_LastPosition();  // 0-based position of the last insertion; -1 before one
bool HighScore_Changed();

// The name an empty entry gets ("<nobody>" at start).
void HighScore_SetEmptyName(const char* name);
const std::string& HighScore_EmptyName();

// Reads save-area `name` into the table. A file that is missing, cut short, longer than
// any table could be, or malformed anywhere leaves the table as it was: nothing of it is
// taken. The changed flag is cleared either way. True when the table was taken.
bool HighScore_Read(const char* name);
// Writes the table to save-area `name` atomically; clears the changed flag on success.
bool HighScore_Write(const char* name);
bool HighScore_Load();           // "hiscore.dat"
void HighScore_SaveIfChanged();  // "hiscore.dat", at shutdown
