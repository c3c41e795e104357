// The game data file: container, header, the two chunk passes, "options.ini" and the
// debug-symbol file beside it.
#include "gamedata/game_data.h"

#include <algorithm>
#include <cstring>

#include "core/builtins.h"
#include "core/collector.h"
#include "core/console.h"
#include "core/ini_text.h"
#include "core/instance.h"
#include "core/loaded_game.h"
#include "core/script_objects.h"
#include "core/variables.h"
#include "platform/os.h"
#include "gamedata/code.h"
#include "gamedata/code_chunks.h"
#include "gamedata/code_table.h"
#include "gamedata/game_data_internal.h"
#include "gamedata/script.h"

namespace {

GameDataState& S() { return g_GameData; }

constexpr uint32_t kGEN7 = ChunkTag("GEN7");
constexpr uint32_t kGEN8 = ChunkTag("GEN8");
constexpr uint32_t kGENL = ChunkTag("GENL");

bool Fail(std::string* error, const std::string& text) {
  S().error = text;
  if (error) *error = text;
  return false;
}

// The container's own check: "FORM", then a size that must be the file's length - 8.
// A mismatch means the file is cut short or padded: nothing in it can be trusted.
bool CheckContainer(const DataImage& image, const std::string& what) {
  uint32_t formSize = 0;
  if (image.size < 8 || std::memcmp(image.data, "FORM", 4) != 0) {
    OutputConsole->Output("%s is not a game data file\n", what.c_str());
    return false;
  }
  image.U32(4, &formSize);
  if (formSize != image.size - 8) {
    OutputConsole->Output("%s is damaged: FORM size %u does not match the file length %u\n",
                          what.c_str(), formSize, image.size);
    return false;
  }
  return true;
}

// Walks the chunks of a checked container, calling `visit` for each; a chunk whose body
// runs past the end stops the walk with failure.
template <class Visit>
bool WalkChunks(const DataImage& image, const std::string& what, Visit visit) {
  uint32_t at = 8;
  while (at < image.size) {
    Chunk c;
    if (!image.U32(at, &c.tag) || !image.U32(at + 4, &c.size) || !image.Has(at + 8, c.size)) {
      OutputConsole->Output("%s is damaged: the chunk at %u runs past the end of the file\n",
                            what.c_str(), at);
      return false;
    }
    c.offset = at + 8;
    if (!visit(c)) return false;
    at = c.offset + c.size;
  }
  return true;
}

// Word w of the header body, when the body has it.
bool HeaderWord(const DataImage& image, const Chunk& c, uint32_t w, uint32_t* out) {
  return c.U32(image, 4 * w, out);
}

bool HeaderString(const DataImage& image, const Chunk& c, uint32_t w, std::string* out) {
  uint32_t ref = 0;
  const char* text = nullptr;
  if (!HeaderWord(image, c, w, &ref) || !image.String(ref, &text)) return false;
  *out = text ? text : "";
  return true;
}

// Reads every header field the format version carries. Both passes use it: the first for
// the start-up values, the second (ReadHeader) for ids, window and room order again.
bool ReadHeaderFields(const DataImage& image, const Chunk& c, GameHeader* h, bool inAWindow) {
  uint32_t w0 = 0;
  if (!HeaderWord(image, c, 0, &w0)) return Chunk_Damaged(c, "header too short");
  h->tag = c.tag;
  h->quiet = static_cast<uint8_t>(w0);
  h->version = static_cast<uint8_t>(w0 >> 8);
  const unsigned v = h->version;
  uint32_t w = 0;
  if (!HeaderString(image, c, 2, &h->config) || !HeaderWord(image, c, 3, &h->lastInstanceId) ||
      !HeaderWord(image, c, 4, &h->lastTileId) || !HeaderWord(image, c, 5, &h->gameId) ||
      !c.U32(image, 4 * 9, &w) || !HeaderString(image, c, 10, &h->name) ||
      !HeaderWord(image, c, 11, &h->major))
    return Chunk_Damaged(c, "header too short");
  std::memcpy(h->guid, image.data + c.offset + 24, 16);
  if (v > 7) {
    uint32_t width = 0, height = 0;
    if (!HeaderWord(image, c, 15, &width) || !HeaderWord(image, c, 16, &height) ||
        !HeaderWord(image, c, 17, &h->infoFlags))
      return Chunk_Damaged(c, "header too short for its window fields");
    h->windowWidth = static_cast<int32_t>(width);
    h->windowHeight = static_cast<int32_t>(height);
    if (inAWindow) h->infoFlags &= ~kInfo_Fullscreen;
  }
  if (v > 9 && !HeaderString(image, c, 25, &h->displayName))
    return Chunk_Damaged(c, "bad display name");
  uint32_t lo = 0, hi = 0;
  if (v > 10) {
    if (!HeaderWord(image, c, 26, &lo) || !HeaderWord(image, c, 27, &hi))
      return Chunk_Damaged(c, "header too short");
    h->value64 = uint64_t{hi} << 32 | lo;
  }
  h->featureFlags = ~0ull;
  if (v > 11) {
    if (!HeaderWord(image, c, 28, &lo) || !HeaderWord(image, c, 29, &hi))
      return Chunk_Damaged(c, "header too short");
    h->featureFlags = uint64_t{hi} << 32 | lo;
  }
  if (v > 12 && !HeaderWord(image, c, 30, &h->steamAppId)) return Chunk_Damaged(c, "header too short");
  if (v > 13 && !HeaderWord(image, c, 31, &h->debuggerPort)) return Chunk_Damaged(c, "header too short");

  // The room order moved as the header grew.
  const uint32_t roomAt = v <= 7 ? 9 : v <= 9 ? 25 : v == 10 ? 26 : v == 11 ? 28 : v == 12 ? 30
                        : v == 13 ? 31 : 32;
  uint32_t count = 0;
  if (!HeaderWord(image, c, roomAt, &count)) return Chunk_Damaged(c, "no room order");
  if (count > (c.size - 4 * roomAt - 4) / 4) return Chunk_Damaged(c, "room order runs past the chunk");
  h->roomOrder.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t room = 0;
    HeaderWord(image, c, roomAt + 1 + i, &room);
    h->roomOrder[i] = static_cast<int32_t>(room);
  }
  h->hasGameSpeed = false;
  if (v > 13 && h->major > 1) {
    float speed;
    if (!image.Has(c.offset, c.size) || !c.U32(image, 4 * (roomAt + 1 + count + 10), &lo))
      return Chunk_Damaged(c, "no game speed");
    std::memcpy(&speed, &lo, 4);
    h->gameSpeed = speed;
    h->hasGameSpeed = true;
  }
  return true;
}

