// The scene's service table (see core/service_table.h): what rooms, their builtins and the
// room's draw pass need of the layers above the scene. The shell fills the rows at
// start-up (Shell_InstallServices); without it every row gives the answer noted beside it.
#pragma once
#include <cstdint>

class CInstance;
class IBuffer;
class CRoom;

struct SceneServices {
  // ---- the frame loop (shell) ----
  // Waits `micros` microseconds with the window kept answering (`sleep`); returns at once.
  void (*wait)(int64_t micros);
  // ---- input ----
  // Forgets every key and button held, as a game starts; nothing.
  void (*inputClear)();
  // The mouse's position in the window's client area, where the cursor sprite is drawn;
  // (0, 0).
  void (*mouseWindowPosition)(int32_t* x, int32_t* y);
  // Whether the pointer is over the window (the cursor sprite stands in for it only
  // there); true.
  bool (*pointerInWindow)();
  // Every room end frees the virtual keys; nothing.
  void (*virtualKeysFreeAll)();
  // The virtual-key block of a saved game: written (without input: 852 and no keys) and
  // read back; false when the block is not one.
  void (*virtualKeysSave)(IBuffer* buffer);
  bool (*virtualKeysLoad)(IBuffer* buffer);
  // ---- the main window (shell) ----
  // Sets the window's cursor to a cr_* constant (the game start and end); nothing.
  void (*setWindowCursor)(int32_t cursor);
  // ---- physics ----
  // A room record that enables physics makes its world (room load); nothing.
  void (*physicsCreateWorld)(CRoom* room);
  // A room copy gets a world like its source's (same scale, rate and gravity); nothing.
  void (*physicsCopyWorld)(CRoom* room, const CRoom* source);
  // The room's world goes, its instances' bodies with it; nothing.
  void (*physicsDestroyWorld)(CRoom* room);
  // An instance joining a room with a world gets the body its object describes; nothing.
  void (*physicsCreateBody)(CInstance* instance, CRoom* room);
  // ---- extensions ----
  // The packages' initialisation functions, as a game starts: false stops the start
  // (a fatal error was shown); true.
  bool (*extensionsInitialize)();
  // Their finalisation functions, as a game ends: false skips the rest of the end; true.
  bool (*extensionsFinalize)();
};
const SceneServices& SceneServices_Default();
const SceneServices& Scene_GetServices();
void Scene_SetServices(const SceneServices& services);
