// The GPU layer on the real device (OpenGL on the offscreen SDL driver when the test
// runs headless), the null device and the recorder.
#include <gtest/gtest.h>
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gpu.h"
#include "platform/gpu_backends.h"
#include "platform/os.h"
#include "platform/window.h"
#include "support/run_program.h"

namespace {

const char* kVs = R"(#version 330 core
in vec3 in_POSITION0;
in vec4 in_COLOR0;
out vec4 v_col;
void main() { v_col = in_COLOR0; gl_Position = vec4(in_POSITION0, 1.0); }
)";
const char* kPs = R"(#version 330 core
in vec4 v_col;
out vec4 o_col;
void main() { o_col = v_col; }
)";

struct Vtx { float x, y, z; uint32_t colour; };

std::string g_logged;
void KeepLog(const char* text) { g_logged += text; }

class GpuTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(win::Init());
    win::WindowDesc d;
    d.title = "gpu test";
    d.width = 64;
    d.height = 48;
    window = win::CreateWindow(d);
    ASSERT_NE(window, 0u);
  }
  void TearDown() override {
    dev.reset();
    win::Shutdown();
  }
  void Open(bool capture) {
    gpu::SetCaptureMode(capture);
    dev = gpu::CreateDevice(window);
    gpu::SetCaptureMode(false);
    ASSERT_TRUE(dev);
  }
  // A device whose fill statistics reach g_logged after every present (the caller gives the
  // log sink back).
  // Whether the device is a real one; the log goes back to its usual sink when not.
  bool OpenWithFillStats() {
    setenv("VX_GPU_FILL_STATS", "1", 1);
    g_logged.clear();
    os::SetLogSink(KeepLog);
    Open(false);
    unsetenv("VX_GPU_FILL_STATS");
    if (!dev->IsReal()) os::SetLogSink(nullptr);
    return dev->IsReal();
  }
  // A colour target the back buffer's size (that size in *w, *h).
  gpu::TextureH WindowSizedTarget(int* w, int* h) {
    dev->BackBufferSize(w, h);
    gpu::TextureDesc td;
    td.width = *w;
    td.height = *h;
    td.renderTarget = true;
    return dev->CreateTexture(td, nullptr, 0);
  }
  // A depth and stencil target of w x h.
  gpu::TextureH DepthTarget(int w, int h) {
    gpu::TextureDesc td;
    td.width = w;
    td.height = h;
    td.format = gpu::Format::D24S8;
    td.renderTarget = true;
    return dev->CreateTexture(td, nullptr, 0);
  }
  // A 32 x 32 off-screen colour target, bound with a full viewport.
  gpu::TextureH MakeTarget() {
    gpu::TextureDesc td;
    td.width = td.height = 32;
    td.renderTarget = true;
    gpu::TextureH t = dev->CreateTexture(td, nullptr, 0);
    dev->SetRenderTargets(&t, 1, {});
    gpu::Viewport v;
    v.width = v.height = 32;
    dev->SetViewport(v);
    return t;
  }
  uint32_t Pixel(gpu::TextureH t, int x, int y) {
    uint32_t p = 0xDEADBEEF;
    EXPECT_TRUE(dev->ReadPixels(t, x, y, 1, 1, &p, 4));
    return p;
  }
  static gpu::DepthStencilDesc NoDepth() {
    gpu::DepthStencilDesc dd;
    dd.depthEnable = false;
    return dd;
  }
  // Triangles in their vertex colours, or in what `pixelSource` makes of them (it may
  // sample slot 0 as tex0).
  // `scissor` (left, top, right, bottom), when given, cuts the draw to that rectangle.
  void DrawTriangles(const std::vector<Vtx>& v, const gpu::DepthStencilDesc& dd = NoDepth(),
                     const char* pixelSource = kPs, const int* scissor = nullptr) {
    gpu::ProgramDesc pd;
    pd.vertexSource = kVs;
    pd.pixelSource = pixelSource;
    pd.samplers[0] = "tex0";
    std::string log;
    gpu::ProgramH prog = dev->CreateProgram(pd, &log);
    ASSERT_TRUE(prog) << log;
    gpu::InputElement el[2] = {{gpu::Semantic::Position, 0, gpu::AttribFormat::Float3, 0},
                               {gpu::Semantic::Color, 0, gpu::AttribFormat::UNorm8x4, 12}};
    gpu::LayoutH layout = dev->CreateInputLayout(el, 2);
    gpu::BufferDesc bd;
    bd.bytes = uint32_t(sizeof(Vtx) * 64);
    bd.dynamic = true;
    gpu::BufferH vb = dev->CreateBuffer(bd, nullptr);
    void* p = dev->Map(vb, gpu::MapMode::Discard);
    ASSERT_NE(p, nullptr);
    std::memcpy(p, v.data(), v.size() * sizeof(Vtx));
    dev->Unmap(vb);
    gpu::RasterDesc rd;
    rd.cull = gpu::Cull::None;
    rd.scissorEnable = scissor != nullptr;
    dev->SetRasterState(dev->CreateRasterState(rd));
    if (scissor) dev->SetScissor(scissor[0], scissor[1], scissor[2], scissor[3]);
    dev->SetDepthStencilState(dev->CreateDepthStencilState(dd), 0);
    dev->SetBlendState(dev->CreateBlendState(gpu::BlendDesc{}), nullptr);
    dev->SetProgram(prog);
    dev->SetInputLayout(layout);
    dev->SetVertexBuffer(vb, sizeof(Vtx), 0);
    dev->Draw(gpu::Topology::TriangleList, uint32_t(v.size()), 0);
  }

  win::Handle window = 0;
  std::unique_ptr<gpu::Device> dev;
};

