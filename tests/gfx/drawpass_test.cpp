// The room's draw stage: views drawn into the application surface, the surface scaled
// onto the window, the GUI over it, clears, and the unbalanced-stack check.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/error_capture.h"
#include "gamedata/code_run.h"
#include "gamedata/code_table.h"
#include "gfx/bitmap.h"
#include "scene/camera.h"
#include "scene/draw_room.h"
#include "gfx/matrix_transform.h"
#include "gfx/surface.h"
#include "scene/view_mouse.h"
#include "scene/view_source.h"
#include "gr_fixture.h"
#include "input/input.h"
#include "input/input_builtins.h"
#include "input/input_events.h"
#include "draw/draw_services.h"
#include "draw/graphic_functions.h"
#include "shell/main_window.h"
#include "platform/os.h"
#include "support/builtin_call.h"
#include "scene/event_fixture.h"
#include "scene/room.h"

namespace {

constexpr uint32_t kRed = 0xFF0000FFu, kBlue = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlack = 0xFF000000u;

std::vector<std::string> g_draws;
int32_t g_strandedSurface = -1;

void Fill(float x0, float y0, float x1, float y1, uint32_t colour) {
  auto* v = static_cast<GRVertexColour*>(GR_Batch_Alloc(PR_TRIANGLELIST, nullptr, 16, 6));
  const float z = GR_GetDepth();
  v[0] = {x0, y0, z, colour}; v[1] = {x1, y0, z, colour}; v[2] = {x1, y1, z, colour};
  v[3] = {x0, y0, z, colour}; v[4] = {x1, y1, z, colour}; v[5] = {x0, y1, z, colour};
}

void Note(const char* what) { g_draws.push_back(std::string(what) + "@" + std::to_string(g_Render.viewCurrent)); }

void DrawRed(CInstance* self, CInstance*) {
  Note("red");
  Fill(self->x, self->y, self->x + 8, self->y + 12, kRed);
}
void DrawBlue(CInstance* self, CInstance*) {
  Note("blue");
  Fill(self->x, self->y, self->x + 8, self->y + 12, kBlue);
}
void DrawGui(CInstance*, CInstance*) {
  Note("gui");
  Fill(0, 0, 4, 4, kGreen);
}
void PreDraw(CInstance*, CInstance*) { g_draws.push_back("predraw clears=" + std::to_string(g_GRBatchStats.clears)); }
void StrandSurface(CInstance*, CInstance*) {
  Note("strand");
  Surface_PushTarget(0, g_strandedSurface);
}

// Draws into a surface of its own in the middle of its Draw event, then into the view.
void DrawThroughSurface(CInstance* self, CInstance*) {
  Note("detour");
  Surface_PushTarget(0, g_strandedSurface);
  Fill(0, 0, 8, 8, kGreen);
  Surface_PopTarget();
  Fill(self->x, self->y, self->x + 8, self->y + 12, kRed);
}

class DrawPassTest : public GrDeviceTest {
protected:
  void SetUp() override {
    GrDeviceTest::SetUp();
    ResetGame();
    g_draws.clear();
    g_GRDevice.version2 = true;
    Render_Reset();
    Surface_ResetAll();
    g_CM.FreeAll();
    g_CM.defaultCameraId = g_CM.CreateCamera()->id;
    // The current room the passes draw: 200 x 100, black, no clear.
    room_ = new CRoom();
    room_->width = 200;
    room_->height = 100;
    room_->colour = 0x000000;
    room_->clearDisplay = false;
    Room_SetCurrent(room_, 0);
  }
  void TearDown() override {
    while (Surface_StackDepth() > 0) Surface_PopTarget();
    Surface_ResetAll();
    Render_Reset();
    g_CM.FreeAll();
    g_CM.defaultCameraId = -1;
    g_GRDevice.version2 = false;
    ResetGame();
    Room_SetCurrent(nullptr, -1);
    delete room_;
    GrDeviceTest::TearDown();
  }

  static void ResetGame() {
    Instances_FreeAll();
    Objects_Free();
    EventLists_Free();
    GameData_Free();
    Code_TableFree();
    ChunkLoader_Clear();
    Function_Free();
    g_CodeRun.nativeCode = false;
    g_CodeRun.gameCodeTable = nullptr;
    g_RunState.roomRequest = kRoomNone;
    g_Event.depth = 0;
    Error_ResetState();
  }

