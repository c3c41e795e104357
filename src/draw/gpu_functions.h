// The "3D.." family: the matrix builtins (matrix_*, frustum_*), the GPU state builtins
// (gpu_*, draw_flush, draw_texture_flush, draw_enable_alphablend) and the rows of the
// legacy 3D builtins, registered by the game's format version: legacy games get the d3d_*
// rows, version-2 games the matrix stack, the gpu_* rows and the light rows.
#pragma once
#include <cstdint>

struct Matrix;
struct RValue;

// Registers the family in its order (the "3D.." step of the builtin registration), by the
// loaded game's format version; the second form for a version given.
void Init3DFunctions();
void Init3DFunctionsFor(bool version2);
// The rows Init3DFunctions registered last.
int Init3DFunctions_RowCount();

// The family's runs, in the files that define them.
void Matrix_RegisterBuiltins();       // matrix_get .. frustum_test_sphere
void Matrix_RegisterStackBuiltins();  // matrix_stack_*
void GPU_RegisterFlushBuiltins();     // draw_texture_flush, draw_flush
void GPU_RegisterStateBuiltins();     // gpu_set_*, gpu_get_*, push, pop, whole state
void GPU_RegisterAlphaBlendBuiltins();  // Vexa_EnableAlphaBlend, draw_enable_alphablend
void D3D_RegisterBuiltins();          // d3d_start .. d3d_transform_vertex (older games)

// The script matrix stack back to its start (count 0, every entry zero) and the frustum to
// its start planes; `identityBase` makes entry 0 the identity, as version-2 games start.
void Matrix_ResetScriptState(bool identityBase);

// A script matrix (an array whose first row holds exactly 16 elements, each converted to
// a real and then to float) into `out`; false when the value is not one.
bool Matrix_FromScript(const RValue* value, Matrix* out);
// `result` becomes a new array of the 16 elements (the old payload is not released).
void Matrix_ToScript(RValue* result, const Matrix& m);
