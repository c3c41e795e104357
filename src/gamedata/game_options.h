// Game options (the OPTN chunk) and the game-global values with their defaults: score,
// lives, health, the captions and the run switches the builtin variables read and write.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "gamedata/chunk_reader.h"

struct RefString;

struct OptionConstant {
  std::string name;
  std::string value;
};

struct GameOptions {
  bool audioSystem = false;       // the audio system instead of the legacy sound layer
  bool showCursor = true;
  uint32_t windowColour = 0xffffff;
  bool changeDisplayMode = false;
  int32_t colourDepthCode = 0;    // 1: 16 bits, 2: 32 bits
  int32_t resolutionCode = 0;     // 1: 320x240 .. 6: 1600x1200
  int32_t frequencyCode = 0;      // 1: 60 Hz .. 5: 120 Hz
  bool fullscreenToggleKey = true;
  bool freezeWhenInactive = false;
  bool errorsAbort = false;
  bool collisionTree = false;
  bool boxRounding = false;
  bool pathMapping = false;
  std::vector<OptionConstant> constants;  // registered as constants by the constant table
  int32_t versionMajor = 0, versionMinor = 0;
  uint32_t drawColour = 0;        // applied at game start in version-2 games
  // Values that are kept and drive nothing here.
  bool fullscreen = false;
  uint64_t flags = 0;             // the whole option flags word as read
  int32_t stored16 = 100;
  int32_t stored36 = 0, stored40 = 0;
  uint32_t storedFileOffset = 0;
  bool stored56 = true;
};
extern GameOptions g_GameOptions;

// The option defaults; turns the error dialog back on (start of the second chunk pass).
void Options_Reset();
// Reads an OPTN body; false when the new layout's version is not 2 (nothing read).
bool Options_Load(const DataImage& image, const Chunk& chunk);
bool Options_LoadChunk(const DataImage& image, const Chunk& chunk);

struct GameGlobals {
  double score = 0;
  double lives = -1;
  double health = 100;
  bool showScore = true;
  bool showLives = false;
  bool showHealth = false;
  RefString* captionScore = nullptr;
  RefString* captionLives = nullptr;
  RefString* captionHealth = nullptr;
  int32_t cursorSprite = -1;
  int32_t transitionKind = 0;
  int32_t viewCurrent = 0;
  int32_t gameId = 0;
};
extern GameGlobals g_GameGlobals;

void GameGlobals_Defaults();
void GameGlobals_Free();

// Start-up: a display-mode change the options ask for is noted on the debug console (the
// desktop's mode belongs to the user). Shutdown: the captions are released.
void Options_ApplyDisplayMode();
void Options_FreeCaptions();