TEST_F(GpuTest, ClearReadsBackTheColour) {
  Open(false);
  gpu::TextureH t = MakeTarget();
  const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
  dev->ClearColour(0, red);
  if (!dev->IsReal()) GTEST_SKIP() << "no OpenGL: the null device reads zeros";
  EXPECT_EQ(Pixel(t, 0, 0), 0xFF0000FFu);
  EXPECT_EQ(Pixel(t, 31, 31), 0xFF0000FFu);
  EXPECT_TRUE(dev->Present(0));
}

TEST_F(GpuTest, ClearIgnoresScissorAndViewport) {
  Open(false);
  if (!dev->IsReal()) GTEST_SKIP() << "no OpenGL";
  gpu::TextureH t = MakeTarget();
  gpu::RasterDesc rd;
  rd.scissorEnable = true;
  dev->SetRasterState(dev->CreateRasterState(rd));
  dev->SetScissor(0, 0, 4, 4);
  const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
  dev->ClearColour(0, green);
  EXPECT_EQ(Pixel(t, 20, 20), 0xFF00FF00u);
}

// Clip y = +1 is the top row, and row 0 reads back first.
TEST_F(GpuTest, TriangleLandsTopLeftInTargetAndReadBack) {
  Open(false);
  if (!dev->IsReal()) GTEST_SKIP() << "no OpenGL";
  gpu::TextureH t = MakeTarget();
  const float black[4] = {0, 0, 0, 1};
  dev->ClearColour(0, black);
  // A triangle covering the top-left quarter only.
  DrawTriangles({{-1, 1, 0.5f, 0xFF00FF00u}, {0, 1, 0.5f, 0xFF00FF00u}, {-1, 0, 0.5f, 0xFF00FF00u}});
  EXPECT_EQ(Pixel(t, 2, 2), 0xFF00FF00u);
  EXPECT_EQ(Pixel(t, 29, 29), 0xFF000000u);
  EXPECT_EQ(Pixel(t, 2, 29), 0xFF000000u);
}

TEST_F(GpuTest, ReadPixelsRejectsRectanglesOutsideTheTexture) {
  Open(false);
  if (!dev->IsReal()) GTEST_SKIP() << "no OpenGL";
  gpu::TextureH t = MakeTarget();
  uint32_t buf[4];
  EXPECT_FALSE(dev->ReadPixels(t, 31, 31, 2, 2, buf, 8));
  EXPECT_FALSE(dev->ReadPixels(t, -1, 0, 1, 1, buf, 4));
}

TEST_F(GpuTest, UploadedTextureReadsBackRowsTopDown) {
  Open(false);
  if (!dev->IsReal()) GTEST_SKIP() << "no OpenGL";
  uint32_t px[4] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu};
  gpu::TextureDesc td;
  td.width = td.height = 2;
  gpu::TextureH t = dev->CreateTexture(td, px, 8);
  ASSERT_TRUE(t);
  uint32_t out[4] = {};
  ASSERT_TRUE(dev->ReadPixels(t, 0, 0, 2, 2, out, 8));
  EXPECT_EQ(0, std::memcmp(px, out, sizeof px));
  gpu::TextureH copy = MakeTarget();
  dev->CopyTextureRegion(copy, 5, 6, t, 0, 1, 2, 1);
  EXPECT_EQ(Pixel(copy, 5, 6), 0xFFFF0000u);
  EXPECT_EQ(Pixel(copy, 6, 6), 0xFFFFFFFFu);
}

// The frame's last copy: the texture's top row lands on the back buffer's top row, and a
// texture of another size is left to the caller's stretched draw.
TEST_F(GpuTest, CopyToBackBufferKeepsTheTopRowOnTopAndNeedsTheSameSize) {
  Open(false);
  if (!dev->IsReal()) GTEST_SKIP() << "no OpenGL";
  int bw = 0, bh = 0;
  dev->BackBufferSize(&bw, &bh);
  ASSERT_GT(bw, 2);
  ASSERT_GT(bh, 2);
  std::vector<uint32_t> px(size_t(bw) * bh, 0xFF000000u);
  for (int x = 0; x < bw; ++x) px[size_t(x)] = 0xFF0000FFu;                          // top row red
  for (int x = 0; x < bw; ++x) px[size_t(bh - 1) * bw + x] = 0xFF00FF00u;          // bottom row green
  px[size_t(bw) + 1] = 0xFFFF0000u;                                                 // (1, 1) blue
  gpu::TextureDesc td;
  td.width = bw;
  td.height = bh;
  td.renderTarget = true;
  gpu::TextureH t = dev->CreateTexture(td, px.data(), bw * 4);
  ASSERT_TRUE(t);
  ASSERT_TRUE(dev->CopyToBackBuffer(t));
  std::vector<uint32_t> out(px.size(), 0xDEADBEEFu);
  ASSERT_TRUE(dev->ReadPixels({}, 0, 0, bw, bh, out.data(), bw * 4));
  EXPECT_EQ(out[0], 0xFF0000FFu);
  EXPECT_EQ(out[size_t(bw) + 1], 0xFFFF0000u);
  EXPECT_EQ(out[size_t(bh - 1) * bw], 0xFF00FF00u);
  EXPECT_EQ(out, px);

  td.width = bw / 2;
  gpu::TextureH half = dev->CreateTexture(td, nullptr, 0);
  ASSERT_TRUE(half);
  EXPECT_FALSE(dev->CopyToBackBuffer(half));
  EXPECT_FALSE(dev->CopyToBackBuffer({}));
}

