// The legacy 3D builtins of older games: the 3D mode and its switches, the projections,
// the world transform and its stack, the primitive accumulator and the shapes. The work is
// the back end's (gfx/matrix_transform.h, gfx/gpu_state.h) and the accumulator's
// (draw/d3d_primitive.h); these read the arguments. None checks its argument count.
#include <cstdint>

#include "core/builtins.h"
#include "core/rvalue.h"
#include "draw/d3d_primitive.h"
#include "draw/gpu_functions.h"
#include "draw/graphic_functions.h"
#include "gfx/gpu_state.h"
#include "gfx/matrix_transform.h"

namespace {

// Shorthand for a numeric result; the flag builtins below use it to turn a bool into 1 or 0.
void Real(RValue& result, double d) { RValue_MakeReal(&result, d); }
// Six consecutive floats starting at argument `at`. Braced initialisation evaluates from left to
// right, so the arguments are read in order. The shapes pass 0, which uses up arguments 0 to 5 and
// puts the texture at 6.
GR3DBox Box(RValue* arg, int at) {
  return {VXGF(arg, at), VXGF(arg, at + 1), VXGF(arg, at + 2), VXGF(arg, at + 3), VXGF(arg, at + 4), VXGF(arg, at + 5)};
}

// ---- mode and switches -----------------------------------------------------------------------------
BUILTIN(F_D3DStart) { Real(result, GR_Set3DMode(true) ? 1 : 0); }
// Same back-end call as d3d_start with the flag reversed; the script gets that call's own success
// value as 1 or 0.
BUILTIN(F_D3DEnd) { Real(result, GR_Set3DMode(false) ? 1 : 0); }
// This and the other on/off switches convert the argument with VXGB and set no result.
BUILTIN(F_D3DSetPerspective) { GR_State_SetPerspective(VXGB(arg, 0)); }
BUILTIN(F_D3DSetHidden) { GR_State_SetHidden(VXGB(arg, 0)); }
// Unlike its neighbours this takes a number, so it is read as a float and not as a switch.
BUILTIN(F_D3DSetDepth) { GR_SetDepth(VXGF(arg, 0)); }
BUILTIN(F_D3DSetShading) { GR_State_SetShading(VXGB(arg, 0)); }
BUILTIN(F_D3DSetCulling) { GR_State_SetCulling(VXGB(arg, 0)); }
BUILTIN(F_D3DSetZWriteEnable) { GR_State_SetZWrite(VXGB(arg, 0)); }

// The colour is a real truncated to an integer; the distances keep their low 16 bits.
BUILTIN(F_D3DSetFog) {
  const bool enable = VXGB(arg, 0);
  // Read as a double and not through VXGI32, so that the range test below sees the value before it
  // is narrowed.
  const double colour = VXGR(arg, 1);
  // The bounds let through what fits 32 bits either signed or unsigned. Going through int64 makes
  // the conversion defined: 255.9 gives 255, -1 gives 0xFFFFFFFF and 4294967295 stays as it is.
  // NaN fails both comparisons, so it gives 0, as do values out of range.
  const uint32_t word = colour > -2147483649.0 && colour < 4294967296.0 ? uint32_t(int64_t(colour)) : 0u;
  GR_State_SetFog(enable, word, VXGI32(arg, 2), VXGI32(arg, 3));
}

// ---- primitives and shapes ----------------------------------------------------------------------------
BUILTIN(F_D3DPrimitiveBegin) { GR_3D_PrimitiveBegin(VXGI32(arg, 0), -1); }
// The texture is read with VXGPtr because texture values are pointer-sized; the untextured form
// above passes -1 in its place.
BUILTIN(F_D3DPrimitiveBeginTexture) { GR_3D_PrimitiveBegin(VXGI32(arg, 0), VXGPtr(arg, 1)); }
BUILTIN(F_D3DPrimitiveEnd) { GR_3D_PrimitiveEnd(); }
// The vertex builtins keep no state here. Each passes one vertex to the accumulator, so the
// script's own order of begin, vertex and end calls decides what is built.
BUILTIN(F_D3DVertex) { GR_3D_Vertex(VXGF(arg, 0), VXGF(arg, 1), VXGF(arg, 2)); }
// Optional parts follow the position in a fixed order: normal, texture coordinates, colour, then
// the float that goes with the colour. Here there is just the colour, so it is at 3.
BUILTIN(F_D3DVertexColour) {
  GR_3D_VertexColour(VXGF(arg, 0), VXGF(arg, 1), VXGF(arg, 2), VXGI32(arg, 3), VXGF(arg, 4));
}
// Texture coordinates take 3 and 4, the places that colour and its float have in the coloured
// form; the two are not interchangeable though both take five arguments.
BUILTIN(F_D3DVertexTexture) {
  GR_3D_VertexTexture(VXGF(arg, 0), VXGF(arg, 1), VXGF(arg, 2), VXGF(arg, 3), VXGF(arg, 4));
}
// The two texture coordinates push the colour to 5, and it is still read as an integer.
BUILTIN(F_D3DVertexTextureColour) {
  GR_3D_VertexTextureColour(VXGF(arg, 0), VXGF(arg, 1), VXGF(arg, 2), VXGF(arg, 3), VXGF(arg, 4), VXGI32(arg, 5),
                            VXGF(arg, 6));
}
// The normal takes 3 to 5, directly after the position.
BUILTIN(F_D3DVertexNormal) {
  GR_3D_VertexNormal(VXGF(arg, 0), VXGF(arg, 1), VXGF(arg, 2), VXGF(arg, 3), VXGF(arg, 4), VXGF(arg, 5));
}
// With a normal but no texture coordinates the colour is at 6.
BUILTIN(F_D3DVertexNormalColour) {
  GR_3D_VertexNormalColour(VXGF(arg, 0), VXGF(arg, 1), VXGF(arg, 2), VXGF(arg, 3), VXGF(arg, 4), VXGF(arg, 5),
                           VXGI32(arg, 6), VXGF(arg, 7));
}
// Eight arguments like the coloured normal form, but 6 and 7 are both floats here.
BUILTIN(F_D3DVertexNormalTexture) {
  GR_3D_VertexNormalTexture(VXGF(arg, 0), VXGF(arg, 1), VXGF(arg, 2), VXGF(arg, 3), VXGF(arg, 4), VXGF(arg, 5),
                            VXGF(arg, 6), VXGF(arg, 7));
}
// The full layout: position 0 to 2, normal 3 to 5, texture coordinates 6 and 7, colour 8, its
// float 9.
BUILTIN(F_D3DVertexNormalTextureColour) {
  GR_3D_VertexNormalTextureColour(VXGF(arg, 0), VXGF(arg, 1), VXGF(arg, 2), VXGF(arg, 3), VXGF(arg, 4), VXGF(arg, 5),
                                  VXGF(arg, 6), VXGF(arg, 7), VXGI32(arg, 8), VXGF(arg, 9));
}
// Layout shared by the shapes: the box at 0 to 5, the texture at 6, two floats at 7 and 8. What a
// shape needs beyond that comes after.
BUILTIN(F_D3DDrawBlock) { GR_3D_DrawBlock(Box(arg, 0), VXGPtr(arg, 6), VXGF(arg, 7), VXGF(arg, 8)); }
// Adds the closed flag at 9 and the step count at 10.
BUILTIN(F_D3DDrawCylinder) {
  GR_3D_DrawCylinder(Box(arg, 0), VXGPtr(arg, 6), VXGF(arg, 7), VXGF(arg, 8), VXGB(arg, 9), VXGI32(arg, 10));
}
// Must keep the cylinder's argument layout: the model commands treat the fields of both shapes
// alike.
BUILTIN(F_D3DDrawCone) {
  GR_3D_DrawCone(Box(arg, 0), VXGPtr(arg, 6), VXGF(arg, 7), VXGF(arg, 8), VXGB(arg, 9), VXGI32(arg, 10));
}
// There is no closed flag, so the step count moves up to 9.
BUILTIN(F_D3DDrawEllipsoid) {
  GR_3D_DrawEllipsoid(Box(arg, 0), VXGPtr(arg, 6), VXGF(arg, 7), VXGF(arg, 8), VXGI32(arg, 9));
}
// Wall and floor take the block's nine arguments unchanged and differ only in the call they reach.
BUILTIN(F_D3DDrawWall) { GR_3D_DrawWall(Box(arg, 0), VXGPtr(arg, 6), VXGF(arg, 7), VXGF(arg, 8)); }
BUILTIN(F_D3DDrawFloor) { GR_3D_DrawFloor(Box(arg, 0), VXGPtr(arg, 6), VXGF(arg, 7), VXGF(arg, 8)); }

// ---- projections --------------------------------------------------------------------------------------
BUILTIN(F_D3DSetProjection) {
  GR_SetProjectionLookAt(VXGF(arg, 0), VXGF(arg, 1), VXGF(arg, 2), VXGF(arg, 3), VXGF(arg, 4), VXGF(arg, 5),
                         VXGF(arg, 6), VXGF(arg, 7), VXGF(arg, 8));
}
// Takes the nine floats of d3d_set_projection first and four more at 9 to 12.
BUILTIN(F_D3DSetProjectionExt) {
  GR_SetProjectionExt(VXGF(arg, 0), VXGF(arg, 1), VXGF(arg, 2), VXGF(arg, 3), VXGF(arg, 4), VXGF(arg, 5), VXGF(arg, 6),
                      VXGF(arg, 7), VXGF(arg, 8), VXGF(arg, 9), VXGF(arg, 10), VXGF(arg, 11), VXGF(arg, 12));
}
// The orthographic and perspective forms take the same five floats in the same order and differ
// only in the back-end call.
BUILTIN(F_D3DSetProjectionOrtho) {
  GR_SetProjectionOrtho(VXGF(arg, 0), VXGF(arg, 1), VXGF(arg, 2), VXGF(arg, 3), VXGF(arg, 4));
}
BUILTIN(F_D3DSetProjectionPerspective) {
  GR_SetProjectionPerspective(VXGF(arg, 0), VXGF(arg, 1), VXGF(arg, 2), VXGF(arg, 3), VXGF(arg, 4));
}

// ---- the world transform --------------------------------------------------------------------------------
BUILTIN(F_D3DTransformSetIdentity) { GR_Transform_SetIdentity(); }
// The set and add families mirror each other argument for argument; what separates them is the
// GR_Transform call chosen.
BUILTIN(F_D3DTransformSetTranslation) { GR_Transform_SetTranslation(VXGF(arg, 0), VXGF(arg, 1), VXGF(arg, 2)); }
BUILTIN(F_D3DTransformSetScaling) { GR_Transform_SetScaling(VXGF(arg, 0), VXGF(arg, 1), VXGF(arg, 2)); }
// The angle is handed on as given; no unit conversion or wrapping happens at this level.
BUILTIN(F_D3DTransformSetRotationX) { GR_Transform_SetRotationX(VXGF(arg, 0)); }
BUILTIN(F_D3DTransformSetRotationY) { GR_Transform_SetRotationY(VXGF(arg, 0)); }
BUILTIN(F_D3DTransformSetRotationZ) { GR_Transform_SetRotationZ(VXGF(arg, 0)); }
// Four floats, where the single-axis rotations take one; their order is that of the back-end call.
BUILTIN(F_D3DTransformSetRotationAxis) {
  GR_Transform_SetRotationAxis(VXGF(arg, 0), VXGF(arg, 1), VXGF(arg, 2), VXGF(arg, 3));
}
BUILTIN(F_D3DTransformAddTranslation) { GR_Transform_AddTranslation(VXGF(arg, 0), VXGF(arg, 1), VXGF(arg, 2)); }
BUILTIN(F_D3DTransformAddScaling) { GR_Transform_AddScaling(VXGF(arg, 0), VXGF(arg, 1), VXGF(arg, 2)); }
BUILTIN(F_D3DTransformAddRotationX) { GR_Transform_AddRotationX(VXGF(arg, 0)); }
BUILTIN(F_D3DTransformAddRotationY) { GR_Transform_AddRotationY(VXGF(arg, 0)); }
BUILTIN(F_D3DTransformAddRotationZ) { GR_Transform_AddRotationZ(VXGF(arg, 0)); }
BUILTIN(F_D3DTransformAddRotationAxis) {
  GR_Transform_AddRotationAxis(VXGF(arg, 0), VXGF(arg, 1), VXGF(arg, 2), VXGF(arg, 3));
}

// ---- the transform stack ---------------------------------------------------------------------------------
BUILTIN(F_D3DTransformStackClear) { GR_TransformStack_Clear(); }
// A query: it reports 1 for an empty stack and 0 otherwise.
BUILTIN(F_D3DTransformStackEmpty) { Real(result, GR_TransformStack_IsEmpty() ? 1 : 0); }
// Push, pop, top and discard each hand the back end's success flag to the script as 1 or 0, so a
// script can notice a refused stack operation. Clear gives no result.
BUILTIN(F_D3DTransformStackPush) { Real(result, GR_TransformStack_Push() ? 1 : 0); }
BUILTIN(F_D3DTransformStackPop) { Real(result, GR_TransformStack_Pop() ? 1 : 0); }
BUILTIN(F_D3DTransformStackTop) { Real(result, GR_TransformStack_Top() ? 1 : 0); }
BUILTIN(F_D3DTransformStackDiscard) { Real(result, GR_TransformStack_Discard() ? 1 : 0); }
// Transforms a point and returns it as a three-element array instead of drawing.
BUILTIN(F_D3DTransformVertex) {
  float x = VXGF(arg, 0), y = VXGF(arg, 1), z = VXGF(arg, 2);
  // The back end overwrites the three locals through their addresses, so the array has to be
  // filled after this call.
  GR_TransformVertex(&x, &y, &z);
  // Widened from float to double: the results carry float precision only, so a coordinate of 0.1
  // that comes through unchanged reads back as about 0.10000000149.
  const double out[3] = {x, y, z};
  RValue_MakeRealArray(&result, 3, out);
}

}  // namespace

