// The OPTN reader, the option defaults and the game-global defaults.
#include "gamedata/game_options.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

#include "core/console.h"
#include "core/error.h"
#include "core/instance_collision.h"
#include "core/run_state.h"
#include "core/rvalue.h"
#include "gamedata/game_data.h"
#include "gamedata/gamedata_services.h"

GameOptions g_GameOptions;
GameGlobals g_GameGlobals;

namespace {

enum : uint64_t {
  kOptFullscreen = 0x1,
  kOptAudioSystem = 0x4,
  kOptShowCursor = 0x10,
  kOptChangeDisplay = 0x80,
  kOptToggleKey = 0x200,
  kOptFreeze = 0x8000,
  kOptErrorsAbort = 0x200000,
  kOptCollisionTree = 0x4000000,
  kOptBoxRounding = 0x8000000,
  kOptPathMapping = 0x10000000,
};

bool Version2() { return GameData_Loaded() && GameData_Version2(); }

// The switches other parts read from their own state follow the options.
void Publish() {
  // Options_Reset and Options_Load both end here, so the copies held in g_CollisionMode, g_Frame
  // and g_Error change only once g_GameOptions is complete.
  GameOptions& o = g_GameOptions;
  // A loaded version-2 game gets both collision switches on, whatever its flags say. The options
  // themselves are changed too, so they agree with the published copies.
  if (Version2()) {
    o.collisionTree = true;
    o.boxRounding = true;
  }
  g_CollisionMode.tree = o.collisionTree;
  g_CollisionMode.boxRounding = o.boxRounding;
  g_Frame.freezeWhenInactive = o.freezeWhenInactive;
  g_Error.abortOnAllErrors = o.errorsAbort;
}

int32_t DecimalValue(const char* text) {
  // v starts at 0 because from_chars leaves it alone when it fails: null, empty, non-numeric or
  // out-of-range text all give 0. Leading spaces and a plus sign are not skipped, while trailing
  // text is ignored, so "12abc" gives 12.
  int32_t v = 0;
  if (text) std::from_chars(text, text + std::strlen(text), v);
  return v;
}

// The named option constants: the two "@@" names set engine values and are consumed; the
// others are kept in order for the constant table.
bool ReadConstants(const DataImage& image, const Chunk& chunk, uint32_t at, uint32_t count) {
  // Dividing the room that is left, rather than multiplying count by 8, keeps a huge count from
  // wrapping round. With an 80-byte chunk and at = 64, 16 bytes remain and count may be at most 2.
  if (at > chunk.size || count > (chunk.size - at) / 8) return Chunk_Damaged(chunk, "option constants past the end");
  // All pairs are read before one is applied, so a bad reference in the last pair leaves the
  // constants, the sleep margin and the draw colour as they were.
  std::vector<std::pair<const char*, const char*>> pairs;
  pairs.reserve(count);
  for (uint32_t k = 0; k < count; ++k) {
    uint32_t nameRef = 0, valueRef = 0;
    chunk.U32(image, at + 8 * k, &nameRef);
    chunk.U32(image, at + 8 * k + 4, &valueRef);
    const char* name = nullptr;
    const char* value = nullptr;
    if (!image.String(nameRef, &name) || !image.String(valueRef, &value))
      return Chunk_Damaged(chunk, "option constant text outside the file");
    pairs.emplace_back(name ? name : "", value ? value : "");
  }
  GameOptions& o = g_GameOptions;
  for (const auto& [name, value] : pairs) {
    if (std::strcmp(name, "@@SleepMargin") == 0) {
      g_FrameTiming.sleepMargin = DecimalValue(value);
    } else if (std::strcmp(name, "@@DrawColour") == 0) {
      // Base 0 lets the text choose its notation: "0x10" is 16, "010" is 8 and "10" is 10.
      o.drawColour = static_cast<uint32_t>(std::strtoul(value, nullptr, 0));
    }
  }
  for (const auto& [name, value] : pairs) {
    if (std::strcmp(name, "@@SleepMargin") == 0 || std::strcmp(name, "@@DrawColour") == 0) continue;
    // This appends. Options_Reset empties the list, so it has to run before options are read again
    // or the constants would be listed twice. The two version names are kept here as well as being
    // parsed below.
    o.constants.push_back({name, value});
    if (std::strcmp(name, "VersionMajor") == 0) o.versionMajor = DecimalValue(value);
    if (std::strcmp(name, "VersionMinor") == 0) o.versionMinor = DecimalValue(value);
  }
  return true;
}

}  // namespace

void Options_Reset() {
  g_GameOptions = GameOptions{};
  // None of these bits is tested by the masks above. The switches take their defaults from the
  // member initialisers, not from this word.
  g_GameOptions.flags = 0x400 | 0x800 | 0x1000 | 0x2000 | 0x4000 | 0x10000 | 0x40000;
  // "-noerrors" lasts only until the game's own options are read.
  g_Error.dialogsEnabled = true;
  // Published at once, so that other parts do not keep running on the options of the game loaded
  // before.
  Publish();
}

