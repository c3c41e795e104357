// The keeper of still pictures on the real device: what it holds back and shows from a
// kept picture, and that every pixel a frame leaves (or that is read in the middle of one)
// is the pixel the same calls leave on the device without it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gpu.h"
#include "platform/gpu_backends.h"
#include "platform/window.h"

namespace {

const char* kVs = R"(#version 330 core
in vec3 in_POSITION0;
in vec4 in_COLOR0;
out vec4 v_col;
void main() { v_col = in_COLOR0; gl_Position = vec4(in_POSITION0, 1.0); }
)";
// The vertex colour, tinted by a uniform and by the one texel of the texture in slot 0.
const char* kPs = R"(#version 330 core
in vec4 v_col;
out vec4 o_col;
uniform sampler2D tex0;
layout(std140) uniform Tint { vec4 tint; };
void main() { o_col = v_col * tint * texture(tex0, vec2(0.5)); }
)";

struct Vtx { float x, y, z; uint32_t colour; };

// What one frame draws: a still "layer" (a rectangle) up to a checkpoint, then a second
// layer (a small triangle), then the frame is presented.
struct Scene {
  float left = -0.5f;            // the rectangle's left edge
  uint32_t colour = 0xFF40A0E0u;
  uint32_t texel = 0xFFFFFFFFu;
  float tint[4] = {1, 0.9f, 0.8f, 1};   // the rectangle's; the triangle's is white
  bool additive = false;
  float moverX = 0.5f;           // the second layer's triangle
  bool readMidway = false;       // read the target before the checkpoint
  bool indexed = false;          // the rectangle as indexed quads, from wherever the ring is
  bool churn = false;            // a state object made and freed before the checkpoint
  // After the rectangle, before the checkpoint: a quad over the whole target, then a small
  // triangle over it. The quad is marked as covering the target when `markCover`; it is
  // drawn blended (reading what is under it) when `coverBlended`.
  bool cover = false;
  bool markCover = true;
  bool coverBlended = false;
  uint32_t coverColour = 0xC0306090u;
  float afterCoverX = -0.5f;
  // After the rectangle: the target's left half copied onto its right half.
  bool selfCopy = false;
  bool secondLayer = true;       // the triangle after the checkpoint is drawn
  // After the frame is presented, a texel of the target is written outside any span (as a
  // game's pixel write or a copy onto it would).
  bool scribble = false;
};

constexpr int kSize = 32;

class KeepTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(win::Init());
    win::WindowDesc d;
    d.title = "keep test";
    d.width = 64;
    d.height = 48;
    window = win::CreateWindow(d);
    ASSERT_NE(window, 0u);
  }
  void TearDown() override {
    Close();
    win::Shutdown();
  }
  // A real device with (or without) the keeper, recording what reaches the device.
  bool Open(bool keep, bool capture = true) {
    Close();
    gpu::SetCaptureMode(capture);
    gpu::SetKeepMode(keep ? 1 : 0);
    dev = gpu::CreateDevice(window);
    gpu::SetCaptureMode(false);
    gpu::SetKeepMode(-1);
    if (!dev || !dev->IsReal()) return false;
    gpu::TextureDesc td;
    td.width = td.height = kSize;
    td.renderTarget = true;
    target = dev->CreateTexture(td, nullptr, 0);
    gpu::TextureDesc one;
    one.width = one.height = 1;
    const uint32_t white = 0xFFFFFFFFu;
    texture = dev->CreateTexture(one, &white, 4);
    gpu::ProgramDesc pd;
    pd.vertexSource = kVs;
    pd.pixelSource = kPs;
    pd.samplers[0] = "tex0";
    pd.pixelBlocks[0] = "Tint";
    std::string log;
    program = dev->CreateProgram(pd, &log);
    EXPECT_TRUE(program) << log;
    gpu::InputElement el[2] = {{gpu::Semantic::Position, 0, gpu::AttribFormat::Float3, 0},
                               {gpu::Semantic::Color, 0, gpu::AttribFormat::UNorm8x4, 12}};
    layout = dev->CreateInputLayout(el, 2);
    gpu::BufferDesc bd;
    bd.bytes = uint32_t(sizeof(Vtx) * 256);
    bd.dynamic = true;
    vb = dev->CreateBuffer(bd, nullptr);
    gpu::BufferDesc id;
    id.kind = gpu::BufferKind::Index;
    id.bytes = 6 * 4;
    const uint32_t quad[6] = {0, 1, 2, 2, 3, 0};
    ib = dev->CreateBuffer(id, quad);
    gpu::BufferDesc cd;
    cd.kind = gpu::BufferKind::Constant;
    cd.bytes = 16;
    cd.dynamic = true;
    cb = dev->CreateBuffer(cd, nullptr);
    gpu::RasterDesc rd;
    rd.cull = gpu::Cull::None;
    raster = dev->CreateRasterState(rd);
    gpu::DepthStencilDesc dd;
    dd.depthEnable = false;
    depth = dev->CreateDepthStencilState(dd);
    gpu::BlendDesc alpha;
    alpha.enable = true;
    alpha.srcColor = alpha.srcAlpha = gpu::Blend::SrcAlpha;
    alpha.dstColor = alpha.dstAlpha = gpu::Blend::InvSrcAlpha;
    blendAlpha = dev->CreateBlendState(alpha);
    gpu::BlendDesc add = alpha;
    add.dstColor = add.dstAlpha = gpu::Blend::One;
    blendAdd = dev->CreateBlendState(add);
    blendOpaque = dev->CreateBlendState(gpu::BlendDesc{});
    gpu::SamplerDesc sd;
    sd.mag = sd.min = sd.mip = gpu::Filter::Point;
    sampler = dev->CreateSampler(sd);
    written = 0;
    return true;
  }
  void Close() {
    dev.reset();
    lastTexel = 0xFFFFFFFFu;
  }

  // Vertices go into the buffer as a renderer's ring puts them: each frame's after the last
  // frame's, from the start again when full.
  void DrawVertices(const std::vector<Vtx>& v, bool indexed = false) {
    const uint32_t bytes = uint32_t(v.size() * sizeof(Vtx));
    if (written + v.size() > 256) written = 0;
    void* p = dev->MapRange(vb, uint32_t(written * sizeof(Vtx)), bytes,
                            written == 0 ? gpu::MapMode::Discard : gpu::MapMode::NoOverwrite);
    ASSERT_NE(p, nullptr);
    std::memcpy(p, v.data(), bytes);
    dev->Unmap(vb);
    dev->SetVertexBuffer(vb, sizeof(Vtx), 0);
    if (indexed)
      dev->DrawIndexed(gpu::Topology::TriangleList, ib, 6, 0, uint32_t(written));
    else
      dev->Draw(gpu::Topology::TriangleList, uint32_t(v.size()), uint32_t(written));
    written += v.size();
  }

  // One frame of the scene; the pixels of the target after it (and, when the scene asks,
  // those read before its checkpoint into *midway).
  std::vector<uint32_t> Frame(const Scene& s, std::vector<uint32_t>* midway = nullptr) {
    if (s.texel != lastTexel) {
      dev->UpdateTexture(texture, 0, 0, 0, 1, 1, &s.texel, 4);
      lastTexel = s.texel;
    }
    // Written before the target's clear: what the held-back draws read from it must be
    // there again if they are submitted after the second layer has rewritten it.
    dev->UpdateBuffer(cb, 0, 16, s.tint);
    dev->SetRenderTargets(&target, 1, {});
    gpu::Viewport vp;
    vp.width = vp.height = kSize;
    dev->SetViewport(vp);
    const float grey[4] = {0.25f, 0.25f, 0.25f, 1.0f};
    dev->ClearColour(0, grey);
    dev->SetConstantBuffer(gpu::Stage::Pixel, 0, cb);
    dev->SetRasterState(raster);
    dev->SetDepthStencilState(depth, 0);
    dev->SetBlendState(s.additive ? blendAdd : blendAlpha, nullptr);
    dev->SetSamplers(0, 1, &sampler);
    dev->SetTexture(0, texture);
    dev->SetProgram(program);
    dev->SetInputLayout(layout);
    const float l = s.left, r = 0.75f, t = 0.6f, b = -0.6f;
    if (s.indexed)
      DrawVertices({{l, t, 0, s.colour}, {r, t, 0, s.colour}, {r, b, 0, s.colour}, {l, b, 0, s.colour}}, true);
    else
      DrawVertices({{l, t, 0, s.colour}, {r, t, 0, s.colour}, {r, b, 0, s.colour},
                    {r, b, 0, s.colour}, {l, b, 0, s.colour}, {l, t, 0, s.colour}});
    if (s.churn) {
      // As a renderer's cache of state objects lets one go.
      gpu::BlendDesc spare;
      spare.writeMask = 7;
      dev->DestroyBlendState(dev->CreateBlendState(spare));
    }
    if (s.selfCopy) dev->CopyTextureRegion(target, kSize / 2, 0, target, 0, 0, kSize / 2, kSize);
    if (s.cover) {
      dev->SetBlendState(s.coverBlended ? blendAlpha : blendOpaque, nullptr);
      if (s.markCover) dev->NextDrawCoversTarget();
      const uint32_t k = s.coverColour;
      DrawVertices({{-1, 1, 0, k}, {1, 1, 0, k}, {1, -1, 0, k}, {1, -1, 0, k}, {-1, -1, 0, k}, {-1, 1, 0, k}});
      dev->SetBlendState(blendAlpha, nullptr);
      const uint32_t green = 0xC000FF00u;
      DrawVertices({{s.afterCoverX, -0.2f, 0, green}, {s.afterCoverX + 0.3f, -0.2f, 0, green},
                    {s.afterCoverX, -0.6f, 0, green}});
    }
    if (s.readMidway && midway) *midway = Pixels();
    dev->Checkpoint();
    // The same constant buffer, rewritten for the second layer.
    const float white[4] = {1, 1, 1, 1};
    dev->UpdateBuffer(cb, 0, 16, white);
    const uint32_t red = 0xFF0000FFu;
    if (s.secondLayer)
      DrawVertices({{s.moverX, 0.9f, 0, red}, {s.moverX + 0.2f, 0.9f, 0, red}, {s.moverX, 0.7f, 0, red}});
    dev->SetRenderTargets(nullptr, 0, {});
    dev->Present(0);
    std::vector<uint32_t> px = Pixels();
    if (s.scribble) {
      const uint32_t yellow = 0xFF00FFFFu;
      dev->UpdateTexture(target, 0, kSize / 2, kSize / 2, 1, 1, &yellow, 4);
    }
    return px;
  }
  std::vector<uint32_t> Pixels() {
    std::vector<uint32_t> px(size_t(kSize) * kSize, 0xDEADBEEFu);
    EXPECT_TRUE(dev->ReadPixels(target, 0, 0, kSize, kSize, px.data(), kSize * 4));
    return px;
  }
  // Draws (not counting clears) that reached the device since the last call.
  size_t Submitted() {
    gpu::CaptureLog* log = dev->Capture();
    size_t n = log ? log->draws.size() : 0;
    if (log) log->Clear();
    return n;
  }

  // The draws that reached the device in each frame of `scenes`.
  std::vector<size_t> DrawnEachFrame(const std::vector<Scene>& scenes) {
    std::vector<size_t> drawn;
    for (const Scene& s : scenes) {
      Frame(s);
      drawn.push_back(Submitted());
    }
    return drawn;
  }

  // The frames of `scenes` with the keeper and without it, frame by frame alike.
  void ExpectSamePixels(const std::vector<Scene>& scenes) {
    std::vector<std::vector<uint32_t>> kept, plain, keptMid, plainMid;
    for (bool keep : {true, false}) {
      if (!Open(keep)) GTEST_SKIP() << "no real device";
      for (const Scene& s : scenes) {
        std::vector<uint32_t> mid;
        (keep ? kept : plain).push_back(Frame(s, &mid));
        (keep ? keptMid : plainMid).push_back(mid);
      }
    }
    ASSERT_EQ(kept.size(), plain.size());
    for (size_t i = 0; i < kept.size(); ++i) {
      EXPECT_EQ(kept[i], plain[i]) << "frame " << i;
      EXPECT_EQ(keptMid[i], plainMid[i]) << "frame " << i << " (read before the checkpoint)";
    }
  }

  win::Handle window = 0;
  std::unique_ptr<gpu::Device> dev;
  gpu::TextureH target, texture;
  gpu::ProgramH program;
  gpu::LayoutH layout;
  gpu::BufferH vb, cb, ib;
  gpu::RasterH raster;
  gpu::DepthStencilH depth;
  gpu::BlendH blendAlpha, blendAdd, blendOpaque;
  gpu::SamplerH sampler;
  size_t written = 0;
  uint32_t lastTexel = 0xFFFFFFFFu;
};