// Each count is one more than the highest argument index its builtin reads, for example 11 for the
// cylinder, which reads up to 10. As the builtins do not check, a count changed here without its
// function would go unnoticed.
void D3D_RegisterBuiltins() {
  Function_Add("d3d_start", F_D3DStart, 0);
  Function_Add("d3d_end", F_D3DEnd, 0);
  Function_Add("d3d_set_perspective", F_D3DSetPerspective, 1);
  Function_Add("d3d_set_hidden", F_D3DSetHidden, 1);
  Function_Add("d3d_set_depth", F_D3DSetDepth, 1);
  Function_Add("d3d_set_shading", F_D3DSetShading, 1);
  Function_Add("d3d_set_fog", F_D3DSetFog, 4);
  Function_Add("d3d_set_culling", F_D3DSetCulling, 1);
  Function_Add("d3d_set_zwriteenable", F_D3DSetZWriteEnable, 1);
  Function_Add("d3d_primitive_begin", F_D3DPrimitiveBegin, 1);
  Function_Add("d3d_primitive_begin_texture", F_D3DPrimitiveBeginTexture, 2);
  Function_Add("d3d_primitive_end", F_D3DPrimitiveEnd, 0);
  Function_Add("d3d_vertex", F_D3DVertex, 3);
  // Names containing "color" are registered twice, once per spelling, with the same function and
  // count; keep such pairs in step.
  Function_Add("d3d_vertex_color", F_D3DVertexColour, 5);
  Function_Add("d3d_vertex_colour", F_D3DVertexColour, 5);
  Function_Add("d3d_vertex_texture", F_D3DVertexTexture, 5);
  Function_Add("d3d_vertex_texture_color", F_D3DVertexTextureColour, 7);
  Function_Add("d3d_vertex_texture_colour", F_D3DVertexTextureColour, 7);
  Function_Add("d3d_vertex_normal", F_D3DVertexNormal, 6);
  Function_Add("d3d_vertex_normal_color", F_D3DVertexNormalColour, 8);
  Function_Add("d3d_vertex_normal_colour", F_D3DVertexNormalColour, 8);
  Function_Add("d3d_vertex_normal_texture", F_D3DVertexNormalTexture, 8);
  Function_Add("d3d_vertex_normal_texture_color", F_D3DVertexNormalTextureColour, 10);
  Function_Add("d3d_vertex_normal_texture_colour", F_D3DVertexNormalTextureColour, 10);
  Function_Add("d3d_draw_block", F_D3DDrawBlock, 9);
  Function_Add("d3d_draw_cylinder", F_D3DDrawCylinder, 11);
  Function_Add("d3d_draw_cone", F_D3DDrawCone, 11);
  Function_Add("d3d_draw_ellipsoid", F_D3DDrawEllipsoid, 10);
  Function_Add("d3d_draw_wall", F_D3DDrawWall, 9);
  Function_Add("d3d_draw_floor", F_D3DDrawFloor, 9);
  Function_Add("d3d_set_projection", F_D3DSetProjection, 9);
  Function_Add("d3d_set_projection_ext", F_D3DSetProjectionExt, 13);
  Function_Add("d3d_set_projection_ortho", F_D3DSetProjectionOrtho, 5);
  Function_Add("d3d_set_projection_perspective", F_D3DSetProjectionPerspective, 5);
  Function_Add("d3d_transform_set_identity", F_D3DTransformSetIdentity, 0);
  Function_Add("d3d_transform_set_translation", F_D3DTransformSetTranslation, 3);
  Function_Add("d3d_transform_set_scaling", F_D3DTransformSetScaling, 3);
  Function_Add("d3d_transform_set_rotation_x", F_D3DTransformSetRotationX, 1);
  Function_Add("d3d_transform_set_rotation_y", F_D3DTransformSetRotationY, 1);
  Function_Add("d3d_transform_set_rotation_z", F_D3DTransformSetRotationZ, 1);
  Function_Add("d3d_transform_set_rotation_axis", F_D3DTransformSetRotationAxis, 4);
  Function_Add("d3d_transform_add_translation", F_D3DTransformAddTranslation, 3);
  Function_Add("d3d_transform_add_scaling", F_D3DTransformAddScaling, 3);
  Function_Add("d3d_transform_add_rotation_x", F_D3DTransformAddRotationX, 1);
  Function_Add("d3d_transform_add_rotation_y", F_D3DTransformAddRotationY, 1);
  Function_Add("d3d_transform_add_rotation_z", F_D3DTransformAddRotationZ, 1);
  Function_Add("d3d_transform_add_rotation_axis", F_D3DTransformAddRotationAxis, 4);
  Function_Add("d3d_transform_stack_clear", F_D3DTransformStackClear, 0);
  Function_Add("d3d_transform_stack_empty", F_D3DTransformStackEmpty, 0);
  Function_Add("d3d_transform_stack_push", F_D3DTransformStackPush, 0);
  Function_Add("d3d_transform_stack_pop", F_D3DTransformStackPop, 0);
  Function_Add("d3d_transform_stack_top", F_D3DTransformStackTop, 0);
  Function_Add("d3d_transform_stack_discard", F_D3DTransformStackDiscard, 0);
  Function_Add("d3d_transform_vertex", F_D3DTransformVertex, 3);
}
