// The scripts of the controller as typed C++ functions: what other game code calls. The
// function table's twl_Script_... entries unbox their arguments and call these.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "kit/kit.h"

namespace controller {

// ---- seeded random ---------------------------------------------------------------------
// Every random choice that must replay draws from one list of numbers made at start-up.
// Each draw below reads exactly one entry of the list, so a level that makes the same
// calls in the same order sees the same numbers.

// The next entry of the list (the read position moves first and wraps to 0).
kit::Value SRand(CInstance* self, CInstance* other);
// One entry shaped into an integer 0..bound (integer) or a real 0..bound.
double RandBase(CInstance* self, CInstance* other, bool integer, double bound);
// One entry shaped into an integer or a real between a and b (in either order).
double RandBase(CInstance* self, CInstance* other, bool integer, double a, double b);
// An integer 0..n.
double SIRandom(CInstance* self, CInstance* other, double n);
// A real 0..n.
double SRandom(CInstance* self, CInstance* other, double n);
// An integer between a and b.
double SIRandomRange(CInstance* self, CInstance* other, double a, double b);
// A real between a and b.
double SRandomRange(CInstance* self, CInstance* other, double a, double b);
// One of the values.
kit::Value SChoose(CInstance* self, CInstance* other, std::initializer_list<kit::Value> choices);
// The k-th instance of the object for a draw k of 0..n; noone when it has fewer.
int32_t SChooseObject(CInstance* self, CInstance* other, double n, int32_t object);

// ---- progress and achievements ---------------------------------------------------------
// Stores the score of the level being played in the room's progress entry.
void SaveScore(CInstance* self, CInstance* other, int32_t room);
// The difficulty steps the player has beaten, over every level.
double CountCompletedDifficulties();
bool EndlessUnlocked();
// Unlocks the named achievement, when Steam is running and has the player's stats.
void Achievement(CInstance* self, CInstance* other, const std::string& name);

// ---- start-up, save and settings files -------------------------------------------------
void HandleCommandFlags(CInstance* self, CInstance* other);
// The player's folder in the save area.
std::string SaveLocation(CInstance* self, CInstance* other);
// An on/off value of the open ini file, or `current` when the file has the same.
double LoadBoolSetting(CInstance* self, CInstance* other, const std::string& section, const std::string& key,
                       double current);
void Save(CInstance* self, CInstance* other);
void Load(CInstance* self, CInstance* other);
void DeleteSaveFile(CInstance* self, CInstance* other);
// One row of the level table.
void AddLevelDef(int32_t room, int32_t button, const std::string& name, int32_t unlock);
// Builds the level table.
void InitValues(CInstance* self, CInstance* other);

// ---- sound -----------------------------------------------------------------------------
// Fades the playing track out over `fadeSeconds` and queues `track`, or a random track
// other than the one playing.
void QueueMusic(CInstance* self, CInstance* other, double fadeSeconds, std::optional<int32_t> track = std::nullopt);
// Plays a sound effect at the pointer, at the pitch and gain when given.
void PlaySound(CInstance* self, CInstance* other, int32_t sound, double priority,
               std::optional<double> pitch = std::nullopt, std::optional<double> gain = std::nullopt);

// ---- small library ---------------------------------------------------------------------
void Pragma();
// The array with the value appended (the caller's array is not changed).
kit::Value ArrayPush(const RValue& array, const kit::Value& value);
// A random index of the array, drawn from the seeded list.
int32_t ArrayRandomIndex(CInstance* self, CInstance* other, const RValue& array);
// A new array of every element but the one at `index`.
kit::Value ArrayRemove(const RValue& array, double index);
// A new two-dimensional array without the elements equal to `value`.
kit::Value ArrayRemove2D(const RValue& array, const kit::Value& value);
// The texts of the values one after the other.
std::string StringTogether(const std::vector<kit::Value>& pieces);
bool Even(double n);
bool InBrowser();
// Whether (px, py) lies in the rectangle about (x, y) with those edge distances, turned by
// `angle` degrees.
bool PointInRotatedRectangle(double px, double py, double x, double y, double left, double right, double top,
                             double bottom, double angle);

}  // namespace controller
