// The scripts of the automatic play-through as typed C++ functions: what other game code calls. The
// function table's twl_Script_... entries unbox their arguments and call these.
#pragma once
#include <cstdint>

#include "kit/kit.h"

namespace autoplay {

// The difficulty steps of play-through stage `n` (0 to 31): an array of five entries of 0
// and 1, entry i standing for step i + 2; 0 for any other `n`. The 32 stages list every
// set of steps once.
kit::Value StageSteps(double n);

// Saves the finished recording `gif` of the current level into the save area's GIF
// folder, named by the level's text and the time; whether the file was written.
bool SaveRecording(CInstance* self, CInstance* other, double gif);

}  // namespace autoplay