// ---- first pass ---------------------------------------------------------------------------

bool FirstPassHeader(const DataImage& image, const Chunk& c) {
  GameDataState& s = S();
  QuietConsole->Output("Get Header Information\n");
  if (!ReadHeaderFields(image, c, &s.header, s.options.inAWindow)) return false;
  if (s.options.gameChange || (s.header.infoFlags & kInfo_Steam)) s.steam = true;
  s.garbageCollector = (s.header.infoFlags & kInfo_GarbageCollector) != 0;
  s.headerMarker = 800;
  s.newLayout = s.header.version > 14;
  Code_Variable_SetNewLayout(s.newLayout);
  QuietConsole->Output("InitTWLFunctions\n");
  s.version2 = s.header.major > 1;
  if (s.options.registerBuiltins) s.options.registerBuiltins();
  return true;
}

bool FirstPassStrings(const DataImage& image, const Chunk& c) {
  GameDataState& s = S();
  QuietConsole->Output("ID_STRG\n");
  uint32_t count = 0;
  if (!c.U32(image, 0, &count)) return Chunk_Damaged(c, "no string count");
  if (count > (c.size - 4) / 4) return Chunk_Damaged(c, "string count runs past the chunk");
  // Every reference must name a terminated text inside the file: checked once here, so
  // GameData_String can hand texts out without looking again.
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t ref = 0;
    const char* text = nullptr;
    c.U32(image, 4 + 4 * i, &ref);
    if (!image.String(ref, &text)) return Chunk_Damaged(c, "string reference outside the file");
  }
  s.stringCount = count;
  s.stringTable = c.offset + 4;
  return true;
}

