// The scene's service table (see core/service_table.h): what rooms, their builtins and the
// room's draw pass need of the layers above the scene. The shell fills the rows at
// start-up (Shell_InstallServices); without it every row gives the answer noted beside it.
#pragma once
#include <cstdint>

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
  // Every room end frees the virtual keys; nothing.
  void (*virtualKeysFreeAll)();
  // ---- the main window (shell) ----
  // Sets the window's cursor to a cr_* constant (the game start and end); nothing.
  void (*setWindowCursor)(int32_t cursor);
};
const SceneServices& SceneServices_Default();
const SceneServices& Scene_GetServices();
void Scene_SetServices(const SceneServices& services);
