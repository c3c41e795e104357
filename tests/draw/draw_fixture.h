// Drawing tests: the graphics family called by name as game code calls it, runtime errors
// recorded instead of shown, and the batch's captured draws read back as vertices.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/builtins.h"
#include "core/error.h"
#include "core/rvalue.h"
#include "core/shell_hooks.h"
#include "draw/draw_state.h"
#include "draw/graphic_functions.h"
#include "gfx/gr_fixture.h"
#include "support/builtin_call.h"

namespace drawtest {

inline RValue Real(double d) {
  RValue v;
  RValue_MakeReal(&v, d);
  return v;
}

inline void EnsureGraphicRegistered() {
  int32_t id = -1;
  if (!Function_Find("draw_enable_drawevent", &id)) InitGraphicFunctions();
}

// Calls builtin `name` with reals; the caller releases the result.
inline RValue Call(const char* name, std::vector<double> args, CInstance* self = nullptr) {
  EnsureGraphicRegistered();
  std::vector<RValue> values = testsupport::RealArgs(args);
  return testsupport::CallBuiltin(name, values, self, self);
}
inline double CallReal(const char* name, std::vector<double> args) {
  RValue r = Call(name, std::move(args));
  EXPECT_EQ(r.Kind(), VALUE_NUMBER) << name;
  const double d = r.real;
  RValue_Free(&r);
  return d;
}

// Errors are recorded: the last text and how many fatal ones ended "the game".
struct ErrorLog {
  static inline int fatal = 0;
  static void OnExit(int) { ++fatal; }
  // The test carries on past a fatal error, so the next one is shown again.
  static void OnAbort() {
    ++fatal;
    g_Error.aborting = false;
  }
  ErrorLog() {
    Error_ResetState();
    g_Error.headless = true;
    ShellHooks s = g_ShellHooks;
    s.exitProcess = OnExit;
    s.requestAbort = OnAbort;
    ShellHooks_Set(s);
    fatal = 0;
  }
  ~ErrorLog() {
    ShellHooks s = g_ShellHooks;
    s.exitProcess = ShellHooks_Default().exitProcess;
    s.requestAbort = ShellHooks_Default().requestAbort;
    ShellHooks_Set(s);
    Error_ResetState();
  }
  bool Any() const { return g_Error.errorOccurred; }
  std::string Last() const { return Error_LastText() ? Error_LastText() : ""; }
};

struct Vtx {
  float x, y;
  uint32_t colour;
  bool operator==(const Vtx& o) const { return x == o.x && y == o.y && colour == o.colour; }
};
inline std::ostream& operator<<(std::ostream& os, const Vtx& v) {
  return os << "(" << v.x << ", " << v.y << ", 0x" << std::hex << v.colour << std::dec << ")";
}

struct Draw {
  gpu::Topology topology;
  uint32_t stride;
  std::vector<Vtx> vertices;
};

// The points of the line strip a line list's segments join up to (each segment starting
// where the one before it ends), as the batch writes a strip; empty where they do not.
inline std::vector<Vtx> StripOf(const Draw& d) {
  const std::vector<Vtx>& v = d.vertices;
  if (d.topology != gpu::Topology::LineList || v.size() < 2 || v.size() % 2 != 0) return {};
  std::vector<Vtx> points{v[0]};
  for (size_t i = 0; i < v.size(); i += 2) {
    if (!(v[i] == points.back())) return {};
    points.push_back(v[i + 1]);
  }
  return points;
}

// Capture-mode device: every draw the batch makes is recorded with its vertices.
class DrawCaptureTest : public GrCaptureTest {
protected:
  void SetUp() override {
    GrCaptureTest::SetUp();
    GR_Draw_ResetColour();
    GR_Draw_SetCirclePrecision(24);
    GR_Draw_SetCornerIdMode(false);
  }

  // Flushes and answers the draws since the last call.
  std::vector<Draw> Draws() {
    GR_Batch_Flush();
    std::vector<Draw> out;
    if (!log()) return out;
    for (const gpu::CapturedDraw& d : log()->draws) {
      Draw r{d.topology, d.stride, {}};
      for (uint32_t i = 0; i < d.vertexCount; ++i) {
        const uint8_t* p = d.vertices.data() + size_t(i) * d.stride;
        Vtx v{};
        if (d.stride == 16) {
          std::memcpy(&v.x, p, 4);
          std::memcpy(&v.y, p + 4, 4);
          std::memcpy(&v.colour, p + 12, 4);
        } else if (d.stride == 24) {
          std::memcpy(&v.colour, p + 8, 4);
          std::memcpy(&v.x, p + 12, 4);
          std::memcpy(&v.y, p + 16, 4);
        }
        r.vertices.push_back(v);
      }
      out.push_back(std::move(r));
    }
    log()->Clear();
    return out;
  }

  ErrorLog errors;
};

}  // namespace drawtest
