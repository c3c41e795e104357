// The constant table's scene side (the table itself is core/constant.h): the builtin
// constants, the game's resource names and the platform's constants.
#pragma once

struct RValue;

// Start-up: the builtin constants, then (once the game's resources are read) their names.
void Code_Constant_Init();
bool Code_Constant_Prepare();

// asset_get_index: result := the index of the first resource with this name (sprites,
// objects, paths, fonts, timelines, scripts, rooms, shaders, in that order), else a copy
// of the newest constant of exactly this name; the number -1 and false when none.
bool Code_Constant_FindAsset(const char* name, RValue* result);
// The platform's constants, added after the builtin list.
void Code_Constant_AddPlatform();