// Work that would leave a texture as it is gets skipped (a clear to the colour it holds, a
// clear a whole copy then covers, the same copy again, an unchanged frame's present): what
// every later read sees is what doing all of it gives.
TEST_F(GpuTest, SkippedClearsCopiesAndPresentsLeaveThePixelsTheyWouldMake) {
  Open(false);
  if (!dev->IsReal()) GTEST_SKIP() << "no OpenGL";
  int bw = 0, bh = 0;
  dev->BackBufferSize(&bw, &bh);
  const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1}, blue[4] = {0, 0, 1, 1};
  gpu::TextureDesc td;
  td.width = bw;
  td.height = bh;
  td.renderTarget = true;
  gpu::TextureH picture = dev->CreateTexture(td, nullptr, 0);
  gpu::TextureH screen = dev->CreateTexture(td, nullptr, 0);
  ASSERT_TRUE(picture && screen);
  auto clear = [&](gpu::TextureH t, const float* c) {
    dev->SetRenderTargets(&t, 1, {});
    dev->ClearColour(0, c);
  };
  auto back = [&](int x, int y) {
    uint32_t p = 0;
    EXPECT_TRUE(dev->ReadPixels({}, x, y, 1, 1, &p, 4));
    return p;
  };
  clear(picture, blue);
  for (int frame = 0; frame < 3; ++frame) {
    // The screen is cleared, then the whole picture copied over it; then presented.
    clear(screen, green);
    dev->CopyTextureRegion(screen, 0, 0, picture, 0, 0, bw, bh);
    EXPECT_EQ(Pixel(screen, 3, 3), 0xFFFF0000u) << frame;
    ASSERT_TRUE(dev->CopyToBackBuffer(screen));
    EXPECT_TRUE(dev->PresentIfChanged(0));
  }
  // A clear that is read, not covered, happens; so does a clear after another colour.
  clear(screen, green);
  EXPECT_EQ(Pixel(screen, 0, 0), 0xFF00FF00u);
  clear(screen, red);
  clear(screen, green);
  EXPECT_EQ(Pixel(screen, 5, 5), 0xFF00FF00u);
  // A copy over part of a cleared texture keeps the clear around it.
  gpu::TextureH small = MakeTarget();
  clear(small, red);
  clear(screen, green);
  dev->CopyTextureRegion(screen, 1, 1, small, 0, 0, 2, 2);
  EXPECT_EQ(Pixel(screen, 0, 0), 0xFF00FF00u);
  EXPECT_EQ(Pixel(screen, 1, 1), 0xFF0000FFu);
  EXPECT_EQ(Pixel(screen, 3, 3), 0xFF00FF00u);
  // The picture changes: the same copy now brings the new pixels, and they are presented.
  clear(picture, red);
  dev->CopyTextureRegion(screen, 0, 0, picture, 0, 0, bw, bh);
  EXPECT_EQ(Pixel(screen, 3, 3), 0xFF0000FFu);
  ASSERT_TRUE(dev->CopyToBackBuffer(screen));
  EXPECT_TRUE(dev->PresentIfChanged(0));
  // A present the caller asks for whatever happened still shows the last picture.
  EXPECT_TRUE(dev->Present(0));
  EXPECT_EQ(back(2, 2), 0xFF0000FFu);
  // A texture drawn into is no longer what its last clear made it.
  clear(small, red);
  DrawTriangles({{-1, 1, 0, 0xFF00FF00u}, {3, 1, 0, 0xFF00FF00u}, {-1, -3, 0, 0xFF00FF00u}});
  clear(small, red);
  EXPECT_EQ(Pixel(small, 4, 4), 0xFF0000FFu);
}

// A frame's clear of colour and depth, then a clear to another colour (a room's background
// colour) before anything is drawn: only the last colour clear is made, and the target
// reads as if all of them were.
TEST_F(GpuTest, AColourClearThatADepthClearFollowsCanStillBeReplaced) {
  if (!OpenWithFillStats()) GTEST_SKIP() << "no OpenGL";
  int bw = 0, bh = 0;
  const gpu::TextureH picture = WindowSizedTarget(&bw, &bh);
  const gpu::TextureH depth = DepthTarget(bw, bh);
  ASSERT_TRUE(picture && depth);
  const float black[4] = {0, 0, 0, 1}, grey[4] = {0.25f, 0.25f, 0.25f, 1};
  dev->SetRenderTargets(&picture, 1, depth);
  dev->ClearColour(0, black);
  dev->ClearDepthStencil(1.0f, 0);
  dev->ClearColour(0, grey);
  g_logged.clear();
  ASSERT_TRUE(dev->CopyToBackBuffer(picture));
  ASSERT_TRUE(dev->Present(0));
  EXPECT_NE(g_logged.find("cleared 1.00 "), std::string::npos) << g_logged;
  EXPECT_EQ(Pixel(picture, 3, 3), 0xFF404040u);
  os::SetLogSink(nullptr);
}

// On the software renderer, moving a whole target's picture (into the window, or into
// another target) copies memory: no fragment program runs for it. The fill statistics of
// one frame tell how many windows of pixels were shaded.
TEST_F(GpuTest, WholeTargetCopiesShadeNoPixelOnTheSoftwareRenderer) {
  OpenWithFillStats();
  if (!dev->IsReal() || g_logged.find("llvmpipe") == std::string::npos) {
    os::SetLogSink(nullptr);
    GTEST_SKIP() << "not the software renderer";
  }
  int bw = 0, bh = 0;
  const gpu::TextureH picture = WindowSizedTarget(&bw, &bh), screen = WindowSizedTarget(&bw, &bh);
  ASSERT_TRUE(picture && screen);
  const float colours[2][4] = {{0.25f, 0.5f, 0.75f, 1.0f}, {1.0f, 0.5f, 0.0f, 0.5f}};
  struct Case { const char* what; bool viaScreen; };
  const Case cases[] = {{"the present of a target", false}, {"a copy between targets, then the present", true}};
  int frame = 0;
  for (const Case& c : cases) {
    dev->SetRenderTargets(&picture, 1, {});
    dev->ClearColour(0, colours[frame++ % 2]);
    if (c.viaScreen) dev->CopyTextureRegion(screen, 0, 0, picture, 0, 0, bw, bh);
    g_logged.clear();
    ASSERT_TRUE(dev->CopyToBackBuffer(c.viaScreen ? screen : picture));
    ASSERT_TRUE(dev->Present(0));
    EXPECT_NE(g_logged.find("shaded 0.00 "), std::string::npos) << c.what << ": " << g_logged;
  }
  os::SetLogSink(nullptr);
}

