/*
 * Holds the live extension lookup, which answers -1 to every name until ExtensionFunctions_Set
 * copies another table over it.
 */
#include "core/extension_functions.h"

namespace {

constexpr ExtensionFunctions kDefault = {.findFunction = [](const char*) { return int32_t(-1); }};

}  // namespace

ExtensionFunctions g_ExtensionFunctions = kDefault;

const ExtensionFunctions& ExtensionFunctions_Default() { return kDefault; }
void ExtensionFunctions_Set(const ExtensionFunctions& functions) { g_ExtensionFunctions = functions; }
