// Paths, fonts, shaders and audio groups by index, besides objects (tables/objects.h) and
// rooms (tables/rooms.h). Sprites and sounds are named in tables/asset_names.h, which the
// data generator writes from the art's and the media's own tables (game/data); the game's
// code includes that header, which brings these in as well.
#pragma once
#include <cstdint>

enum GamePath : int32_t {
  pth_flashlight = 0,    // o_flashlight's loop over the play area
  pth_movingring = 1,    // o_movingring's figure eight
  pth_drift = 2,         // o_ebbinghaus's small relative circle
};
constexpr int32_t kGamePathCount = 3;

enum GameFont : int32_t {
  fnt_gui = 0,           // GUI default, numbers, counts
  fnt_small = 1,         // labels, hints, the version line
  fnt_keycap = 2,        // key names on blank key caps
  fnt_text = 3,          // key-map rows, credits, warnings
};
constexpr int32_t kGameFontCount = 4;

enum GameShader : int32_t {
  shd_bright_sprite = 0,  // brightness offset for sprites and text
  shd_bright_shape = 1,   // the same for untextured shapes
  shd_spare = 2,          // unused; keeps the clip shaders at 3 and 4
  shd_clip = 3,           // clip to a mask over a rectangle of the room
  shd_clip_outline = 4,   // the contour preview's outline clip
  shd_stripes_under = 5,  // a sprite with a repeated tile blended over it, in one pass
};
constexpr int32_t kGameShaderCount = 6;

enum GameAudioGroup : int32_t {
  ag_default = 0,        // the data file itself (holds no sound)
  ag_music = 1,          // "audiogroup1.dat"
  ag_effects = 2,        // "audiogroup2.dat"
};
constexpr int32_t kGameSoundCount = 31;
constexpr int32_t kGameSpriteCount = 179;

// The texture group of the intro's animation (the hexagons and the name), flushed when the
// warning takes its place.
constexpr const char* kTextureGroupIntro = "IntroAnimations";
// The warning screen's eye animation and its card: pages of their own, uploaded only when
// the warning begins, so they are never in memory together with the intro's.
constexpr const char* kTextureGroupWarning = "WarningScreen";
// Texture groups of large pictures only some rooms draw (everything else is in the
// default group): each room keeps the ones it draws and lets the others go.
constexpr const char* kTextureGroupCheckerShadow = "CheckerShadow";  // its five layers
constexpr const char* kTextureGroupCafeWall = "CafeWall";            // rows; also the level-select preview
constexpr const char* kTextureGroupSettingPreviews = "SettingPreviews";  // the settings screen's pictures
constexpr const char* kTextureGroupTutorialHints = "TutorialHints";  // the prompt panels: tutorial, key map
constexpr const char* kTextureGroupMenus = "Menus";  // the level select's, settings', key map's, credits' pictures
constexpr const char* kTextureGroupKeyMap = "KeyMap";  // the key caps and what else only the key map draws