bool ReadHeaderChunks() {
  GameDataState& s = S();
  if (!CheckContainer(s.image, s.path)) return false;
  return WalkChunks(s.image, s.path, [&](const Chunk& c) {
    if (c.size == 0) return true;
    switch (c.tag) {
      case kGEN7:
      case kGEN8:
      case kGENL:
        return FirstPassHeader(s.image, c);
      case ChunkTag("CODE"):
        QuietConsole->Output("Code_Load()\n");
        return Code_Load(s.image, c);
      case ChunkTag("STRG"):
        return FirstPassStrings(s.image, c);
      case ChunkTag("VARI"):
        QuietConsole->Output("VARI_Load()\n");
        return VARI_Load(s.image, c);
      default:
        return true;
    }
  });
}

// ---- second pass ---------------------------------------------------------------------------

// GLOB and TWEN: u32 count, then that many code indices.
bool ReadCodeList(const DataImage& image, const Chunk& c, std::vector<int32_t>* out) {
  uint32_t count = 0;
  if (!c.U32(image, 0, &count)) return Chunk_Damaged(c, "no count");
  if (count > (c.size - 4) / 4) return Chunk_Damaged(c, "count runs past the chunk");
  out->resize(count);
  for (uint32_t i = 0; i < count; ++i) c.I32(image, 4 + 4 * i, &(*out)[i]);
  return true;
}

bool ReadHeader(const DataImage& image, const Chunk& c) {
  GameDataState& s = S();
  if (!ReadHeaderFields(image, c, &s.header, s.options.inAWindow)) return false;
  // Garbage-collected games get the script runtime's built-in objects.
  if (s.garbageCollector) g_ScriptObjects.initBuiltins();
  // The game clock takes header.gameSpeed when start-up prepares the main loop.
  return true;
}

// The chunks this file reads itself, the ones no subsystem reads, and the subsystems'.
enum class Dispatch { Unknown, Header, Own, Nothing, Subsystem };

Dispatch DispatchOf(uint32_t tag) {
  switch (tag) {
    case kGEN7: case kGEN8: case kGENL:
      return Dispatch::Header;
    case ChunkTag("SCPT"): case ChunkTag("GLOB"): case ChunkTag("TWEN"): case ChunkTag("TPAG"):
    case ChunkTag("CODE"): case ChunkTag("FUNC"):
      return Dispatch::Own;
    case ChunkTag("STRG"): case ChunkTag("VARI"): case ChunkTag("DAFL"): case ChunkTag("HELP"):
    case ChunkTag("RASP"): case ChunkTag("PSPS"): case ChunkTag("STAT"):
      return Dispatch::Nothing;
    case ChunkTag("OPTN"): case ChunkTag("LANG"): case ChunkTag("EXTN"): case ChunkTag("SOND"):
    case ChunkTag("AGRP"): case ChunkTag("SPRT"): case ChunkTag("BGND"): case ChunkTag("PATH"):
    case ChunkTag("SHDR"): case ChunkTag("FONT"): case ChunkTag("TMLN"): case ChunkTag("OBJT"):
    case ChunkTag("ROOM"): case ChunkTag("TXTR"): case ChunkTag("AUDO"): case ChunkTag("EMBI"):
    case ChunkTag("TGIN"):
      return Dispatch::Subsystem;
    default:
      return Dispatch::Unknown;
  }
}

bool ReadOwnChunk(const DataImage& image, const Chunk& c) {
  GameDataState& s = S();
  switch (c.tag) {
    case ChunkTag("SCPT"): return Script_Load(image, c);
    case ChunkTag("GLOB"): return ReadCodeList(image, c, &s.gameStart);
    case ChunkTag("TWEN"): return ReadCodeList(image, c, &s.gameEnd);
    case ChunkTag("TPAG"): s.texturePages = c; return true;
    case ChunkTag("CODE"): return Code_Prepare(image, c);
    case ChunkTag("FUNC"): return FUNC_Load(image, c);
  }
  return true;
}

// ---- the files beside the game file ---------------------------------------------------------