  // An object whose one event runs `fn`.
  int Object(const std::string& name, int32_t type, int32_t number, TNativeCode fn) {
    datafile::ObjectRecord r;
    r.name = name;
    r.events.push_back({type, number, game_.Code(name + "_event", fn)});
    return game_.Object(r);
  }
  void Load() {
    g_CodeRun.nativeCode = true;
    g_CodeRun.gameCodeTable = game_.Table();
    Objects_RegisterChunkLoader();
    std::string error;
    ASSERT_TRUE(GameData_LoadImage(game_.writer.build(), "", &error)) << error;
    ASSERT_TRUE(GameData_SecondPass()) << GameData_LastError();
    Object_Prepare();
  }
  static CView View(float x, float y, int32_t portX, int32_t camera) {
    CView v;
    v.visible = true;
    v.viewX = x; v.viewY = y; v.viewW = 16; v.viewH = 24;
    v.portX = portX; v.portY = 0; v.portW = 16; v.portH = 24;
    v.camera = camera;
    return v;
  }
  static int32_t Camera(int32_t x, int32_t y) {
    CameraViewEntry e;
    e.viewX = x; e.viewY = y; e.viewW = 16; e.viewH = 24;
    return g_CM.CreateFromViewEntry(e)->id;
  }

  eventtest::Game game_;
  CRoom* room_ = nullptr;
};

TEST_F(DrawPassTest, TwoViewsThroughTheApplicationSurfaceThenTheGui) {
  if (!Real()) GTEST_SKIP() << "no drawing device";
  const int red = Object("o_red", EVENT_DRAW, 0, DrawRed);
  const int blue = Object("o_blue", EVENT_DRAW, 0, DrawBlue);
  const int gui = Object("o_gui", EVENT_DRAW, 64, DrawGui);
  Load();
  Room_AddInstance(0, 0, red);
  Room_AddInstance(100, 0, blue);
  Room_AddInstance(50, 50, gui);
  room_->viewsEnabled = true;
  room_->views[0] = View(0, 0, 0, Camera(0, 0));
  room_->views[1] = View(100, 0, 16, Camera(100, 0));
  // A 32 x 24 application surface on the 64 x 48 window: everything in it doubles.
  g_Render.requestedWidth = 32;
  g_Render.requestedHeight = 24;
  // A GUI as large as the window: one GUI unit per window pixel.
  g_Render.guiWidth = 64;
  g_Render.guiHeight = 48;

  DrawRoom();
  GR_Batch_Flush();

  EXPECT_EQ(32, Surface_GetWidth(g_Surfaces.applicationSurface));
  EXPECT_EQ(0, Surface_StackDepth());
  // Each view draws every instance with view_current set to it; the GUI comes once, last.
  ASSERT_EQ(5u, g_draws.size());
  std::vector<std::string> view0(g_draws.begin(), g_draws.begin() + 2), view1(g_draws.begin() + 2, g_draws.begin() + 4);
  std::sort(view0.begin(), view0.end());
  std::sort(view1.begin(), view1.end());
  EXPECT_EQ((std::vector<std::string>{"blue@0", "red@0"}), view0);
  EXPECT_EQ((std::vector<std::string>{"blue@1", "red@1"}), view1);
  EXPECT_EQ(0u, g_draws[4].rfind("gui@", 0));

  struct Probe { int x, y; uint32_t colour; const char* what; };
  const Probe probes[] = {
      {14, 22, kRed, "view 0's instance, doubled"},
      {18, 10, kBlack, "beside it: room colour"},
      {14, 26, kBlack, "below it"},
      {34, 22, kBlue, "view 1's instance in the second port, doubled"},
      {49, 10, kBlack, "beside that"},
      {3, 3, kGreen, "the GUI over the surface, unscaled"},
      {5, 5, kRed, "just outside the GUI rectangle"},
  };
  for (const Probe& p : probes) EXPECT_EQ(p.colour, ScreenPixel(p.x, p.y)) << p.what << " at " << p.x << "," << p.y;

  // The frame ends with the same picture on the back buffer.
  ASSERT_TRUE(End_Frame(true));
  for (const Probe& p : probes) {
    uint32_t got = 0;
    ASSERT_TRUE(GR_D3D_Device->ReadPixels({}, p.x, p.y, 1, 1, &got, 4));
    EXPECT_EQ(p.colour, got) << "back buffer: " << p.what;
  }
  EXPECT_TRUE(Start_Frame());
}

TEST_F(DrawPassTest, SurfaceTargetInsideAViewRestoresItsCamera) {
  if (!Real()) GTEST_SKIP() << "no drawing device";
  const int detour = Object("o_detour", EVENT_DRAW, 0, DrawThroughSurface);
  Load();
  Room_AddInstance(100, 0, detour);
  g_strandedSurface = Surface_Create(8, 8, -1);
  room_->viewsEnabled = true;
  const int32_t camera = Camera(100, 0);
  room_->views[0] = View(100, 0, 0, camera);
  g_Render.requestedWidth = 16;
  g_Render.requestedHeight = 24;
  DrawRoom();
  GR_Batch_Flush();
  EXPECT_EQ(0, Surface_StackDepth());
  EXPECT_EQ(100.0f, g_CM.GetCamera(camera)->GetX());
  // The view's 8 x 12 instance rectangle covers the top left quarter of the 16 x 24
  // surface, which is stretched over the 64 x 48 window.
  EXPECT_EQ(kRed, ScreenPixel(20, 20));
  EXPECT_EQ(kBlack, ScreenPixel(20, 28));
  EXPECT_EQ(kBlack, ScreenPixel(40, 10));
  TBitmap* b = Surface_GrabBitmap(g_strandedSurface, 0, 0, 8, 8);
  ASSERT_NE(nullptr, b);
  uint32_t corner;
  std::memcpy(&corner, b->Pixels() + 7 * b->Pitch() + 7 * 4, 4);
  EXPECT_EQ(kGreen, corner);
  delete b;
}

TEST_F(DrawPassTest, DefaultGuiFollowsTheApplicationSurface) {
  Load();
  g_Render.requestedWidth = 32;
  g_Render.requestedHeight = 24;
  DrawRoom();
  float view[16], inverse[16], sx, sy, ox, oy;
  Render_BuildGUIView(view, inverse, &sx, &sy, &ox, &oy);
  EXPECT_EQ(2.0f, sx);
  EXPECT_EQ(2.0f, sy);
  EXPECT_EQ(-32.0f, ox);
  EXPECT_EQ(-24.0f, oy);
  EXPECT_EQ(0, g_Render.visible[0]);
  EXPECT_EQ(32, g_Render.visible[2]);
  EXPECT_EQ(24, g_Render.visible[3]);
  // Window pixel (40, 30) is GUI position (20, 15).
  float m[16];
  Render_GetWindowToGUI(m);
  EXPECT_EQ(20.0f, 40 * m[0] + m[12]);
  EXPECT_EQ(15.0f, 30 * m[5] + m[13]);
}

TEST_F(DrawPassTest, KeepAspectFitsTheSurfaceIntoTheWindow) {
  if (!Real()) GTEST_SKIP() << "no drawing device";
  Load();
  room_->colour = 0x0000FF;   // red room
  g_Render.requestedWidth = 32;
  g_Render.requestedHeight = 32;
  g_Render.keepAspect = true;
  GR_Clear(0xFF000000u, 1, 0, 1);
  DrawRoom();
  GR_Batch_Flush();
  // 32 x 32 on 64 x 48: 48 x 48 with 8 columns left over on each side.
  EXPECT_EQ(kBlack, ScreenPixel(6, 20));
  EXPECT_EQ(kRed, ScreenPixel(9, 20));
  EXPECT_EQ(kRed, ScreenPixel(54, 47));
  EXPECT_EQ(kBlack, ScreenPixel(57, 20));
}

TEST_F(DrawPassTest, UnbalancedStackSkipsTheRestOfTheFrame) {
  const int strand = Object("o_strand", EVENT_DRAW, 0, StrandSurface);
  const int gui = Object("o_gui", EVENT_DRAW, 64, DrawGui);
  Load();
  Room_AddInstance(0, 0, strand);
  Room_AddInstance(0, 0, gui);
  g_strandedSurface = Surface_Create(8, 8, -1);
  ErrorCapture errors;
  DrawRoom();
  EXPECT_NE(std::string::npos,
            std::string(Error_LastText()).find("Unbalanced surface stack. You MUST use surface_reset_target() for each set."));
  EXPECT_TRUE(errors.None());   // reported, not fatal
  EXPECT_EQ(std::vector<std::string>{"strand@0"}, g_draws);   // no GUI this frame
  while (Surface_StackDepth() > 0) Surface_PopTarget();
}

TEST_F(DrawPassTest, ClearDisplayHappensOnceBeforeTheFirstPreDraw) {
  const int pre = Object("o_pre", EVENT_DRAW, 76, PreDraw);
  Load();
  room_->clearDisplay = true;
  room_->showColour = false;
  g_GRBatchStats.clears = 0;
  Room_AddInstance(0, 0, pre);
  Room_AddInstance(0, 0, pre);
  DrawRoom();
  // The first instance sees the clear, the second sees no other.
  const std::vector<std::string> expected = {"predraw clears=1", "predraw clears=1"};
  EXPECT_EQ(expected, g_draws);
}

TEST_F(DrawPassTest, LegacyViewFollowsItsInstance) {
  if (!Real()) GTEST_SKIP() << "no drawing device";
  g_GRDevice.version2 = false;
  const int red = Object("o_red", EVENT_DRAW, 0, DrawRed);
  Load();
  CInstance* target = Room_AddInstance(100, 50, red);
  room_->viewsEnabled = true;
  CView v = View(0, 0, 0, -1);
  v.portW = 64;
  v.portH = 48;
  v.followObject = target->id;   // a view narrower than twice its borders centres on it
  room_->views[0] = v;
  g_Render.requestedWidth = 64;
  g_Render.requestedHeight = 48;
  DrawRoom();
  GR_Batch_Flush();
  // The followed position is written back into the room.
  EXPECT_EQ(92.0f, room_->views[0].viewX);
  EXPECT_EQ(38.0f, room_->views[0].viewY);
  // The view (92, 38, 16, 24) fills the 64 x 48 port: the instance's 8 x 12 rectangle at
  // (100, 50) covers its lower right quarter.
  EXPECT_EQ(kRed, ScreenPixel(40, 30));
  EXPECT_EQ(kRed, ScreenPixel(63, 47));
  EXPECT_EQ(kBlack, ScreenPixel(20, 10));
  EXPECT_EQ(kBlack, ScreenPixel(30, 30));
}

// A camera whose projection is not a flat 2D one (a perspective set by the game) shows a
// whole-target rectangle through the look-at and orthographic pair it is given, and the
// pass draws through them at once.
TEST_F(DrawPassTest, ACameraViewOnANon2DCameraIsWhatThePassDrawsThrough) {
  CCamera* camera = g_CM.GetCamera(g_CM.defaultCameraId);
  ASSERT_NE(nullptr, camera);
  Matrix perspective;
  Matrix_BuildPerspective(&perspective, 1.0f, -0.75f, 1.0f, 32000.0f);
  camera->SetProjMatrix(perspective);
  ASSERT_FALSE(camera->Is2D());
  GR_SetViewport(0, 0, 64, 48);
  GR_SetView2D(0, 0, 640, 480, 0);  // something else on the device beforehand
  Render_SetDefaultCameraView(0, 0, 64, 48, 0);
  EXPECT_TRUE(camera->Is2D());
  EXPECT_EQ(0, std::memcmp(g_GRFrame.matrices[MATRIX_VIEW].m, camera->view.m, sizeof camera->view.m));
  const float* v2 = g_GRFrame.view2D;
  EXPECT_EQ((std::vector<float>{0, 0, 64, 48, 0}), std::vector<float>(v2, v2 + 5));
  if (!Real()) return;
  GR_Clear(kBlack, 1.0f, 0, 7);
  Fill(10, 10, 20, 20, kRed);
  GR_Batch_Flush();
  EXPECT_EQ(kRed, ScreenPixel(15, 15));
  EXPECT_EQ(kRed, ScreenPixel(10, 10));
  EXPECT_EQ(kBlack, ScreenPixel(21, 21));
  EXPECT_EQ(kBlack, ScreenPixel(5, 5));
}

TEST_F(DrawPassTest, RoomStartSizesTheApplicationSurfaceFromThePorts) {
  Load();
  room_->viewsEnabled = true;
  room_->views[0] = View(0, 0, 0, Camera(0, 0));
  room_->views[1] = View(100, 0, 16, Camera(100, 0));
  Render_UpdateScreenSize();
  DrawRoom();
  EXPECT_EQ(32, Surface_GetWidth(g_Surfaces.applicationSurface));
  EXPECT_EQ(24, Surface_GetHeight(g_Surfaces.applicationSurface));
  // A room without views uses its own size, capped by the window.
  room_->viewsEnabled = false;
  Render_UpdateScreenSize();
  DrawRoom();
  EXPECT_EQ(64, Surface_GetWidth(g_Surfaces.applicationSurface));
  EXPECT_EQ(48, Surface_GetHeight(g_Surfaces.applicationSurface));
}

// The mouse arrives as a window position; the room position maps it through the view the
// last frame drew: here 32 x 24 room units from (100, 40) on the whole 64 x 48 window,
// everything doubled. Both ways of mapping (the camera's, and the legacy view's) agree.
TEST_F(DrawPassTest, MouseInAViewScaledTwiceIsTheRoomPosition) {
  Load();
  IO_Init();
  IO_StartFrame();
  auto moveTo = [](int x, int y) {
    win::InjectMouseMove(g_MainWindow.handle, x, y);
    win::PumpMessages();
    IO_StartFrame();
  };
  g_Render.requestedWidth = 64;
  g_Render.requestedHeight = 48;
  for (bool version2 : {true, false}) {
    g_GRDevice.version2 = version2;
    CameraViewEntry e;
    e.viewX = 100; e.viewY = 40; e.viewW = 32; e.viewH = 24;
    CView v = View(100, 40, 0, version2 ? g_CM.CreateFromViewEntry(e)->id : -1);
    v.viewW = 32; v.viewH = 24;
    v.portW = 64; v.portH = 48;
    room_->viewsEnabled = true;
    room_->views[0] = v;
    DrawRoom();
    struct Point { int wx, wy, rx, ry; };
    for (const Point p : {Point{20, 10, 110, 45}, Point{0, 0, 100, 40}, Point{40, 30, 120, 55}}) {
      moveTo(p.wx, p.wy);
      EXPECT_EQ(p.rx, Mouse_GetRoomX(0)) << "version 2: " << version2 << " at " << p.wx << "," << p.wy;
      EXPECT_EQ(p.ry, Mouse_GetRoomY(0)) << "version 2: " << version2 << " at " << p.wx << "," << p.wy;
    }
  }
  // Without views the window spans the room (200 x 100 here).
  room_->viewsEnabled = false;
  DrawRoom();
  moveTo(32, 24);
  EXPECT_EQ(100, Mouse_GetRoomX(0));
  EXPECT_EQ(50, Mouse_GetRoomY(0));
  EXPECT_EQ(0, Mouse_GetRoomX(12));
  IO_End();
}

// The same doubled view the other ways round: the view under the mouse, the mouse through
// that one view, the GUI position of the mouse (a GUI half the window's size halves it
// again), and the room point back to the port pixel that draw_getpixel reads.
TEST_F(DrawPassTest, AViewScaledTwiceMapsTheMouseToTheGuiAndRoomPointsBackToThePort) {
  Load();
  int32_t row = -1;
  if (!Function_Find("device_mouse_x_to_gui", &row)) Input_RegisterDeviceMouseFunctions();
  IO_Init();
  g_Render.requestedWidth = 64;
  g_Render.requestedHeight = 48;
  g_Render.guiWidth = 32;
  g_Render.guiHeight = 24;
  for (bool version2 : {true, false}) {
    SCOPED_TRACE(version2 ? "version 2" : "legacy");
    g_GRDevice.version2 = version2;
    CameraViewEntry e;
    e.viewX = 100; e.viewY = 40; e.viewW = 32; e.viewH = 24;
    CView v = View(100, 40, 0, version2 ? g_CM.CreateFromViewEntry(e)->id : -1);
    v.viewW = 32; v.viewH = 24;
    v.portW = 64; v.portH = 48;
    room_->viewsEnabled = true;
    room_->views[0] = v;
    DrawRoom();
    win::InjectMouseMove(g_MainWindow.handle, 20, 10);
    win::PumpMessages();
    IO_StartFrame();
    EXPECT_EQ(0, View_FindAtPoint(20, 10));
    EXPECT_EQ(110, View_MouseGetX(0));
    EXPECT_EQ(45, View_MouseGetY(0));
    int32_t px = -1, py = -1;
    // Off the pixel grid: version-2 games cut the port point, older ones round it.
    View_RoomToPortInView(0, 110.2f, 45.2f, &px, &py);
    EXPECT_EQ(20, px);
    EXPECT_EQ(10, py);
    int wx = -1, wy = -1;
    g_Render.viewCurrent = 0;
    Draw_GetServices().roomToWindow(116, 52, &wx, &wy);  // the view's centre: the port's
    EXPECT_EQ(32, wx);
    EXPECT_EQ(24, wy);
    std::vector<RValue> device = testsupport::RealArgs({0});
    RValue gx = testsupport::CallBuiltin("device_mouse_x_to_gui", device);
    RValue gy = testsupport::CallBuiltin("device_mouse_y_to_gui", device);
    RValue rx = testsupport::CallBuiltin("device_mouse_x", device);
    EXPECT_EQ(10.0, gx.real);
    EXPECT_EQ(5.0, gy.real);
    EXPECT_EQ(110.0, rx.real);
  }
  // A view drawn into a surface is never the one under the mouse.
  room_->views[0].surface = 3;
  DrawRoom();
  EXPECT_EQ(-1, View_FindAtPoint(20, 10));
  IO_End();
}

// The window_view(s)_mouse builtins as game code calls them, through the views the last
// frame drew: views 0 and 1 side by side in a 32 x 24 application surface on the 64 x 48
// window (everything doubled), the mouse over view 1's port.
TEST_F(DrawPassTest, TheViewMouseBuiltinsMapThroughTheViewsTheLastFrameDrew) {
  Load();
  InitGraphicFunctions();
  Window_RegisterBuiltins();
  IO_Init();
  g_Render.requestedWidth = 32;
  g_Render.requestedHeight = 24;
  auto call = [](const char* name, std::vector<double> args = {}) {
    std::vector<RValue> a = testsupport::RealArgs(args);
    RValue r = testsupport::CallBuiltin(name, a);
    return r.Kind() == VALUE_NUMBER ? r.real : -99999.0;
  };
  for (bool version2 : {true, false}) {
    SCOPED_TRACE(version2 ? "version 2" : "legacy");
    g_GRDevice.version2 = version2;
    room_->viewsEnabled = true;
    room_->views[0] = View(0, 0, 0, version2 ? Camera(0, 0) : -1);
    room_->views[1] = View(100, 0, 16, version2 ? Camera(100, 0) : -1);
    room_->views[2] = CView{};
    DrawRoom();
    win::InjectMouseMove(g_MainWindow.handle, 40, 20);  // surface pixel (20, 10): view 1's port
    win::PumpMessages();
    IO_StartFrame();
    // Through the view that shows the mouse.
    EXPECT_EQ(104, call("window_views_mouse_get_x"));
    EXPECT_EQ(10, call("window_views_mouse_get_y"));
    EXPECT_EQ(call("window_views_mouse_get_x"), Mouse_GetRoomX(0));
    // Through one view's record, whether or not it shows the mouse.
    EXPECT_EQ(104, call("window_view_mouse_get_x", {1}));
    EXPECT_EQ(10, call("window_view_mouse_get_y", {1}));
    EXPECT_EQ(20, call("window_view_mouse_get_x", {0}));
    EXPECT_EQ(10, call("window_view_mouse_get_y", {0}));
    // A view the frame did not draw answers as the views do.
    EXPECT_EQ(104, call("window_view_mouse_get_x", {2}));
    EXPECT_EQ(104, call("window_view_mouse_get_x", {40}));
    // Setting the mouse through a view does nothing.
    call("window_view_mouse_set", {1, 0, 0});
    call("window_views_mouse_set", {0, 0});
    EXPECT_EQ(104, call("window_views_mouse_get_x"));

    // View 1 hidden: the next frame drops its record, and the mouse maps through view 0,
    // the one screen view left (the application surface now holds its port alone).
    room_->views[1].visible = false;
    DrawRoom();
    EXPECT_NE(104, call("window_view_mouse_get_x", {1}));
    EXPECT_EQ(call("window_view_mouse_get_x", {0}), call("window_view_mouse_get_x", {1}));
    EXPECT_EQ(call("window_view_mouse_get_x", {0}), call("window_views_mouse_get_x"));
    EXPECT_EQ(call("window_view_mouse_get_y", {0}), call("window_views_mouse_get_y"));
  }
  IO_End();
}

// What a game sees of the application surface and the screen around a frame whose surface
// fills the window one pixel per pixel: the window takes the surface's picture, and later
// reads of the screen (between frames, or in the next frame's Post Draw while the surface
// already holds the new picture) still give the picture that frame showed.
std::vector<uint32_t> g_seen;
uint32_t PixelOf(D3DTexture* t, int x, int y) {
  uint8_t* p = GR_D3D_ReadPixels(t, x, y, 1, 1);
  if (!p) return 0;
  uint32_t v;
  std::memcpy(&v, p, 4);
  delete[] p;
  return v;
}
void CornerBlue(CInstance*, CInstance*) { Fill(0, 0, 8, 8, kBlue); }
void SeeScreenAndSurface(CInstance*, CInstance*) {
  g_seen.push_back(GR_GetPixelExt(1, 1));
  g_seen.push_back(GR_GetPixelExt(40, 40));
  g_seen.push_back(PixelOf(Surface_GetDeviceTexture(g_Surfaces.applicationSurface), 1, 1));
}

TEST_F(DrawPassTest, AOneToOneFrameKeepsTheScreenAndTheSurfaceApart) {
  if (!Real()) GTEST_SKIP() << "no drawing device";
  const int corner = Object("o_corner", EVENT_DRAW, 0, CornerBlue);
  const int post = Object("o_post", EVENT_DRAW, 77, SeeScreenAndSurface);
  const int gui = Object("o_gui", EVENT_DRAW, 64, SeeScreenAndSurface);
  Load();
  Room_AddInstance(0, 0, post);
  Room_AddInstance(0, 0, gui);
  room_->width = 64;
  room_->height = 48;
  g_Render.requestedWidth = 64;
  g_Render.requestedHeight = 48;
  auto back = [](int x, int y) {
    uint32_t p = 0;
    EXPECT_TRUE(GR_D3D_Device->ReadPixels({}, x, y, 1, 1, &p, 4));
    return p;
  };
  // Frame 1: a red room, cleared whole.
  room_->colour = 0x0000FF;
  g_seen.clear();
  DrawRoom();
  ASSERT_TRUE(End_Frame(true));
  EXPECT_EQ(kRed, back(1, 1));
  EXPECT_EQ(kRed, back(40, 40));
  EXPECT_EQ(kRed, ScreenPixel(1, 1)) << "the screen read between frames";
  // Post Draw sees the surface; the GUI sees it drawn onto the screen too.
  ASSERT_EQ(6u, g_seen.size());
  EXPECT_EQ((std::vector<uint32_t>{kRed, kRed, kRed, kRed}), std::vector<uint32_t>(g_seen.begin() + 2, g_seen.end()));
  ASSERT_TRUE(Start_Frame());

  // Frame 2: the room keeps its colour undrawn and a blue square goes into the corner of
  // the surface, over what it held.
  room_->showColour = false;
  Room_AddInstance(0, 0, corner);
  g_seen.clear();
  DrawRoom();
  ASSERT_TRUE(End_Frame(true));
  EXPECT_EQ((std::vector<uint32_t>{kRed, kRed, kBlue, kBlue, kRed, kBlue}), g_seen);
  EXPECT_EQ(kBlue, back(1, 1));
  EXPECT_EQ(kRed, back(40, 40));
  EXPECT_EQ(kBlue, ScreenPixel(1, 1));
  ASSERT_TRUE(Start_Frame());

  // Frame 3: a green room cleared whole again; the screen read in Post Draw is frame 2's.
  room_->showColour = true;
  room_->colour = 0x00FF00;
  g_seen.clear();
  DrawRoom();
  ASSERT_TRUE(End_Frame(true));
  EXPECT_EQ((std::vector<uint32_t>{kBlue, kRed, kBlue, kBlue, kGreen, kBlue}), g_seen);
  EXPECT_EQ(kBlue, back(1, 1));
  EXPECT_EQ(kGreen, back(40, 40));
  EXPECT_EQ(kGreen, ScreenPixel(40, 40));
  EXPECT_EQ(kBlue, PixelOf(Surface_GetDeviceTexture(g_Surfaces.applicationSurface), 1, 1));
  ASSERT_TRUE(Start_Frame());
}

std::string g_fillLog;
void KeepFillLog(const char* text) { g_fillLog += text; }

class DrawPassFillTest : public DrawPassTest {
protected:
  void SetUp() override {
    setenv("VX_GPU_FILL_STATS", "1", 1);
    os::SetLogSink(KeepFillLog);
    DrawPassTest::SetUp();
    unsetenv("VX_GPU_FILL_STATS");
  }
  void TearDown() override {
    DrawPassTest::TearDown();
    os::SetLogSink(nullptr);
  }
};

// A frame whose application surface fills the window one pixel per pixel and is cleared
// whole each frame moves no pixel from target to target: the window takes the picture.
TEST_F(DrawPassFillTest, AOneToOneFrameCopiesNoPixelBetweenTargets) {
  if (!Real()) GTEST_SKIP() << "no drawing device";
  Load();
  room_->width = 64;
  room_->height = 48;
  g_Render.requestedWidth = 64;
  g_Render.requestedHeight = 48;
  const uint32_t colours[3] = {0x0000FF, 0x00FF00, 0xFF0000};
  const uint32_t shown[3] = {kRed, kGreen, kBlue};
  for (int frame = 0; frame < 3; ++frame) {
    room_->colour = colours[frame];
    DrawRoom();
    g_fillLog.clear();
    ASSERT_TRUE(End_Frame(true));
    if (frame > 0) {
      EXPECT_NE(g_fillLog.find(" copied 0.00 "), std::string::npos) << frame << ": " << g_fillLog;
    }
    uint32_t p = 0;
    ASSERT_TRUE(GR_D3D_Device->ReadPixels({}, 30, 20, 1, 1, &p, 4));
    EXPECT_EQ(shown[frame], p) << frame;
    EXPECT_EQ(shown[frame], ScreenPixel(30, 20)) << frame;
    ASSERT_TRUE(Start_Frame());
  }
}

TEST(DrawPassRoom, ReadsTheCurrentRoomRecord) {
  auto* room = new CRoom;
  room->width = 320;
  room->colour = 0x123456;
  room->viewsEnabled = true;
  room->views[3].visible = true;
  room->views[3].viewX = 40;
  room->views[3].camera = 7;
  CRoom* saved = Room_Current();
  const int32_t savedIndex = Room_CurrentIndex();
  Room_SetCurrent(room, 0);
  RenderRoom r;
  EXPECT_TRUE(View_ReadCurrentRoom(&r));
  EXPECT_EQ(320, r.width);
  EXPECT_EQ(0x123456u, r.colour);
  EXPECT_TRUE(r.viewsEnabled);
  EXPECT_TRUE(r.views[3].visible);
  EXPECT_EQ(40.0f, r.views[3].viewX);
  EXPECT_EQ(7, r.views[3].camera);
  r.views[3].viewX = 55;
  View_WriteCurrentRoomViews(r.views);
  EXPECT_EQ(55.0f, room->views[3].viewX);
  Room_SetCurrent(saved, savedIndex);
  delete room;
  if (!saved) {
    RenderRoom none;
    EXPECT_FALSE(View_ReadCurrentRoom(&none));
  }
}

}  // namespace
