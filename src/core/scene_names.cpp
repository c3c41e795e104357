/*
 * Keeps the live table of name lookups; until SceneNames_Set replaces it whole, both lookups
 * answer null for any number.
 */
#include "core/scene_names.h"

namespace {

constexpr SceneNames kDefault = {.roomName = [](int32_t) -> const char* { return nullptr; },
                                 .timelineName = [](int32_t) -> const char* { return nullptr; }};

}  // namespace

SceneNames g_SceneNames = kDefault;

const SceneNames& SceneNames_Default() { return kDefault; }
void SceneNames_Set(const SceneNames& names) { g_SceneNames = names; }
