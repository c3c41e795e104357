// Texts the game's code and its data agree on: the caption and version, the level names
// of the level table (button labels, the credits' left column, GIF names), and the
// content lines of the credits.
#pragma once
#include <cstdint>

#include "tables/rooms.h"

constexpr const char* kGameCaption = "Glimmerfold";
constexpr const char* kGameVersion = "2.0.2.0";
constexpr const char* kGameVersionTag = "v2.0.2.0";

// The level table's text of every room (index = room); rooms without a row are null.
// The illusion rows name the illusion after its discoverers.
const char* LevelName(int32_t room);

// The credits' right column for an illusion room: who described the illusion, and when;
// null for rooms that are not illusions.
const char* LevelResearchers(int32_t room);

// The author line, English and Dutch.
constexpr const char* kGameByEnglish = "A game by the Glimmerfold team";
constexpr const char* kGameByDutch = "Een game van het Glimmerfold-team";

// The credits' font, audio and tool entries name what the build really uses.
constexpr const char* kCreditsFontName = "DejaVu Sans";
constexpr const char* kCreditsFontLicence = "DejaVu Fonts contributors, Bitstream Vera licence";
constexpr const char* kCreditsAudio = "Music and sounds synthesised by the build";
constexpr const char* kCreditsTools = "C++, SDL2, OpenGL, FreeType, libpng, libvorbis";
