// The constant table's runner side (the table itself is core/constant.h). Start-up calls
// Code_Constant_Init, Code_Constant_Prepare and Code_Constant_Free (shell/shell_services.h).
#pragma once

struct RValue;

// asset_get_index: result := the index of the first resource with this name (sprites,
// objects, paths, fonts, timelines, scripts, rooms, shaders, in that order), else a copy
// of the newest constant of exactly this name; the number -1 and false when none.
bool Code_Constant_FindAsset(const char* name, RValue* result);
// The platform's constants, added after the builtin list.
void Code_Constant_AddPlatform();