// A whole copy into a texture of the same size and kind is kept owed: whatever happens
// next to either texture, every read (of both, and of the window showing the copy) sees
// what making the copy at once gives.
TEST_F(GpuTest, AnOwedWholeCopyReadsAsIfMadeAtOnce) {
  Open(false);
  if (!dev->IsReal()) GTEST_SKIP() << "no OpenGL";
  int bw = 0, bh = 0;
  dev->BackBufferSize(&bw, &bh);
  const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1}, blue[4] = {0, 0, 1, 1};
  const uint32_t kRed = 0xFF0000FFu, kGreen = 0xFF00FF00u, kBlue = 0xFFFF0000u, kWhite = 0xFFFFFFFFu;
  gpu::TextureDesc td;
  td.width = bw;
  td.height = bh;
  td.renderTarget = true;
  auto clear = [&](gpu::TextureH t, const float* c) {
    dev->SetRenderTargets(&t, 1, {});
    gpu::Viewport v;
    v.width = bw;
    v.height = bh;
    dev->SetViewport(v);
    dev->ClearColour(0, c);
  };
  // A white triangle over the top-left corner of the target.
  auto corner = [&](gpu::TextureH t) {
    dev->SetRenderTargets(&t, 1, {});
    DrawTriangles({{-1, 1, 0, kWhite}, {0, 1, 0, kWhite}, {-1, 0, 0, kWhite}});
  };
  auto back = [&](int x, int y) {
    uint32_t p = 0;
    EXPECT_TRUE(dev->ReadPixels({}, x, y, 1, 1, &p, 4));
    return p;
  };
  struct Case {
    const char* what;
    std::function<void(gpu::TextureH picture, gpu::TextureH screen)> next;
    uint32_t pictureCorner, pictureMiddle, screenCorner, screenMiddle;
  };
  const std::vector<Case> cases = {
      {"nothing", [](gpu::TextureH, gpu::TextureH) {}, kRed, kRed, kRed, kRed},
      {"the source cleared", [&](gpu::TextureH p, gpu::TextureH) { clear(p, green); }, kGreen, kGreen, kRed, kRed},
      {"the source cleared, then drawn on",
       [&](gpu::TextureH p, gpu::TextureH) { clear(p, green); corner(p); }, kWhite, kGreen, kRed, kRed},
      {"the source drawn on", [&](gpu::TextureH p, gpu::TextureH) { corner(p); }, kWhite, kRed, kRed, kRed},
      {"the source written from memory",
       [&](gpu::TextureH p, gpu::TextureH) {
         std::vector<uint32_t> px(size_t(bw) * bh, kBlue);
         dev->UpdateTexture(p, 0, 0, 0, bw, bh, px.data(), bw * 4);
       },
       kBlue, kBlue, kRed, kRed},
      {"the source freed", [&](gpu::TextureH p, gpu::TextureH) { dev->DestroyTexture(p); }, 0, 0, kRed, kRed},
      {"the target cleared", [&](gpu::TextureH, gpu::TextureH s) { clear(s, blue); }, kRed, kRed, kBlue, kBlue},
      {"the target drawn on", [&](gpu::TextureH, gpu::TextureH s) { corner(s); }, kRed, kRed, kWhite, kRed},
      {"part of the target copied over",
       [&](gpu::TextureH, gpu::TextureH s) {
         gpu::TextureDesc small = td;
         small.width = small.height = 4;
         gpu::TextureH b = dev->CreateTexture(small, nullptr, 0);
         clear(b, blue);
         dev->CopyTextureRegion(s, 0, 0, b, 0, 0, 4, 4);
       },
       kRed, kRed, kBlue, kRed},
      {"the target copied back whole, then the source cleared",
       [&](gpu::TextureH p, gpu::TextureH s) {
         dev->CopyTextureRegion(p, 0, 0, s, 0, 0, bw, bh);
         clear(p, green);
       },
       kGreen, kGreen, kRed, kRed},
  };
  for (const Case& c : cases) {
    gpu::TextureH picture = dev->CreateTexture(td, nullptr, 0), screen = dev->CreateTexture(td, nullptr, 0);
    ASSERT_TRUE(picture && screen);
    clear(screen, blue);
    clear(picture, red);
    dev->CopyTextureRegion(screen, 0, 0, picture, 0, 0, bw, bh);
    c.next(picture, screen);
    const bool pictureLives = std::string(c.what) != "the source freed";
    if (pictureLives) {
      EXPECT_EQ(Pixel(picture, 1, 1), c.pictureCorner) << c.what;
      EXPECT_EQ(Pixel(picture, bw - 2, bh - 2), c.pictureMiddle) << c.what;
    }
    EXPECT_EQ(Pixel(screen, 1, 1), c.screenCorner) << c.what;
    EXPECT_EQ(Pixel(screen, bw - 2, bh - 2), c.screenMiddle) << c.what;
    ASSERT_TRUE(dev->CopyToBackBuffer(screen)) << c.what;
    EXPECT_EQ(back(1, 1), c.screenCorner) << c.what;
    EXPECT_EQ(back(bw - 2, bh - 2), c.screenMiddle) << c.what;
    ASSERT_TRUE(dev->Present(0));
    // Drawn into afterwards, the screen still starts from the copy.
    corner(screen);
    EXPECT_EQ(Pixel(screen, bw - 2, bh - 2), c.screenMiddle) << c.what;
    dev->DestroyTexture(screen);
    if (pictureLives) dev->DestroyTexture(picture);
  }
}

