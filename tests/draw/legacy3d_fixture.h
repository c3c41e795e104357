// Legacy 3D tests: the "3D.." family as an older game registers it (the d3d_* rows, the
// models and the d3d_light_* rows) beside the graphics family, and the captured draws read
// back as 36-byte 3D vertices.
#pragma once
#include <cstring>
#include <vector>

#include "draw/gpu_functions.h"
#include "draw_fixture.h"
#include "gfx/gpu_state.h"
#include "gfx/gr_device.h"
#include "gfx/matrix_transform.h"

namespace drawtest {

inline void EnsureLegacy3D() {
  EnsureGraphicRegistered();
  int32_t id = -1;
  if (!Function_Find("d3d_start", &id)) Init3DFunctionsFor(false);
}

// Calls a builtin of the legacy set for its side effects.
inline void D3D(const char* name, std::vector<double> args) {
  EnsureLegacy3D();
  RValue r = Call(name, std::move(args));
  RValue_Free(&r);
}
inline double D3DReal(const char* name, std::vector<double> args) {
  EnsureLegacy3D();
  return CallReal(name, std::move(args));
}

struct Draw3D {
  gpu::Topology topology;
  std::vector<GRVertex3D> vertices;
};

// Capture-mode device in an older game, 2D mode, an empty transform stack and the draw
// colour opaque red.
class Legacy3DTest : public DrawCaptureTest {
protected:
  void SetUp() override {
    DrawCaptureTest::SetUp();
    EnsureLegacy3D();
    g_GRDevice.version2 = false;
    GR_Transform_Reset();
    GR_State_SetRepeat(false);
    GR_Draw_SetColour(0x0000ff);
    GR_Draw_SetAlpha(1.0f);
  }

  // Flushes and answers the 36-byte draws since the last call.
  std::vector<Draw3D> Draws3D() {
    GR_Batch_Flush();
    std::vector<Draw3D> out;
    if (!log()) return out;
    for (const gpu::CapturedDraw& d : log()->draws) {
      if (d.stride != sizeof(GRVertex3D)) continue;
      Draw3D r{d.topology, std::vector<GRVertex3D>(d.vertexCount)};
      std::memcpy(r.vertices.data(), d.vertices.data(), size_t(d.vertexCount) * sizeof(GRVertex3D));
      out.push_back(std::move(r));
    }
    log()->Clear();
    return out;
  }
};

}  // namespace drawtest
