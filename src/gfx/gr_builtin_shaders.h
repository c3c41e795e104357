// The built-in shader pairs that emulate the fixed-function pipeline.
#pragma once
#include "platform/gpu.h"

// ColourPlain and TexturedPlain are Colour and Textured without the alpha test and fog:
// for draws that use neither, a shorter pixel program with no branches.
enum class GRBuiltinPair { Colour, Textured, Unlit3D, Lit3D, ColourPlain, TexturedPlain };
constexpr int kGRBuiltinPairs = 6;
gpu::ProgramDesc GR_BuiltinProgram(GRBuiltinPair pair);