// A frame whose picture is cleared, copied whole into the screen texture and presented
// from there moves its pixels between targets not at all: the window takes the picture.
TEST_F(GpuTest, APresentedWholeCopyMovesNoPixelBetweenTargets) {
  if (!OpenWithFillStats()) GTEST_SKIP() << "no OpenGL";
  int bw = 0, bh = 0;
  const gpu::TextureH picture = WindowSizedTarget(&bw, &bh), screen = WindowSizedTarget(&bw, &bh);
  ASSERT_TRUE(picture && screen);
  const float colours[2][4] = {{0.25f, 0.5f, 0.75f, 1.0f}, {1.0f, 0.5f, 0.0f, 0.5f}};
  for (int frame = 0; frame < 4; ++frame) {
    dev->SetRenderTargets(&picture, 1, {});
    dev->ClearColour(0, colours[frame % 2]);
    dev->CopyTextureRegion(screen, 0, 0, picture, 0, 0, bw, bh);
    g_logged.clear();
    ASSERT_TRUE(dev->CopyToBackBuffer(screen));
    ASSERT_TRUE(dev->Present(0));
    EXPECT_NE(g_logged.find(" copied 0.00 "), std::string::npos) << frame << ": " << g_logged;
    EXPECT_NE(g_logged.find(" flipped 1.00"), std::string::npos) << frame << ": " << g_logged;
  }
  os::SetLogSink(nullptr);
}

// A frame clears its target's depth the same way every time. Draws that can write neither
// depth nor stencil leave that clear standing, so the next one fills nothing; a draw that
// may write either makes the next clear happen, and the depth test then sees the clear.
TEST_F(GpuTest, ADepthClearIsSkippedOnlyWhileNothingCouldWriteDepth) {
  if (!OpenWithFillStats()) GTEST_SKIP() << "no OpenGL";
  int bw = 0, bh = 0;
  const gpu::TextureH picture = WindowSizedTarget(&bw, &bh);
  const gpu::TextureH depth = DepthTarget(bw, bh);
  ASSERT_TRUE(picture && depth);
  gpu::DepthStencilDesc off = NoDepth(), testOnly, testAndWrite, stencil = NoDepth();
  testOnly.depthWrite = false;
  stencil.stencilEnable = true;
  stencil.front.pass = stencil.back.pass = gpu::StencilOp::Replace;
  struct Case { const char* what; gpu::DepthStencilDesc state; bool clearNeeded; };
  const Case cases[] = {{"depth and stencil off", off, false},
                        {"depth tested, not written", testOnly, false},
                        {"depth written", testAndWrite, true},
                        {"stencil written", stencil, true}};
  // A whole-target triangle at depth z in `colour`.
  auto cover = [&](float z, uint32_t colour, const gpu::DepthStencilDesc& state) {
    DrawTriangles({{-1, 1, z, colour}, {3, 1, z, colour}, {-1, -3, z, colour}}, state);
  };
  const float black[4] = {0, 0, 0, 1};
  for (const Case& c : cases) {
    dev->SetRenderTargets(&picture, 1, depth);
    gpu::Viewport v;
    v.width = bw;
    v.height = bh;
    dev->SetViewport(v);
    dev->ClearColour(0, black);
    dev->ClearDepthStencil(1.0f, 0);
    cover(0.5f, 0xFF0000FFu, c.state);
    ASSERT_TRUE(dev->Present(0));
    g_logged.clear();
    dev->ClearDepthStencil(1.0f, 0);
    ASSERT_TRUE(dev->Present(0));
    EXPECT_NE(g_logged.find(c.clearNeeded ? " depth cleared 1.00" : " depth cleared 0.00"), std::string::npos)
        << c.what << ": " << g_logged;
    // Nearer than the cleared depth, farther than the first draw: drawn only when the
    // clear really took the first draw's depth away.
    cover(0.75f, 0xFF00FF00u, testOnly);
    EXPECT_EQ(Pixel(picture, 2, 2), 0xFF00FF00u) << c.what;
  }
  os::SetLogSink(nullptr);
}

// A figure ("cleared", "copied") of the last frame whose fill statistics were logged, in
// windows (-1: none).
double FillFigure(const std::string& log, const std::string& name) {
  const size_t line = log.rfind("shaded ");
  const size_t at = line == std::string::npos ? line : log.find(" " + name + " ", line);
  return at == std::string::npos ? -1 : std::atof(log.c_str() + at + name.size() + 2);
}