TEST_F(KeepTest, AStillLayerIsDrawnTwiceMoreThenShownFromItsKeptPicture) {
  if (!Open(true)) GTEST_SKIP() << "no real device";
  ASSERT_NE(dev->Keeping(), nullptr);
  Scene s;
  std::vector<size_t> drawn;
  std::vector<std::vector<uint32_t>> pixels;
  for (int f = 0; f < 6; ++f) {
    s.moverX = -0.9f + 0.1f * f;   // the second layer changes every frame
    pixels.push_back(Frame(s));
    drawn.push_back(Submitted());
  }
  // Frames 0 and 1 show the rectangle still, frame 2 keeps its picture, and from frame 3
  // on only the moving layer is drawn.
  EXPECT_EQ(drawn, (std::vector<size_t>{2, 2, 2, 1, 1, 1}));
  EXPECT_EQ(dev->Keeping()->pictures, 1);
  EXPECT_EQ(dev->Keeping()->shown, 3);
  EXPECT_EQ(dev->Keeping()->replayed, 0);
  EXPECT_EQ(dev->Keeping()->keptBytes, int64_t(kSize) * kSize * 4);

  // The same frames without the keeper leave the same pixels.
  std::vector<std::vector<uint32_t>> plain;
  ASSERT_TRUE(Open(false));
  EXPECT_EQ(dev->Keeping(), nullptr);
  for (int f = 0; f < 6; ++f) {
    s.moverX = -0.9f + 0.1f * f;
    plain.push_back(Frame(s));
  }
  for (int f = 0; f < 6; ++f) EXPECT_EQ(pixels[size_t(f)], plain[size_t(f)]) << "frame " << f;
}

