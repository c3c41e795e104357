// The built-in shader pairs that emulate the fixed-function pipeline.
#pragma once
#include "platform/gpu.h"

enum class GRBuiltinPair { Colour, Textured, Unlit3D, Lit3D };
gpu::ProgramDesc GR_BuiltinProgram(GRBuiltinPair pair);
