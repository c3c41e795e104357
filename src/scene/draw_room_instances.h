// The room's instances in the draw pass, and the default Draw event of an instance without
// one.
#pragma once

class CInstance;

// Draws the instance's sprite; false when it has none.
bool Sprite_DrawInstanceDefault(CInstance* instance);
