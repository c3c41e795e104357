// The resource builtins of sprites, backgrounds and fonts: what game code asks of and does
// to those tables while it runs. Each binds its family's rows once per run; some rows
// exist only in version-2 games.
#pragma once

void Sprite_RegisterBuiltins();      // sprite_* (visual/sprite_builtins.cpp)
void Background_RegisterBuiltins();  // background_* (visual/background_builtins.cpp)
void Font_RegisterBuiltins();        // font_* (visual/font_builtins.cpp)
