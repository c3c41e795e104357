// The legacy 3D projection set-ups, the world transform and its stack, the 3D mode
// switch and the draw depth: the engine side of the d3d_* transform builtins. Every
// matrix change goes through GR_SetMatrix (gr_batch.h), so without a device they change
// nothing; angles are degrees.
#pragma once
#include <cstdint>

#include "gfx/gr_frame_state.h"   // the culling switch, g_GRFrame.cullDisable

// ---- projections (d3d_set_projection*) --------------------------------------------------------
void GR_SetProjectionLookAt(float eyeX, float eyeY, float eyeZ, float atX, float atY, float atZ, float upX, float upY,
                            float upZ);
void GR_SetProjectionExt(float eyeX, float eyeY, float eyeZ, float atX, float atY, float atZ, float upX, float upY,
                         float upZ, float fovDegrees, float aspect, float znear, float zfar);
void GR_SetProjectionOrtho(float x, float y, float w, float h, float angle);
void GR_SetProjectionPerspective(float x, float y, float w, float h, float angle);

// ---- the world transform (d3d_transform_*) ----------------------------------------------------
void GR_Transform_SetIdentity();
void GR_Transform_SetTranslation(float x, float y, float z);
void GR_Transform_SetScaling(float x, float y, float z);
void GR_Transform_SetRotationX(float angle);
void GR_Transform_SetRotationY(float angle);
void GR_Transform_SetRotationZ(float angle);
void GR_Transform_SetRotationAxis(float x, float y, float z, float angle);
// The Add forms apply the new transform after the current one: world x new.
void GR_Transform_AddTranslation(float x, float y, float z);
void GR_Transform_AddScaling(float x, float y, float z);
void GR_Transform_AddRotationX(float angle);
void GR_Transform_AddRotationY(float angle);
void GR_Transform_AddRotationZ(float angle);
void GR_Transform_AddRotationAxis(float x, float y, float z, float angle);
// Transforms the point in place by the world matrix.
void GR_TransformVertex(float* x, float* y, float* z);

// ---- the world-transform stack (51 entries) ------------------------------------------------------
bool GR_TransformStack_Push();
bool GR_TransformStack_Pop();
bool GR_TransformStack_Top();
bool GR_TransformStack_Discard();
bool GR_TransformStack_IsEmpty();
void GR_TransformStack_Clear();

// ---- 3D mode, draw depth, culling switch ----------------------------------------------------------
// d3d_start / d3d_end: also turns the depth test on or off with it. Always true.
bool GR_Set3DMode(bool on);
bool GR_Is3DMode();
// d3d_set_depth: clamped to -16000..16000 in version-2 games or in 3D mode, else 0.
void GR_SetDepth(float depth);
// The z the 2D drawing code gives every vertex it writes.
float GR_GetDepth();
// Back to the start state: 2D, depth 0, stack empty, culling on (start-up, tests).
void GR_Transform_Reset();
