// The scene's side of the lower layers' service tables: the cameras, the room's GUI pass,
// the room's size and instances, paths and the application surface, for the graphics back
// end (GfxServices), the visual resources (VisualServices) and the drawing builtins
// (DrawServices), and the room's default content pass.
#pragma once

// Fills the rows from the live tables. The run's start-up calls it (Shell_InstallServices);
// tests that draw rooms call it.
void Scene_InstallServices();