// A whole clear of one texture keeps waiting while other textures are cleared, drawn,
// copied or freed, and is made at its own texture's first use, replaced by a later clear
// of it or dropped when a copy covers it. What is read back is what making every clear at
// once gives; the frame's cleared and copied areas count only the clears and copies
// really made.
TEST_F(GpuTest, AWaitingClearOutlivesWorkOnOtherTargets) {
  if (!OpenWithFillStats()) GTEST_SKIP() << "no OpenGL";
  int bw = 0, bh = 0;
  dev->BackBufferSize(&bw, &bh);
  constexpr int kSmall = 16;
  const double small = double(kSmall) * kSmall / (double(bw) * bh);
  const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1}, blue[4] = {0, 0, 1, 1}, grey[4] = {0.25f, 0.25f, 0.25f, 1};
  const uint32_t kRed = 0xFF0000FFu, kGreen = 0xFF00FF00u, kBlue = 0xFFFF0000u, kGrey = 0xFF404040u,
                 kWhite = 0xFFFFFFFFu;
  // Textures of a case: A and P the window's size, B to E small.
  enum { A, P, B, C, D, E, kCount };
  gpu::TextureH tex[kCount];
  auto size = [&](int i, int* w, int* h) {
    *w = i == A || i == P ? bw : kSmall;
    *h = i == A || i == P ? bh : kSmall;
  };
  auto bind = [&](int i) {
    dev->SetRenderTargets(&tex[i], 1, {});
    gpu::Viewport v;
    size(i, &v.width, &v.height);
    dev->SetViewport(v);
  };
  auto clear = [&](int i, const float* c) {
    bind(i);
    dev->ClearColour(0, c);
  };
  const std::vector<Vtx> corner = {{-1, 1, 0, kWhite}, {0, 1, 0, kWhite}, {-1, 0, 0, kWhite}};
  // A white triangle over the top-left corner of the texture.
  auto draw = [&](int i) {
    bind(i);
    DrawTriangles(corner);
  };
  // The whole texture white, cut to the scissor (left, top, right, bottom).
  const std::vector<Vtx> whole = {{-1, 1, 0, kWhite}, {3, 1, 0, kWhite}, {-1, -3, 0, kWhite}};
  auto drawCut = [&](int i, std::vector<int> scissor) {
    bind(i);
    DrawTriangles(whole, NoDepth(), kPs, scissor.data());
  };
  auto copyWithin = [&](int i, int dx, int dy, int sx, int sy, int w, int h) {
    dev->CopyTextureRegion(tex[i], dx, dy, tex[i], sx, sy, w, h);
  };
  const double window = double(bw) * bh;
  // The same corner in the colour of texel (0, 0) of texture `from`.
  auto drawSampling = [&](int i, int from) {
    bind(i);
    dev->SetTexture(0, tex[from]);
    DrawTriangles(corner, NoDepth(),
                  "#version 330 core\nuniform sampler2D tex0;\nout vec4 o_col;\n"
                  "void main() { o_col = texelFetch(tex0, ivec2(0, 0), 0); }\n");
    dev->SetTexture(0, {});
  };
  struct Read { int tex, x, y; uint32_t colour; };
  struct Case {
    const char* what;
    std::function<void()> run;
    std::vector<Read> reads;
    double cleared, copied;   // windows the frame clears and copies
  };
  const std::vector<Case> cases = {
      {"a target cleared twice around the clear and draw of another",
       [&] { clear(A, red); clear(B, green); draw(B); clear(A, blue); draw(A); },
       {{A, 1, 1, kWhite}, {A, bw - 2, bh - 2, kBlue}, {B, 1, 1, kWhite}, {B, kSmall - 2, kSmall - 2, kGreen}},
       1 + small, 0},
      {"a waiting clear sampled by a draw into another target",
       [&] { clear(A, red); clear(B, green); drawSampling(B, A); },
       {{B, 1, 1, kRed}, {B, kSmall - 2, kSmall - 2, kGreen}, {A, bw - 2, bh - 2, kRed}},
       1 + small, 0},
      {"a waiting clear copied into another target it covers",
       [&] { clear(A, red); clear(B, green); dev->CopyTextureRegion(tex[B], 0, 0, tex[A], 0, 0, kSmall, kSmall); },
       {{B, 1, 1, kRed}, {B, kSmall - 2, kSmall - 2, kRed}, {A, 1, 1, kRed}},
       1, small},
      {"a waiting clear copied into part of another target",
       [&] { clear(A, red); clear(B, green); dev->CopyTextureRegion(tex[B], 2, 2, tex[A], 0, 0, 4, 4); },
       {{B, 3, 3, kRed}, {B, kSmall - 2, kSmall - 2, kGreen}, {A, 1, 1, kRed}},
       1 + small, 16 / (double(bw) * bh)},
      {"a waiting clear of a texture then freed",
       [&] { clear(A, red); clear(B, green); dev->DestroyTexture(tex[A]); tex[A] = {}; draw(B); },
       {{B, 1, 1, kWhite}, {B, kSmall - 2, kSmall - 2, kGreen}},
       small, 0},
      {"more waiting clears than are kept",
       [&] {
         clear(A, red); clear(B, green); clear(C, blue); clear(D, grey); clear(E, red);
         clear(A, red);   // made when E's clear took its place: already this colour
         draw(E);
       },
       {{A, 1, 1, kRed}, {B, 1, 1, kGreen}, {C, 1, 1, kBlue}, {D, 1, 1, kGrey}, {E, 1, 1, kWhite}, {E, 5, 5, kRed}},
       1 + 4 * small, 0},
      {"a waiting clear replaced while others wait",
       [&] { clear(A, red); clear(B, green); clear(A, grey); clear(C, blue); draw(B); },
       {{A, 1, 1, kGrey}, {B, 1, 1, kWhite}, {B, 5, 5, kGreen}, {C, 1, 1, kBlue}},
       1 + 2 * small, 0},
      {"a waiting clear covered by a whole copy while another waits",
       [&] { clear(P, green); clear(A, red); clear(B, blue); dev->CopyTextureRegion(tex[A], 0, 0, tex[P], 0, 0, bw, bh); draw(B); },
       {{A, 1, 1, kGreen}, {A, bw - 2, bh - 2, kGreen}, {B, 1, 1, kWhite}, {B, 5, 5, kBlue}},
       1 + small, 0},
      // A picture drawn into one corner under a scissor and copied over the rest, as a
      // tiled background is: the clear is made in the corner alone.
      {"a waiting clear under a draw cut to a corner, the corner copied over the rest",
       [&] {
         clear(A, red);
         drawCut(A, {0, 0, 8, 4});
         // Each copy doubles what is done, as the batch repeats a tile.
         for (int done = 8; done < bw; done += std::min(done, bw - done))
           copyWithin(A, done, 0, 0, 0, std::min(done, bw - done), 4);
         for (int done = 4; done < bh; done += std::min(done, bh - done))
           copyWithin(A, 0, done, 0, 0, bw, std::min(done, bh - done));
       },
       {{A, 1, 1, kWhite}, {A, 12, 2, kWhite}, {A, bw - 1, 3, kWhite}, {A, 5, 6, kWhite}, {A, bw - 2, bh - 2, kWhite}},
       32 / window, (double(bw) * bh - 32) / window},
      {"a waiting clear under a draw cut to a rectangle, then read before the rest is covered",
       [&] {
         clear(A, red);
         drawCut(A, {2, 3, 10, 7});
         copyWithin(A, 10, 3, 2, 3, 8, 4);
       },
       {{A, 2, 3, kWhite}, {A, 17, 6, kWhite}, {A, 1, 3, kRed}, {A, 18, 5, kRed}, {A, 5, 2, kRed}, {A, 5, 7, kRed},
        {A, bw - 2, bh - 2, kRed}},
       1 - 32 / window, 32 / window},
      {"a waiting clear under a cut draw, then a copy from where the clear still waits",
       [&] {
         clear(A, red);
         drawCut(A, {0, 0, 8, 8});
         copyWithin(A, 0, 8, 8, 0, 8, 8);
       },
       {{A, 1, 1, kWhite}, {A, 1, 9, kRed}, {A, 9, 1, kRed}, {A, bw - 2, bh - 2, kRed}},
       1, 64 / window},
      {"a waiting clear under two draws cut to rectangles apart",
       [&] {
         clear(A, red);
         drawCut(A, {0, 0, 4, 4});
         drawCut(A, {20, 20, 24, 24});
       },
       {{A, 1, 1, kWhite}, {A, 21, 21, kWhite}, {A, 10, 10, kRed}, {A, bw - 2, bh - 2, kRed}},
       1, 0},
      {"a waiting clear under a cut draw that samples the target",
       [&] {
         clear(A, red);
         bind(A);
         dev->SetTexture(0, tex[A]);
         const int cut[4] = {0, 0, 4, 4};
         DrawTriangles(whole, NoDepth(),
                       "#version 330 core\nuniform sampler2D tex0;\nout vec4 o_col;\n"
                       "void main() { o_col = texelFetch(tex0, ivec2(8, 8), 0); }\n", cut);
         dev->SetTexture(0, {});
       },
       {{A, 1, 1, kRed}, {A, 8, 8, kRed}, {A, bw - 2, bh - 2, kRed}},
       1, 0},
      {"a clear after an owed whole copy, then the copy's source drawn on",
       [&] {
         clear(P, green); draw(P); dev->CopyTextureRegion(tex[A], 0, 0, tex[P], 0, 0, bw, bh);
         clear(A, red); clear(B, blue); draw(P);
       },
       {{A, 1, 1, kRed}, {A, bw - 2, bh - 2, kRed}, {P, 1, 1, kWhite}, {P, bw - 2, bh - 2, kGreen}, {B, 1, 1, kBlue}},
       2 + small, 0},
  };
  for (const Case& c : cases) {
    for (int i = 0; i < kCount; ++i) {
      gpu::TextureDesc td;
      size(i, &td.width, &td.height);
      td.renderTarget = true;
      tex[i] = dev->CreateTexture(td, nullptr, 0);
      ASSERT_TRUE(tex[i]);
    }
    ASSERT_TRUE(dev->Present(0));
    g_logged.clear();
    c.run();
    for (const Read& r : c.reads) EXPECT_EQ(Pixel(tex[r.tex], r.x, r.y), r.colour) << c.what << ", texture " << r.tex;
    ASSERT_TRUE(dev->Present(0));
    EXPECT_NEAR(FillFigure(g_logged, "cleared"), c.cleared, 0.006) << c.what << ": " << g_logged;
    EXPECT_NEAR(FillFigure(g_logged, "copied"), c.copied, 0.006) << c.what << ": " << g_logged;
    for (gpu::TextureH& t : tex) {
      if (t) dev->DestroyTexture(t);
      t = {};
    }
  }
  os::SetLogSink(nullptr);
}

