// The sound resource builtins: the sound table's queries, adding, replacing and deleting
// sounds. Binds the family's rows once per run.
#pragma once

void Sound_RegisterBuiltins();  // sound_*, audio_delete (audio/sound_builtins.cpp)
