/*
 * Keeps one live table of function pointers that begins as a copy of a constant default set, so
 * the scene can call a row before any layer has filled it. Scene_SetServices replaces the whole
 * table, so a caller that changes only some rows should start from a copy of the live or default
 * one.
 */
#include "scene/scene_services.h"

#include "core/service_table.h"
#include "files/buffer.h"

namespace {

constexpr SceneServices kDefault = {
    .wait = [](int64_t) { Service_Unsupported("frame loop"); },
    .inputClear = [] { Service_Unsupported("input"); },
    .mouseWindowPosition =
        [](int32_t* x, int32_t* y) {
          Service_Unsupported("input");
          *x = 0;
          *y = 0;
        },
    .pointerInWindow = [] { return true; },
    .virtualKeysFreeAll = [] { Service_Unsupported("input"); },
    .virtualKeysSave =
        [](IBuffer* b) {
          Service_Unsupported("input");
          const int32_t words[2] = {852, 0};
          b->WriteBytes(words, 4, 2);
        },
    .virtualKeysLoad =
        [](IBuffer* b) {
          Service_Unsupported("input");
          int32_t words[2] = {0, 0};
          // The block is the tag 852 and a key count, then the key records. A short read, another
          // tag or a count outside 0 to 128 is refused.
          if (b->ReadBytes(words, 4, 2) != 8 || words[0] != 852 || words[1] < 0 || words[1] > 128) return false;
          // Skips the records unread at 44 bytes a key, so 3 keys move the position 132 bytes and
          // the data after the block still lines up.
          b->position += words[1] * (2 * 2 + 10 * 4);
          return true;
        },
    .setWindowCursor = [](int32_t) { Service_Unsupported("window operations"); },
    .physicsCreateWorld = [](CRoom*) { Service_Unsupported("physics"); },
    .physicsCopyWorld = [](CRoom*, const CRoom*) { Service_Unsupported("physics"); },
    .physicsDestroyWorld = [](CRoom*) { Service_Unsupported("physics"); },
    .physicsCreateBody = [](CInstance*, CRoom*) { Service_Unsupported("physics"); },
    .extensionsInitialize =
        [] {
          Service_Unsupported("extensions");
          return true;
        },
    .extensionsFinalize =
        [] {
          Service_Unsupported("extensions");
          return true;
        },
};

SceneServices g_live = kDefault;

}  // namespace

const SceneServices& SceneServices_Default() { return kDefault; }
const SceneServices& Scene_GetServices() { return g_live; }
void Scene_SetServices(const SceneServices& services) { g_live = services; }