// A multisampled target is resolved before it is read.
TEST_F(GpuTest, MultisampledTargetsResolveBeforeReadBack) {
  Open(false);
  if (!dev->IsReal() || !dev->SupportsSamples(gpu::Format::RGBA8, 4)) GTEST_SKIP() << "no 4x multisampling";
  gpu::TextureDesc td;
  td.width = td.height = 32;
  td.renderTarget = true;
  td.samples = 4;
  gpu::TextureH t = dev->CreateTexture(td, nullptr, 0);
  ASSERT_TRUE(t);
  dev->SetRenderTargets(&t, 1, {});
  gpu::Viewport v;
  v.width = v.height = 32;
  dev->SetViewport(v);
  const float black[4] = {0, 0, 0, 1};
  dev->ClearColour(0, black);
  DrawTriangles({{-1, 1, 0.5f, 0xFFFF0000u}, {1, 1, 0.5f, 0xFFFF0000u}, {-1, -1, 0.5f, 0xFFFF0000u}});
  EXPECT_EQ(Pixel(t, 1, 1), 0xFFFF0000u);
  EXPECT_EQ(Pixel(t, 30, 30), 0xFF000000u);
}

TEST_F(GpuTest, CaptureRecordsTheExactVertices) {
  Open(true);
  ASSERT_NE(dev->Capture(), nullptr);
  MakeTarget();
  std::vector<Vtx> v = {{-1, 1, 0, 0xFF0000FFu}, {1, 1, 0, 0xFF00FF00u}, {-1, -1, 0, 0xFFFF0000u}};
  DrawTriangles(v);
  const gpu::CaptureLog& log = *dev->Capture();
  ASSERT_EQ(log.draws.size(), 1u);
  EXPECT_EQ(log.draws[0].topology, gpu::Topology::TriangleList);
  EXPECT_EQ(log.draws[0].vertexCount, 3u);
  EXPECT_EQ(log.draws[0].stride, sizeof(Vtx));
  ASSERT_EQ(log.draws[0].vertices.size(), 3 * sizeof(Vtx));
  EXPECT_EQ(0, std::memcmp(log.draws[0].vertices.data(), v.data(), 3 * sizeof(Vtx)));
}