// With nothing between the keeper and the device, the bytes each draw reads are read in
// the device's own buffers: the still layer is kept and shown all the same, the moved one
// is drawn again, and every frame has the pixels of the same calls without the keeper.
TEST_F(KeepTest, TheDrawnBytesAreReadInTheDevicesOwnBuffers) {
  for (bool indexed : {false, true}) {
    SCOPED_TRACE(indexed ? "indexed" : "listed");
    std::vector<Scene> scenes(8);
    for (size_t f = 0; f < scenes.size(); ++f) {
      scenes[f].indexed = indexed;
      scenes[f].moverX = -0.9f + 0.1f * float(f);
    }
    for (size_t f = 6; f < scenes.size(); ++f) scenes[f].left = -0.25f;
    std::vector<std::vector<uint32_t>> kept, plain;
    for (bool keep : {true, false}) {
      if (!Open(keep, false)) GTEST_SKIP() << "no real device";
      for (const Scene& s : scenes) (keep ? kept : plain).push_back(Frame(s));
      if (!keep) continue;
      // Frame 2 keeps the rectangle, 3 to 5 show it, 6 finds it moved.
      EXPECT_EQ(dev->Keeping()->pictures, 1);
      EXPECT_EQ(dev->Keeping()->shown, 3);
      EXPECT_EQ(dev->Keeping()->replayed, 1);
    }
    for (size_t f = 0; f < scenes.size(); ++f) EXPECT_EQ(kept[f], plain[f]) << "frame " << f;
  }
}

