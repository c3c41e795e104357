// The extension packages' functions by name, for names the game's code resolves. The
// extension packages fill it (Extension_InstallServices).
//
// A missing entry: no extension function exists (-1).
#pragma once
#include <cstdint>

struct ExtensionFunctions {
  int32_t (*findFunction)(const char* name);  // the extension function's id; -1
};

extern ExtensionFunctions g_ExtensionFunctions;  // the live contract
const ExtensionFunctions& ExtensionFunctions_Default();
void ExtensionFunctions_Set(const ExtensionFunctions& functions);