// A buffer's bytes read in place show what every way of writing it left: its first
// contents, a mapped range, an update; a range outside it shows nothing. With and without
// the recorder in between.
TEST_F(GpuTest, MappedForReadingABufferShowsWhatWasWritten) {
  for (bool capture : {false, true}) {
    SCOPED_TRACE(capture ? "recorded" : "plain");
    Open(capture);
    std::vector<uint8_t> want(64);
    for (size_t i = 0; i < want.size(); ++i) want[i] = uint8_t(i * 7 + 1);
    gpu::BufferDesc bd;
    bd.bytes = uint32_t(want.size());
    bd.dynamic = true;
    gpu::BufferH b = dev->CreateBuffer(bd, want.data());
    ASSERT_TRUE(b);
    auto read = [&](uint32_t at, uint32_t n) {
      const void* p = dev->MapRead(b, at, n);
      std::vector<uint8_t> got;
      if (p) got.assign(static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
      if (p) dev->UnmapRead(b);
      return got;
    };
    EXPECT_EQ(read(0, 64), want);
    auto* w = static_cast<uint8_t*>(dev->MapRange(b, 16, 8, gpu::MapMode::NoOverwrite));
    ASSERT_NE(w, nullptr);
    for (int i = 0; i < 8; ++i) w[i] = want[size_t(16 + i)] = uint8_t(0xA0 + i);
    dev->Unmap(b);
    const uint8_t tail[4] = {9, 8, 7, 6};
    dev->UpdateBuffer(b, 60, 4, tail);
    std::copy(tail, tail + 4, want.begin() + 60);
    EXPECT_EQ(read(0, 64), want);
    EXPECT_EQ(read(16, 8), std::vector<uint8_t>(want.begin() + 16, want.begin() + 24));
    EXPECT_EQ(dev->MapRead(b, 60, 8), nullptr);
    dev->DestroyBuffer(b);
    dev.reset();
  }
}

TEST(GpuNullTest, NullDeviceDoesNothingAndReadsZeros) {
  ASSERT_TRUE(win::Init());
  win::WindowDesc d;
  d.width = 16;
  d.height = 16;
  win::Handle w = win::CreateWindow(d);
  setenv("VX_GPU_DRIVER", "null", 1);
  auto dev = gpu::CreateDevice(w);
  unsetenv("VX_GPU_DRIVER");
  ASSERT_TRUE(dev);
  EXPECT_STREQ(dev->Name(), "null");
  gpu::TextureDesc td;
  td.width = td.height = 4;
  gpu::TextureH t = dev->CreateTexture(td, nullptr, 0);
  EXPECT_TRUE(t);
  uint32_t out[4] = {1, 2, 3, 4};
  EXPECT_TRUE(dev->ReadPixels(t, 0, 0, 2, 2, out, 8));
  for (uint32_t p : out) EXPECT_EQ(p, 0u);
  dev.reset();
  win::Shutdown();
}

// ---- the software renderer's threads ------------------------------------------------------

// The threads of this process that llvmpipe made to rasterise.
int RasteriserThreads() {
  int n = 0;
  DIR* dir = opendir("/proc/self/task");
  if (!dir) return -1;
  while (dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    std::string comm;
    if (FILE* f = std::fopen(("/proc/self/task/" + std::string(e->d_name) + "/comm").c_str(), "r")) {
      char buf[64] = {};
      if (std::fgets(buf, sizeof buf, f)) comm = buf;
      std::fclose(f);
    }
    if (comm.rfind("llvmpipe-", 0) == 0) ++n;
  }
  closedir(dir);
  return n;
}

// The child half: opens a window and its device, then prints how many threads rasterise
// (a suite named *Child is not a test of its own in the suite: tests/CMakeLists.txt).
TEST(RendererThreadsChild, CountsTheRasteriserThreads) {
  if (os::GetEnv("VX_RENDERER_THREADS_CHILD") != "1") GTEST_SKIP() << "runs only under RendererThreads";
  ASSERT_TRUE(win::Init());
  win::WindowDesc d;
  d.title = "renderer threads";
  d.width = 64;
  d.height = 48;
  const win::Handle window = win::CreateWindow(d);
  ASSERT_NE(window, 0u);
  std::unique_ptr<gpu::Device> dev = gpu::CreateDevice(window);
  ASSERT_TRUE(dev);
  std::printf("rasteriser threads: %d\n", RasteriserThreads());
  dev.reset();
  win::Shutdown();
}

// Unless the user chose a count, the software renderer rasterises on the drawing thread,
// with no threads of its own. A count the user set is the one it gets.
TEST(RendererThreads, NoneUnlessTheUserSetsACount) {
  char self[4096];
  const ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(len, 0);
  self[len] = 0;
  const std::string before = os::GetEnv("LP_NUM_THREADS");
  const bool wasSet = os::HasEnv("LP_NUM_THREADS");
  struct Case { const char* set; const char* expected; };
  // A renderer that made no threads for a count of 3 is not the software renderer.
  for (const Case& c : {Case{"3", "3"}, Case{nullptr, "0"}, Case{"1", "1"}}) {
    if (c.set) setenv("LP_NUM_THREADS", c.set, 1);
    else unsetenv("LP_NUM_THREADS");
    setenv("VX_RENDERER_THREADS_CHILD", "1", 1);
    std::string out;
    const int rc = testsupport::RunProgram({self, "--gtest_filter=RendererThreadsChild.*"}, &out, true);
    unsetenv("VX_RENDERER_THREADS_CHILD");
    ASSERT_EQ(rc, 0) << out;
    const size_t at = out.find("rasteriser threads: ");
    ASSERT_NE(at, std::string::npos) << out;
    const std::string count = out.substr(at + 20, out.find('\n', at) - at - 20);
    if (c.set && std::string(c.set) == "3" && count == "0") {
      if (wasSet) setenv("LP_NUM_THREADS", before.c_str(), 1);
      else unsetenv("LP_NUM_THREADS");
      GTEST_SKIP() << "not the software renderer";
    }
    EXPECT_EQ(count, c.expected) << (c.set ? c.set : "no count set");
  }
  if (wasSet) setenv("LP_NUM_THREADS", before.c_str(), 1);
  else unsetenv("LP_NUM_THREADS");
}

}  // namespace