// One thing the still layer draws from changes after its picture is kept: the held-back
// draws are submitted after all, with the new pixels, and the picture is let go.
TEST_F(KeepTest, AChangeToAnythingTheLayerDrawsFromRedrawsIt) {
  struct Case {
    const char* what;
    std::function<void(Scene&)> change;
  };
  const Case cases[] = {
      {"a position", [](Scene& s) { s.left = -0.25f; }},
      {"a colour", [](Scene& s) { s.colour = 0xFF20C040u; }},
      {"the texture it samples", [](Scene& s) { s.texel = 0xFF8080FFu; }},
      {"a uniform", [](Scene& s) { s.tint[1] = 0.5f; }},
      {"the blending", [](Scene& s) { s.additive = true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Scene> scenes(5);
    for (size_t f = 3; f < scenes.size(); ++f) c.change(scenes[f]);
    ExpectSamePixels(scenes);
    if (HasFatalFailure() || IsSkipped()) return;

    ASSERT_TRUE(Open(true));
    for (int f = 0; f < 3; ++f) Frame(scenes[size_t(f)]);
    Submitted();
    Frame(scenes[3]);
    // Frame 3 changed: the frame could not be shown from the picture, and all of it was drawn.
    EXPECT_EQ(Submitted(), 2u);
    EXPECT_EQ(dev->Keeping()->pictures, 1);
    EXPECT_EQ(dev->Keeping()->replayed, 1);
    EXPECT_EQ(dev->Keeping()->shown, 0);
  }
}

TEST_F(KeepTest, APixelReadBeforeTheCheckpointSeesTheHeldBackDraws) {
  std::vector<Scene> scenes(6);
  scenes[4].readMidway = true;
  ExpectSamePixels(scenes);
  if (HasFatalFailure() || IsSkipped()) return;
  ASSERT_TRUE(Open(true));
  std::vector<uint32_t> mid;
  for (const Scene& s : scenes) Frame(s, &mid);
  EXPECT_EQ(dev->Keeping()->replayed, 1);
  EXPECT_GE(dev->Keeping()->shown, 1);
}

// A target read before its checkpoint every frame: each picture kept is let go at the next
// read, and keeping one again waits longer each time, so the copies stay few.
TEST_F(KeepTest, ReadsEveryFrameKeepFewerAndFewerPictures) {
  Scene s;
  s.readMidway = true;
  std::vector<Scene> scenes(14, s);
  ExpectSamePixels(scenes);
  if (HasFatalFailure() || IsSkipped()) return;
  ASSERT_TRUE(Open(true));
  std::vector<uint32_t> mid;
  for (const Scene& f : scenes) Frame(f, &mid);
  EXPECT_EQ(dev->Keeping()->pictures, 2);
  EXPECT_EQ(dev->Keeping()->replayed, 2);
}

// The same drawing from another place in the vertex ring each frame, and a state object
// freed while the drawing is held back, are still the same picture.
TEST_F(KeepTest, RingPlacesAndFreedStateObjectsDoNotUnkeepAPicture) {
  Scene s;
  s.indexed = true;
  s.churn = true;
  std::vector<Scene> scenes(8, s);
  ExpectSamePixels(scenes);
  if (HasFatalFailure() || IsSkipped()) return;
  ASSERT_TRUE(Open(true));
  for (const Scene& f : scenes) Frame(f);
  EXPECT_EQ(dev->Keeping()->pictures, 1);
  EXPECT_EQ(dev->Keeping()->shown, 5);
  EXPECT_EQ(dev->Keeping()->replayed, 0);
}

// The second layer moves every few frames, the first never: once a picture of both has
// failed, the first layer's picture is kept and shown every frame, and the wait before
// another try at both grows, so the frames drawn whole stay few.
TEST_F(KeepTest, ALayerThatChangesEveryFewFramesLeavesTheStillOnesBelowItKept) {
  std::vector<Scene> scenes(64);
  for (size_t f = 0; f < scenes.size(); ++f) scenes[f].moverX = -0.9f + 0.1f * float(f / 5 % 10);
  ExpectSamePixels(scenes);
  if (HasFatalFailure() || IsSkipped()) return;
  ASSERT_TRUE(Open(true));
  size_t whole = 0;
  for (size_t f = 0; f < scenes.size(); ++f) {
    Frame(scenes[f]);
    if (Submitted() == 2 && f >= 3) ++whole;
  }
  // Each try at a picture of both costs two whole frames (the one that finds it changed
  // and the one that keeps the first layer again); every frame was drawn whole without.
  EXPECT_LE(dev->Keeping()->replayed, 5);
  EXPECT_LE(whole, 10u);
  EXPECT_GE(dev->Keeping()->shown, 50);
}

// A copy from one part of the target onto another is work of the span: the still frames
// are kept and shown, a change before the copy draws it all again, and a read before the
// checkpoint sees the copy, each frame the pixels of the same calls without the keeper.
TEST_F(KeepTest, ACopyWithinTheTargetIsKeptWithTheWorkBeforeIt) {
  Scene s;
  s.selfCopy = true;
  std::vector<Scene> scenes(9, s);
  scenes[5].left = -0.25f;   // what the copy repeats changes
  scenes[5].readMidway = true;
  ExpectSamePixels(scenes);
  if (HasFatalFailure() || IsSkipped()) return;
  ASSERT_TRUE(Open(true));
  std::vector<uint32_t> mid;
  for (int f = 0; f < 5; ++f) Frame(scenes[size_t(f)], &mid);
  EXPECT_EQ(dev->Keeping()->pictures, 1);
  EXPECT_EQ(dev->Keeping()->shown, 2);
  EXPECT_EQ(dev->Keeping()->replayed, 0);
  for (size_t f = 5; f < scenes.size(); ++f) Frame(scenes[f], &mid);
  EXPECT_EQ(dev->Keeping()->replayed, 1);
}

// A span still from its clear to its end leaves its picture in the target: the frames after
// the one that keeps it draw nothing and keep no texture. A change to what the span draws,
// a layer drawn past the checkpoint or a write to the target between frames draws it
// again; every frame leaves the pixels of the same calls without the keeper.
TEST_F(KeepTest, AWholeStillSpanIsKeptInItsOwnTarget) {
  struct Case {
    const char* what;
    std::function<void(Scene&, size_t)> change;   // made to every frame from the fifth on
    std::vector<size_t> drawn;                    // draws submitted, frame by frame
    bool texture;                                 // a picture is kept in a texture at the end
  };
  const Case cases[] = {
      {"nothing", [](Scene&, size_t) {}, {1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
      // Drawn from frame 5 until the wait after a failed picture is over (frame 8), kept
      // in the target again at frame 9.
      {"the rectangle moves once", [](Scene& s, size_t) { s.left = -0.25f; },
       {1, 1, 1, 0, 0, 1, 1, 1, 1, 1, 0, 0}, false},
      // The rectangle's picture is kept in a texture at frame 6, under the moving triangle.
      {"a moving layer appears past the checkpoint",
       [](Scene& s, size_t f) { s.secondLayer = true, s.moverX = -0.9f + 0.1f * float(f); },
       {1, 1, 1, 0, 0, 2, 2, 1, 1, 1, 1, 1}, true},
      // Written after frame 5: found so at frame 6, kept in a texture at frame 7, shown
      // from it after.
      {"the target is written after every frame", [](Scene& s, size_t) { s.scribble = true; },
       {1, 1, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Scene> scenes(12);
    for (size_t f = 0; f < scenes.size(); ++f) {
      scenes[f].secondLayer = false;
      if (f >= 5) c.change(scenes[f], f);
    }
    ExpectSamePixels(scenes);
    if (HasFatalFailure() || IsSkipped()) return;
    ASSERT_TRUE(Open(true));
    EXPECT_EQ(DrawnEachFrame(scenes), c.drawn);
    EXPECT_EQ(dev->Keeping()->keptBytes, c.texture ? int64_t(kSize) * kSize * 4 : 0);
  }
  // Written from the first frame on: the picture is kept in a texture, and shown from it.
  std::vector<Scene> scenes(8);
  for (Scene& s : scenes) s.secondLayer = false, s.scribble = true;
  ExpectSamePixels(scenes);
  if (HasFatalFailure() || IsSkipped()) return;
  ASSERT_TRUE(Open(true));
  EXPECT_EQ(DrawnEachFrame(scenes), (std::vector<size_t>{1, 1, 1, 1, 1, 0, 0, 0}));
  EXPECT_EQ(dev->Keeping()->keptBytes, int64_t(kSize) * kSize * 4);
}

TEST_F(KeepTest, AFrameThatChangesEveryTimeIsNeverKept) {
  if (!Open(true)) GTEST_SKIP() << "no real device";
  Scene s;
  for (int f = 0; f < 5; ++f) {
    s.left = -0.9f + 0.05f * f;
    s.moverX = -0.9f + 0.1f * f;
    Frame(s);
  }
  EXPECT_EQ(dev->Keeping()->pictures, 0);
  EXPECT_EQ(dev->Keeping()->held, 0);
}

// Under a quad that covers the whole target, the rectangle moves every frame. What the
// target shows after the quad does not depend on it, so the picture there is kept and
// shown (the rectangle's moves are never drawn), and drawn again when something after the
// quad changes: the pixels every frame are those of the same calls without the keeper and
// without the mark.
TEST_F(KeepTest, WorkHiddenUnderAWholeCoverDoesNotUnkeepThePictureAfterIt) {
  std::vector<Scene> scenes(8);
  for (size_t f = 0; f < scenes.size(); ++f) {
    scenes[f].cover = true;
    scenes[f].left = -0.9f + 0.05f * float(f);
    scenes[f].moverX = -0.9f + 0.1f * float(f);
  }
  scenes[6].afterCoverX = 0.1f;   // what is drawn after the cover changes
  scenes[7].afterCoverX = 0.1f;
  std::vector<std::vector<uint32_t>> truth;
  if (!Open(false)) GTEST_SKIP() << "no real device";
  for (Scene s : scenes) {
    s.markCover = false;
    truth.push_back(Frame(s));
  }
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "kept" : "not kept");
    ASSERT_TRUE(Open(keep));
    std::vector<size_t> drawn;
    for (size_t f = 0; f < scenes.size(); ++f) {
      EXPECT_EQ(Frame(scenes[f]), truth[f]) << "frame " << f;
      drawn.push_back(Submitted());
    }
    if (!keep) continue;
    // Frames 0 and 1 show the same pixels after the cover, frame 2 keeps them, 3 to 5 are
    // shown from the picture; frame 6 changed after the cover and is drawn whole.
    EXPECT_EQ(drawn, (std::vector<size_t>{4, 4, 4, 1, 1, 1, 4, 4}));
    EXPECT_EQ(dev->Keeping()->pictures, 1);
    EXPECT_EQ(dev->Keeping()->shown, 3);
    EXPECT_EQ(dev->Keeping()->replayed, 1);
  }
}

// A mark the bound state belies (the quad is blended, so the rectangle shows through it)
// is not taken: nothing is kept while the rectangle moves, and no pixel differs from the
// same calls without the mark.
TEST_F(KeepTest, ACoverMarkOnABlendedDrawIsNotTaken) {
  std::vector<Scene> scenes(6);
  for (size_t f = 0; f < scenes.size(); ++f) {
    scenes[f].cover = true;
    scenes[f].coverBlended = true;
    scenes[f].left = -0.9f + 0.05f * float(f);
  }
  if (!Open(false)) GTEST_SKIP() << "no real device";
  std::vector<std::vector<uint32_t>> truth;
  for (Scene s : scenes) {
    s.markCover = false;
    truth.push_back(Frame(s));
  }
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "kept" : "not kept");
    ASSERT_TRUE(Open(keep));
    for (size_t f = 0; f < scenes.size(); ++f) EXPECT_EQ(Frame(scenes[f]), truth[f]) << "frame " << f;
    if (keep) EXPECT_EQ(dev->Keeping()->pictures, 0);
  }
}

}  // namespace
