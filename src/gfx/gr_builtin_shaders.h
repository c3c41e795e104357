// The built-in shader pairs that emulate the fixed-function pipeline.
#pragma once
#include "platform/gpu.h"

// ColourPlain and TexturedPlain are Colour and Textured without the alpha test and fog:
// for draws that use neither, a shorter pixel program with no branches. TexturedUntinted
// is TexturedPlain without the vertex colour, for draws whose every vertex is opaque
// white (the texel times one is the texel): a software renderer copies such texels.
enum class GRBuiltinPair { Colour, Textured, Unlit3D, Lit3D, ColourPlain, TexturedPlain, TexturedUntinted };
constexpr int kGRBuiltinPairs = 7;
gpu::ProgramDesc GR_BuiltinProgram(GRBuiltinPair pair);
