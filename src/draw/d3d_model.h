// Legacy 3D models: recorded lists of the primitive and shape calls of the legacy 3D
// accumulator (draw/d3d_primitive.h), kept in a table whose index is the model's handle
// (d3d_model_*). A model is saved to and loaded from a text form (files and buffers) and
// drawn at a position with a texture: the first draw with a texture replays the commands
// into a recorded batch of static device buffers, later draws reuse it, re-colouring the
// vertices that took the draw colour when that changes. Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The text form of model `model` ("" when there is none): with `forFile` each line ends in
// CR LF and the numbers are padded to 10 characters, else each line ends in LF.
std::string D3DModel_ToText(int32_t model, bool forFile);
// Clears the model and reads the text form from `size` bytes of `data`; nothing for an
// invalid model. False when the first line is not the format number.
bool D3DModel_FromText(int32_t model, const char* data, size_t size);
// Commands recorded and batches cached (tests); -1 for an invalid model.
int32_t D3DModel_CommandCount(int32_t model);
int32_t D3DModel_BatchCount(int32_t model);
// Frees every model (tests).
void D3DModel_FreeAll();

// The d3d_model_* rows of the "3D.." family (older games).
void D3DModel_RegisterBuiltins();