// The largest game file: the container's sizes are 32-bit.
constexpr uint64_t kGameFileMaxBytes = 0xffffffffull;
// The largest debug-symbol file: line tables and source text, far less than any game's
// symbols come to, so a huge (or sparse) file beside the game is refused unread.
constexpr uint64_t kDebugSymbolsMaxBytes = uint64_t(256) << 20;

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) slash = path.find_last_of('\\');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// "<file>.vxdebug": the extension of the file's own name is replaced; a name without one
// gets the suffix (a "." in a folder name is not an extension).
std::string DebugSymbolPath(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return path + ".vxdebug";
  return path.substr(0, dot) + ".vxdebug";
}

void ReadDebugChunks() {
  GameDataState& s = S();
  s.debugImage = {s.debugBytes.data(), static_cast<uint32_t>(s.debugBytes.size())};
  uint32_t formSize = 0;
  if (!s.debugImage.U32(4, &formSize) || formSize != s.debugImage.size - 8) return;
  WalkChunks(s.debugImage, "debug symbols", [&](const Chunk& c) {
    QuietConsole->Output("Process Chunk: %s   %d\n", ChunkTag_Name(c.tag).c_str(),
                         static_cast<int>(c.size));
    if (c.tag == ChunkTag("DBGI")) s.debug.dbgi = c;
    if (c.tag == ChunkTag("SCPT")) s.debug.scpt = c;
    if (c.tag == ChunkTag("INST")) {
      s.debug.inst = c;
      c.U32(s.debugImage, 0, &s.debug.instCount);
    }
    return true;
  });
}

// What the core asks of the loaded game: names in the file resolve to
// scripts before builtins, and instances follow the file's version.
void InstallLoadedGame() {
  LoadedGame game = g_LoadedGame;
  game.version2 = [] { return GameData_Loaded() ? GameData_Version2() : true; };
  game.nativeCode = [] { return g_CodeRun.nativeCode; };
  game.scriptFind = [](const char* name) { return Script_Find(name); };
  LoadedGame_Set(game);
}

bool LoadImageCommon(const std::string& path, std::string* error) {
  GameDataState& s = S();
  InstallLoadedGame();
  s.image = {s.bytes.data(), static_cast<uint32_t>(s.bytes.size())};
  if (s.image.size >= 4 && (std::memcmp(s.image.data, "FORM", 4) == 0 ||
                            std::memcmp(s.image.data, "MROF", 4) == 0))
    DebugConsole->Output("IFF wad found\n");
  if (s.homePath.empty()) s.homePath = path;
  if (!ReadHeaderChunks()) {
    std::string keepHome = s.homePath;
    std::string err = CodeChunks_Error().empty() ? "Failed to load the game" : CodeChunks_Error();
    GameData_Free();
    S().homePath = keepHome;
    return Fail(error, err);
  }
  s.loaded = true;
  return true;
}

// Takes the image and reads "options.ini" and the debug symbols beside `path`.
void AdoptImage(std::vector<uint8_t> image, const std::string& path, const GameLoadOptions& options) {
  GameData_Free();
  GameDataState& s = S();
  s.options = options;
  s.steam = options.steam;
  s.path = path;
  s.bytes = std::move(image);
  if (path.empty()) return;
  std::string dir = DirectoryOf(path);
  s.workingDir = dir;
  std::string ini = dir + "options.ini";
  DebugConsole->Output("Checking if INIFile exists at %s\n", ini.c_str());
  if (os::FileExists(ini)) {
    DebugConsole->Output("INIFile %s Exists, loading....\n", ini.c_str());
    std::vector<uint8_t> text;
    if (os::ReadWholeFile(ini, text, true, kIniMaxBytes)) {
      s.ini = ReadOptionsIni(std::string(text.begin(), text.end()), options);
    } else {
      OutputConsole->Output("INI file %s not read (larger than %zu bytes, or unreadable): defaults are used\n",
                            ini.c_str(), kIniMaxBytes);
    }
  }
  std::string dbg = DebugSymbolPath(path);
  if (os::FileExists(dbg)) {
    if (os::ReadWholeFile(dbg, s.debugBytes, true, kDebugSymbolsMaxBytes)) {
      ReadDebugChunks();
    } else {
      OutputConsole->Output("Debug symbols %s not read (larger than %llu bytes, or unreadable)\n", dbg.c_str(),
                            static_cast<unsigned long long>(kDebugSymbolsMaxBytes));
    }
  }
}

}  // namespace