bool Options_Load(const DataImage& image, const Chunk& chunk) {
  // The sign of the first word picks the layout. A negative value marks the newer one, with a
  // version word and packed flags; otherwise the word is already the fullscreen switch of the
  // older one.
  int32_t first = 0;
  if (!chunk.I32(image, 0, &first)) return Chunk_Damaged(chunk, "too short");
  GameOptions& o = g_GameOptions;
  // The format is used for one flag bit below. With no game loaded, 15 stands in, which is above
  // the limit of 4 and so leaves that bit alone.
  const uint8_t format = GameData_Loaded() ? GameData_Header().version : 15;
  // The result of the read is not passed on, so the size checks below must come before the first
  // use: 64 bytes cover offsets up to 60, and 144 cover offsets up to 140.
  auto word = [&](uint32_t at) {
    uint32_t v = 0;
    chunk.U32(image, at, &v);
    return v;
  };
  if (first < 0) {
    if (chunk.size < 64) return Chunk_Damaged(chunk, "too short");
    // Options_LoadChunk has already accepted other versions with the defaults, so this matters to
    // direct callers. Nothing has been stored at this point.
    if (word(4) != 2) return false;
    // The low half comes first: words 1 and 2 make 0x200000001.
    const uint64_t flags = static_cast<uint64_t>(word(8)) | static_cast<uint64_t>(word(12)) << 32;
    o.flags = flags;
    if (format <= 4) o.flags &= ~uint64_t{0x800000};
    // A run that was asked to stay in a window overrules the game's fullscreen wish. The untouched
    // bit can still be read in o.flags.
    o.fullscreen = (flags & kOptFullscreen) != 0 && !g_Options.inAWindow;
    o.audioSystem = (flags & kOptAudioSystem) != 0;
    o.showCursor = (flags & kOptShowCursor) != 0;
    o.changeDisplayMode = (flags & kOptChangeDisplay) != 0;
    o.fullscreenToggleKey = (flags & kOptToggleKey) != 0;
    o.freezeWhenInactive = (flags & kOptFreeze) != 0;
    o.errorsAbort = (flags & kOptErrorsAbort) != 0;
    o.collisionTree = (flags & kOptCollisionTree) != 0;
    o.boxRounding = (flags & kOptBoxRounding) != 0;
    o.pathMapping = (flags & kOptPathMapping) != 0;
    o.stored16 = static_cast<int32_t>(word(16));
    o.windowColour = word(20);
    o.colourDepthCode = static_cast<int32_t>(word(24));
    o.resolutionCode = static_cast<int32_t>(word(28));
    o.frequencyCode = static_cast<int32_t>(word(32));
    o.stored36 = static_cast<int32_t>(word(36));
    o.stored40 = static_cast<int32_t>(word(40));
    o.storedFileOffset = word(52);
    o.stored56 = word(56) != 0;
    // The constants follow the 64 fixed bytes, with their count in the last of those words. A
    // failure here returns before Publish, although the fields above are already stored.
    if (!ReadConstants(image, chunk, 64, word(60))) return false;
  } else {
    if (chunk.size < 144) return Chunk_Damaged(chunk, "too short");
    // This layout has a whole word for each switch, and a non-zero word means on. It does not set
    // flags, collisionTree, boxRounding, pathMapping or the stored16, stored36, stored40 and
    // stored56 values; those keep what Options_Reset gave them.
    o.fullscreen = word(0) != 0 && !g_Options.inAWindow;
    o.audioSystem = word(8) != 0;
    o.showCursor = word(16) != 0;
    o.windowColour = word(32);
    o.changeDisplayMode = word(36) != 0;
    o.colourDepthCode = static_cast<int32_t>(word(40));
    o.resolutionCode = static_cast<int32_t>(word(44));
    o.frequencyCode = static_cast<int32_t>(word(48));
    o.fullscreenToggleKey = word(60) != 0;
    o.freezeWhenInactive = word(88) != 0;
    o.storedFileOffset = word(104);
    o.errorsAbort = word(128) != 0;
    if (!ReadConstants(image, chunk, 144, word(140))) return false;
  }
  Gamedata_GetServices().setWindowColour(o.windowColour);
  Publish();
  return true;
}

bool Options_LoadChunk(const DataImage& image, const Chunk& chunk) {
  // A layout version this runner does not know leaves the defaults; the game still loads.
  int32_t first = 0;
  uint32_t version = 0;
  // A chunk too short for either read goes on to Options_Load, which reports the damage.
  if (chunk.I32(image, 0, &first) && first < 0 && chunk.U32(image, 4, &version) && version != 2) {
    DebugConsole->Output("OPTN layout %u is not read; the default options stay\n", version);
    return true;
  }
  return Options_Load(image, chunk);
}

// ---- start-up and shutdown -------------------------------------------------------------------------------
void Options_ApplyDisplayMode() {
  const GameOptions& o = g_GameOptions;
  if (!o.changeDisplayMode) return;
  // The desktop's display mode belongs to the user here: the request is noted, not applied.
  DebugConsole->Output("Display mode change requested (depth %d, resolution %d, frequency %d); not applied\n",
                       o.colourDepthCode, o.resolutionCode, o.frequencyCode);
}

void Options_FreeCaptions() { GameGlobals_Free(); }

// ---- game globals --------------------------------------------------------------------------------------------
void GameGlobals_Defaults() {
  // The captions must be released before the assignment below overwrites their pointers, or their
  // references would be lost.
  GameGlobals_Free();
  GameGlobals& g = g_GameGlobals;
  g = GameGlobals{};
  g.captionScore = RefString_InitCopy("Score: '");
  g.captionLives = RefString_InitCopy("Lives: ");
  g.captionHealth = RefString_InitCopy("Health: ");
  g_Frame.roomFrame = 0;
  g_Frame.drawEnabled = true;
}

void GameGlobals_Free() {
  // Apart from the captions only gameId is cleared; score, lives, health and the show switches
  // keep their values until GameGlobals_Defaults.
  GameGlobals& g = g_GameGlobals;
  g.captionScore = RefString_Unref(g.captionScore);
  g.captionLives = RefString_Unref(g.captionLives);
  g.captionHealth = RefString_Unref(g.captionHealth);
  g.gameId = 0;
}
