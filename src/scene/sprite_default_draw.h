// The default Draw event of an instance without one, and the room's default content pass.
#pragma once

class CInstance;

// Draws the instance's sprite; false when it has none.
bool Sprite_DrawInstanceDefault(CInstance* instance);
// Makes the room's draw pass draw its instances with their Draw events or the default one
// (until layer drawing installs its own content pass), and the cursor sprite last.
void Sprite_InstallDefaultDraw();