// ---- public -----------------------------------------------------------------------------------

bool GameData_ReadFile(const std::string& path, std::string* error, const GameLoadOptions& options) {
  DebugConsole->Output("RunnerLoadGame: %s\n", path.c_str());
  // A game that vxg_player_run starts arrives as the full path it resolved in the save
  // area or the game's folder, so the path is read as given.
  const std::string& resolved = path;
  DebugConsole->Output("RunnerLoadGame() - %s\n", resolved.c_str());
  const std::string rule(73, '#');
  DebugConsole->Output("%s\n####!!!!$$$$$$ pwd - %s\n%s\n", rule.c_str(),
                       DirectoryOf(resolved).c_str(), rule.c_str());
  DebugConsole->Output("VXG Game launching. Game file: %s\n", resolved.c_str());
  DebugConsole->Output("Reading File %s\n", resolved.c_str());
  std::vector<uint8_t> bytes;
  // The container counts in 32 bits: a larger file is refused before a byte is read.
  if (!os::FileExists(resolved) || !os::ReadWholeFile(resolved, bytes, true, kGameFileMaxBytes)) {
    OutputConsole->Output("FAILED to load File %s\n", resolved.c_str());
    GameData_Free();
    return Fail(error, "Unable to find game!!: " + path);
  }
  NoticeConsole->Output("Loaded File %s(%d)\n", resolved.c_str(), static_cast<int>(bytes.size()));
  // The same file mapped: only when it still holds the very bytes just read, so a reader
  // taking bytes from the mapping sees what the image's checks saw.
  os::MappedFile file;
  if (!file.Open(resolved, true, kGameFileMaxBytes) || !file.mapped() || file.size() != bytes.size() ||
      std::memcmp(file.data(), bytes.data(), bytes.size()) != 0)
    file.Close();
  AdoptImage(std::move(bytes), resolved, options);
  file.ReleaseResidentPages();
  S().file = std::move(file);
  return true;
}

void GameData_UseImage(std::vector<uint8_t> image, const std::string& path,
                       const GameLoadOptions& options) {
  AdoptImage(std::move(image), path, options);
}

bool GameData_FirstPass(std::string* error) { return LoadImageCommon(S().path, error); }

bool GameData_LoadImage(std::vector<uint8_t> image, const std::string& path, std::string* error,
                        const GameLoadOptions& options) {
  if (image.size() > 0xffffffffull) {
    GameData_Free();
    return Fail(error, "Failed to load the game");
  }
  AdoptImage(std::move(image), path, options);
  return GameData_FirstPass(error);
}

bool GameData_Load(const std::string& path, std::string* error, const GameLoadOptions& options) {
  return GameData_ReadFile(path, error, options) && GameData_FirstPass(error);
}

