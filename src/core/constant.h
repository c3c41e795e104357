// The named-constant table: the builtin constants (self, c_white, vk_left, ev_step, ...),
// the constants a game or an extension declares, looked up by name at run time
// (asset_get_index, the virtual-button key names). Names may repeat: the newest entry of a
// name wins every lookup.
#pragma once
#include <cstdint>

struct RValue;

void Code_Constant_Add(const char* name, const RValue* value);  // copies name and value
void Code_Constant_AddReal(const char* name, double value);
// A letter or "_" first, then letters, digits and "_".
bool Code_Constant_IsValidName(const char* name);
// Trims the name (every byte <= 32 as a signed byte, so also all non-ASCII bytes, from
// both ends), adds it with the value 0; an invalid name shows
// "Constant name %s  is not valid." and gives false. The value text is not used.
bool Code_Constant_AddText(const char* name, const char* valueText);
// Newest entry equal to the name ignoring ASCII case; null when absent.
const RValue* Code_Constant_Find(const char* name);
// Newest entry equal byte for byte; result := a copy of its value. False when absent.
bool Code_Constant_FindExact(const char* name, RValue* result);
// The builtin list; version2 and steam are the game flags known when it runs.
void Code_Constant_InitBuiltins(bool version2, bool steam);
void Code_Constant_Free();
int32_t Code_Constant_Count();
const char* Code_Constant_Name(int32_t index);  // null outside

