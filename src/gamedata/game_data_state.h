// The loaded game data file's record: the image, its header and the values read from it,
// "options.ini" and the debug-symbol file beside it. Only the loader (game_data.cpp)
// writes it, once per load; the code, script and chunk readers of this folder read the
// fields they need, everyone else goes through the accessors of gamedata/game_data.h.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "gamedata/chunk_reader.h"
#include "platform/os.h"

// What start-up knows from the command line that changes how the file is read.
struct GameLoadOptions {
  bool inAWindow = false;          // "-inawindow": a fullscreen header starts windowed
  bool steam = false;              // "-steam"
  bool gameChange = false;         // a run started by a game change
  bool sleepMarginGiven = false;   // "-sleepmargin": options.ini's margin is not read
  bool vertexBufferGiven = false;  // "-multivb" / "-novb"
  bool manualVsync = false;        // "-manualvsync"
  // Registers every builtin family; the first pass calls it when it meets the header.
  void (*registerBuiltins)() = nullptr;
};

// The header chunk (GEN7 / GEN8 / GENL).
struct GameHeader {
  uint32_t tag = 0;
  uint8_t quiet = 0;
  uint8_t version = 0;             // the format version byte
  std::string config;
  uint32_t lastInstanceId = 0;
  uint32_t lastTileId = 0;
  uint32_t gameId = 0;
  uint8_t guid[16] = {};
  std::string name;
  uint32_t major = 0;
  int32_t windowWidth = 0;
  int32_t windowHeight = 0;
  uint32_t infoFlags = 0;
  std::string displayName;
  uint64_t value64 = 0;
  uint64_t featureFlags = ~0ull;
  uint32_t steamAppId = 0;
  uint32_t debuggerPort = 0;
  std::vector<int32_t> roomOrder;
  bool hasGameSpeed = false;
  float gameSpeed = 0.0f;
};

// Information flags of the header.
enum : uint32_t {
  kInfo_Fullscreen = 0x1,
  kInfo_VSync = 0x2,
  kInfo_Interpolate = 0x8,
  kInfo_KeepAspect = 0x10,
  kInfo_ShowCursor = 0x20,
  kInfo_Sizeable = 0x40,
  kInfo_Steam = 0x1000,
  kInfo_RoamingSave = 0x2000,
  kInfo_Borderless = 0x4000,
  kInfo_GarbageCollector = 0x8000,
  kInfo_Splash = 0x10000,
};

// "options.ini" beside the game file: the keys that mean something here. A field not
// given by the file (or masked by the command line) keeps its "has" flag false.
struct GameOptionsIni {
  bool found = false;
  int orientLandscape = 0, orientLandscapeFlipped = 0, orientPortrait = 0,
      orientPortraitFlipped = 0;
  bool hasDebug = false;
  int debug = 0;                   // non-zero: as "-debug"
  bool hasTrace = false;
  int trace = 0;
  bool hasVertexBufferMethod = false;
  int vertexBufferMethod = 0;      // stored, has no effect
  bool hasAlternateSyncMethod = false;
  int alternateSyncMethod = 0;     // stored, has no effect
  bool hasSleepMargin = false;
  int sleepMargin = 0;             // milliseconds, never negative
};


// Tables of the debug-symbol file, for the bytecode debugger (empty when absent).
struct GameDebugTables {
  Chunk dbgi, scpt, inst;
  uint32_t instCount = 0;
};

// The loader's state: one per process, replaced by each load (GameData_Free resets it,
// keeping homePath).
struct GameDataState {
  std::vector<uint8_t> bytes;      // the file image; never moved while loaded
  DataImage image;                 // a view of `bytes`: what every reader takes offsets into
  // The file again, mapped read-only, while it held the same bytes as `bytes` was read
  // with (closed otherwise): readers of big blocks read only at times, the texture pages,
  // take them from here and let the image's copy go.
  os::MappedFile file;
  bool loaded = false;             // a file passed the first pass and is in memory
  std::string path;                // the game file (as given, or the embedded image's name)
  std::string homePath;            // the first game file of the process (kept across loads)
  std::string workingDir;          // the game file's folder, with its trailing "/"
  GameLoadOptions options;         // what start-up passed to this load
  GameHeader header;               // the header chunk, read by the first pass (and again by the second)
  bool version2 = false;           // header major version > 1
  bool newLayout = false;          // format version > 14 (code, variable and function tables)
  bool garbageCollector = false;   // header information flag 0x8000
  bool steam = false;              // the Steam flag, or a run started by a game change
  int headerMarker = 0;            // 800 for "GEN8", 700 for "GEN7"/"GENL"
  uint32_t stringCount = 0;        // entries of the string table (STRG)
  uint32_t stringTable = 0;        // file offset of the first string reference
  Chunk texturePages;              // the TPAG body; size 0 when the file has none
  std::vector<int32_t> gameStart;  // GLOB: code indices run once at game start
  std::vector<int32_t> gameEnd;    // TWEN: code indices run at game end
  GameOptionsIni ini;              // "options.ini" beside the file
  std::vector<uint8_t> debugBytes; // the debug-symbol file's image ("<file>.vxdebug"), or empty
  DataImage debugImage;            // a view of `debugBytes`
  GameDebugTables debug;           // its tables, for the bytecode debugger
  std::string error;               // why the last load or second pass failed ("" when none)
};
extern GameDataState g_GameData;
