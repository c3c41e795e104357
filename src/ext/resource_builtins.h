// The resource builtins: what game code asks of and does to the game's resources while
// it runs (sprites, backgrounds, textures and texture groups, sounds, fonts, scripts,
// paths, timelines, objects, rooms) and the lookup of any asset by its name. Each is a
// thin layer over the table that owns the resource.
#pragma once

// Registers the whole family, once per run, in its fixed order (its rows are builtin
// ids). Some rows exist only in version-2 games, some only in older ones.
void InitResourceFunctions();