bool GameData_SecondPass() {
  GameDataState& s = S();
  if (!s.loaded) return false;
  s.error.clear();
  CodeChunks_ClearError();
  QuietConsole->Output("initialise everything!\n");
  GlobalObject_Release();  // the variable set-up below sizes the names for a new one
  Script_Free();
  s.gameStart.clear();
  s.gameEnd.clear();
  s.texturePages = Chunk{};
  GameData_RunResetHooks();
  const GameCodeTable* table = g_CodeRun.nativeCode ? g_CodeRun.gameCodeTable : nullptr;
  Code_VariableSetup(table);
  GlobalObject_Create(std::max(Code_Variable_GlobalCount(), Code_Variable_InstanceCount()));
  // With the collector on, the global object is its root for the whole run.
  if (s.garbageCollector) g_Collector.registerGlobal(GlobalObject());

  bool ok = WalkChunks(s.image, s.path, [&](const Chunk& c) {
    QuietConsole->Output("Process Chunk: %s   %d\n", ChunkTag_Name(c.tag).c_str(),
                         static_cast<int>(c.size));
    if (c.size == 0) return true;
    switch (DispatchOf(c.tag)) {
      case Dispatch::Header:
        if (c.tag != kGEN8) s.headerMarker = 700;
        if (!ReadHeader(s.image, c)) s.error = "Failed to load the game";
        return true;
      case Dispatch::Own:
        if (!ReadOwnChunk(s.image, c) && s.error.empty())
          s.error = CodeChunks_Error().empty() ? "Failed to load the game" : CodeChunks_Error();
        return true;
      case Dispatch::Nothing:
        return true;
      case Dispatch::Subsystem: {
        ChunkLoaderFn loader = ChunkLoader_Find(c.tag);
        if (!loader) {
          DebugConsole->Output("No reader for chunk %s yet; skipped\n", ChunkTag_Name(c.tag).c_str());
          return true;
        }
        if (!loader(s.image, c) && s.error.empty()) s.error = "Failed to load the game";
        return true;
      }
      case Dispatch::Unknown:
        OutputConsole->Output("unknown Chunk %s:%d\n", ChunkTag_Name(c.tag).c_str(),
                              static_cast<int>(c.tag));
        if (s.error.empty()) s.error = "Failed to load the game";
        return true;
    }
    return true;
  });
  if (!ok && s.error.empty()) s.error = "Failed to load the game";
  // Collected games got their built-in prototypes when the header was applied; the
  // "resource" table of what the pass loaded comes last.
  if (s.error.empty() && s.garbageCollector) g_ScriptObjects.initResources();
  GameCodeTable_Bind(table);
  return s.error.empty();
}

void GameData_Free() {
  GameDataState& s = S();
  std::string home = s.homePath;
  // Bytecode units point into the image: they go with it.
  Script_Free();
  Code_TableFree();
  CodeChunks_Free();
  GameData_RunReleaseHooks();  // records that point into the image go with it
  s = GameDataState{};
  s.homePath = home;
}

bool GameData_Loaded() { return S().loaded; }
const DataImage& GameData_Image() { return S().image; }
const GameHeader& GameData_Header() { return S().header; }
const GameOptionsIni& GameData_OptionsIni() { return S().ini; }
const std::string& GameData_Path() { return S().path; }
const std::string& GameData_HomePath() { return S().homePath; }
const std::string& GameData_WorkingDir() { return S().workingDir; }
bool GameData_Version2() { return S().version2; }
bool GameData_NewLayout() { return S().newLayout; }
bool GameData_GarbageCollector() { return S().garbageCollector; }
bool GameData_Steam() { return S().steam; }
int GameData_HeaderMarker() { return S().headerMarker; }
const std::string& GameData_LastError() { return S().error; }

int GameData_StringCount() { return static_cast<int>(S().stringCount); }

const char* GameData_String(int index) {
  GameDataState& s = S();
  if (index < 0 || static_cast<uint32_t>(index) >= s.stringCount) return nullptr;
  uint32_t ref = 0;
  const char* text = nullptr;
  s.image.U32(s.stringTable + 4 * static_cast<uint32_t>(index), &ref);
  s.image.String(ref, &text);
  return text;
}

const uint8_t* GameData_MappedBytes() {
  const GameDataState& s = S();
  return s.file.mapped() && s.file.size() == s.bytes.size() ? s.file.data() : nullptr;
}

void GameData_ReleaseMappedPages() { S().file.ReleaseResidentPages(); }

void GameData_LetImageRangeGo(uint32_t offset, uint32_t length) {
  GameDataState& s = S();
  if (!GameData_MappedBytes() || !s.image.Has(offset, length)) return;
  os::DiscardWholePages(s.image.data + offset, length);
}

Chunk GameData_TexturePageChunk() { return S().texturePages; }
const std::vector<int32_t>& GameData_GameStartCodes() { return S().gameStart; }
const std::vector<int32_t>& GameData_GameEndCodes() { return S().gameEnd; }
const GameDebugTables& GameData_DebugTables() { return S().debug; }
const DataImage& GameData_DebugImage() { return S().debugImage; }

// ---- header values ------------------------------------------------------------------

int Game_WindowWidth() { return GameData_Header().windowWidth; }
int Game_WindowHeight() { return GameData_Header().windowHeight; }
uint32_t Game_InfoFlags() { return GameData_Header().infoFlags; }
bool Game_IsVersion2() { return GameData_Version2(); }
std::string Game_Name() { return GameData_Header().name; }
