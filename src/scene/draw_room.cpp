// The room's draw stage. See draw_room.h.
#include "scene/draw_room.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/error.h"
#include "core/instance.h"
#include "core/profiler.h"
#include "scene/camera.h"
#include "gfx/gpu_state.h"
#include "gfx/gr_batch.h"
#include "gfx/gr_device.h"
#include "gfx/gr_frame.h"
#include "gfx/matrix.h"
#include "gfx/matrix_transform.h"
#include "gfx/shader.h"
#include "gfx/surface.h"
#include "scene/current_room.h"
#include "scene/view_mouse.h"
#include "scene/view_source.h"
#include "scene/event.h"
#include "scene/layer.h"
#include "scene/object.h"

namespace {

// A 2D camera set up for one view rectangle, kept to skip rebuilding its matrices.
struct CachedCamera {
  CCamera camera;
  int64_t stamp = -1;  // the batch frame counter when last used; -1 for a free entry
};

// The draw stage's own state.
struct DrawStageState {
  // The current room as this frame's draw stage read it (View_ReadCurrentRoom), and
  // whether there was one; an empty room's defaults when not.
  RenderRoom room;
  bool haveRoom = false;
  // Camera set-ups by view rectangle (Render_SetCameraView); the least recently used
  // entry goes first. Emptied by Render_Reset and Render_RememberDefaultCamera.
  CachedCamera cameraCache[16];
};
DrawStageState g_stage;

int WindowWidth() { return g_GRDisplay.backBufferWidth; }
int WindowHeight() { return g_GRDisplay.backBufferHeight; }

void SetVisible(const int32_t rect[4]) {
  std::memcpy(g_Render.visible, rect, sizeof g_Render.visible);
  GR_InvalidateCullBounds();
}

bool Qualifies(CInstance* i, int32_t type, int32_t number) {
  if ((i->instanceFlags & (INSTANCE_DESTROYED | INSTANCE_DEACTIVATED | INSTANCE_VISIBLE)) != INSTANCE_VISIBLE) return false;
  CObject* o = Object_Find(i->objectIndex);
  return o && o->HasEvent(type, number);
}

// Delivers a draw event in drawing order (largest depth first); with `clearFirst` the
// target is cleared with the window colour just before the first instance gets it.
bool EventPass(const int32_t rect[4], int32_t type, int32_t number, bool clearFirst = false) {
  SetVisible(rect);
  bool cleared = false;
  for (CInstance* i = Room_ActiveList()->tail; i;) {
    CInstance* previous = i->previous;
    if (Qualifies(i, type, number)) {
      if (clearFirst && !cleared) {
        GR_Clear(g_Render.windowColour | 0xFF000000u, 1.0f, 0, 1);
        cleared = true;
      }
      Event_Perform(i, i, type, number);
    }
    i = previous;
  }
  return cleared;
}

void WholeWindowRect(int32_t out[4]) {
  out[0] = 0;
  out[1] = 0;
  out[2] = WindowWidth();
  out[3] = WindowHeight();
}

void DrawApplicationSurface() {
  GR_Batch_Flush();
  if (!Surface_GetDeviceTexture(g_Surfaces.applicationSurface)) return;
  // The room's picture is already shaded as the game drew it: a shader the game left set
  // must not shade it a second time on its way to the window. The GUI passes get it back.
  Shader_Suspend();
  GR_State_Push();
  for (int s : {RS_CULLMODE, RS_ZENABLE, RS_LIGHTING, RS_FOGENABLE, RS_ALPHABLENDENABLE, RS_ALPHATESTENABLE, RS_STENCILENABLE})
    GR_State_SetRenderState(s, 0);
  float l, t, w, h;
  AppSurface_GetWindowArea(&l, &t, &w, &h);
  // At one pixel per pixel the surface is copied, not drawn: a software renderer then
  // moves memory instead of running a fragment program over the whole window.
  const int32_t app = g_Surfaces.applicationSurface;
  const bool oneToOne = w == float(Surface_GetWidth(app)) && h == float(Surface_GetHeight(app)) &&
                        l == std::floor(l) && t == std::floor(t);
  if (!oneToOne || !GR_D3D_CopyOntoScreen(Surface_GetDeviceTexture(g_Surfaces.applicationSurface), int(l), int(t)))
    Surface_DrawStretched(g_Surfaces.applicationSurface, l, t, w, h, 0xFFFFFF, 1.0f);
  GR_Batch_Flush();
  GR_State_Pop();
  GR_State_ApplyAll();
  Shader_Resume();
}

// Legacy views follow their object: within the borders, inside the room, at most the
// speed per frame.
void FollowLegacy(CView& v) {
  if (v.followObject < 0) return;
  CInstance* inst = nullptr;
  if (v.followObject > 99999) {
    inst = Instance_Find(v.followObject);
    if (inst && !inst->Live()) inst = nullptr;
  } else if (CObject* o = Object_Find(v.followObject)) {
    for (auto* n = o->instancesRecursive.first; n && !inst; n = n->next)
      if (n->instance && n->instance->Live()) inst = n->instance;
  }
  if (!inst) return;
  auto axis = [](float pos, float size, float border, float cur, float room, float speed) {
    float n = cur;
    if (size <= 2 * border) n = pos - size / 2;
    else if (cur > pos - border) n = pos - border;
    else if (pos + border > cur + size) n = pos + border - size;
    n = std::max(0.0f, n);
    if (n + size > room) n = room - size;
    if (speed >= 0) {
      if (n > cur + speed) n = cur + speed;
      if (n < cur - speed) n = cur - speed;
    }
    return n;
  };
  const float px = std::floor(inst->x), py = std::floor(inst->y);
  v.viewX = axis(px, v.viewW, float(v.hborder), v.viewX, float(g_stage.room.width), float(v.hspeed));
  v.viewY = axis(py, v.viewH, float(v.vborder), v.viewY, float(g_stage.room.height), float(v.vspeed));
}

// The views drawn this frame, for mapping the mouse into the room.
void RecordDrawnView(int k, const CView& v) {
  if (!v.visible) {
    View_ClearDrawnRecord(k);
    return;
  }
  View_SetDrawnRecord(k, float(v.portX), float(v.portY), float(v.portW), float(v.portH), v.viewX, v.viewY, v.viewW,
                      v.viewH, v.angle, v.surface, v.camera);
}

void UpdateViews() {
  if (!g_stage.haveRoom || !g_stage.room.viewsEnabled) {
    for (int k = 0; k < 8; ++k) View_ClearDrawnRecord(k);
    return;
  }
  bool moved = false;
  for (int k = 0; k < 8; ++k) {
    CView& v = g_stage.room.views[k];
    if (!v.visible) continue;
    if (g_GRDevice.version2) {
      g_Render.viewCurrent = k;
      if (CCamera* c = g_CM.GetCamera(v.camera)) c->Update();
      g_Render.viewCurrent = 0;
    } else {
      FollowLegacy(v);
      moved = true;
    }
  }
  if (moved) View_WriteCurrentRoomViews(g_stage.room.views);
  int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
  for (int k = 0; k < 8; ++k) {
    const CView& v = g_stage.room.views[k];
    RecordDrawnView(k, v);
    if (!v.visible) continue;
    left = std::min(left, v.portX);
    top = std::min(top, v.portY);
    right = std::max(right, v.portX + v.portW);
    bottom = std::max(bottom, v.portY + v.portH);
  }
  if (right > left && bottom > top) {
    g_Render.portScaleX = float(g_Render.requestedWidth) / float(right - left);
    g_Render.portScaleY = float(g_Render.requestedHeight) / float(bottom - top);
  }
}

void ApplicationSurfaceUpkeep() {
  RenderState& R = g_Render;
  if (R.appSurfaceEnabled) {
    if (!R.enabledLastFrame || R.requestedWidth <= 0 || R.requestedHeight <= 0) {
      // Until a size was asked for, the surface is made at the drawing size.
      R.requestedWidth = g_GRFrame.drawWidth > 0 ? g_GRFrame.drawWidth : WindowWidth();
      R.requestedHeight = g_GRFrame.drawHeight > 0 ? g_GRFrame.drawHeight : WindowHeight();
    }
    if (!Surface_Exists(g_Surfaces.applicationSurface)) {
      const int32_t id = Surface_Create(R.requestedWidth, R.requestedHeight, -1);
      g_Surfaces.applicationSurface = id >= 0 ? id : SURFACE_NONE;
      if (id >= 0) {
        g_Surfaces.applicationWidth = R.createdWidth = R.requestedWidth;
        g_Surfaces.applicationHeight = R.createdHeight = R.requestedHeight;
      }
    }
    if (R.pendingResize) {
      R.pendingResize = false;
      if (Surface_Resize(g_Surfaces.applicationSurface, R.pendingWidth, R.pendingHeight)) {
        R.createdWidth = R.pendingWidth;
        R.createdHeight = R.pendingHeight;
      }
      R.requestedWidth = R.pendingWidth;
      R.requestedHeight = R.pendingHeight;
    }
  } else {
    R.requestedWidth = WindowWidth();
    R.requestedHeight = WindowHeight();
    if (Surface_Exists(g_Surfaces.applicationSurface)) Surface_Free(g_Surfaces.applicationSurface, true);
  }
  R.enabledLastFrame = R.appSurfaceEnabled;
}

// The whole-target view of a pass: the default camera in version-2 games, else the 2D view.
void ShowRect(float x, float y, float w, float h) {
  if (g_GRDevice.version2 && g_CM.GetCamera(g_CM.defaultCameraId)) Render_SetDefaultCameraView(x, y, w, h, 0);
  else GR_SetView2D(x, y, w, h, 0);
}

}  // namespace

void Render_Reset() {
  g_Render = RenderState{};
  for (auto& c : g_stage.cameraCache) c = CachedCamera{};
  g_stage.haveRoom = false;
}

void DrawTheRoom(const int32_t rect[4]) {
  ProfileScope section(PROF_DRAW_THE_ROOM);
  SetVisible(rect);
  int flags = 0;
  if (GR_Is3DMode() || g_GRDevice.version2) flags |= 2;
  if (g_stage.haveRoom && g_stage.room.showColour) flags |= 1;
  if (flags) GR_Clear((g_stage.haveRoom ? g_stage.room.colour : 0) | 0xFF000000u, 1.0f, 0, flags);
  EventPass(rect, EVENT_DRAW, 72);
  GR_SetDepth(12000);
  Layer_DrawRoom(rect);
  GR_SetDepth(-12000);
  GR_SetDepth(-13000);
  EventPass(rect, EVENT_DRAW, 73);
}

void DrawRoom() {
  if (!GR_D3D_Device) return;
  RenderState& R = g_Render;
  g_stage.haveRoom = View_ReadCurrentRoom(&g_stage.room);
  if (!g_stage.haveRoom) g_stage.room = RenderRoom{};
  const int W = WindowWidth(), H = WindowHeight();
  int32_t whole[4];
  WholeWindowRect(whole);

  ApplicationSurfaceUpkeep();
  const bool appSurface = R.appSurfaceEnabled && Surface_Exists(g_Surfaces.applicationSurface);

  bool saved3D = GR_Is3DMode();
  if (g_GRDevice.version2) GR_Set3DMode(false);
  GR_SetViewport(0, 0, W, H);
  ShowRect(0, 0, float(W), float(H));
  R.portScaleX = R.portScaleY = 1;

  const bool clearAsked = g_stage.haveRoom && g_stage.room.clearDisplay && R.appSurfaceEnabled;
  const bool cleared = EventPass(whole, EVENT_DRAW, 76, clearAsked);
  bool clearPending = clearAsked && !cleared;
  if (g_GRDevice.version2) GR_Set3DMode(saved3D);

  if (appSurface) Surface_PushTarget(0, g_Surfaces.applicationSurface);
  UpdateViews();

  if (g_stage.haveRoom && g_stage.room.viewsEnabled) {
    if (g_stage.room.clearViewBackground) GR_Clear(R.windowColour | 0xFF000000u, 1.0f, 0, 1);
    for (int k = 0; k < 8; ++k) {
      R.viewCurrent = k;
      const CView& v = g_stage.room.views[k];
      if (!v.visible) continue;
      const float scaleX = R.portScaleX, scaleY = R.portScaleY;
      bool pushed = false;
      if (v.surface >= 0 && Surface_Exists(v.surface)) {
        GR_Batch_Flush();
        // The surface's own whole-target view must not be written into the view's camera,
        // which is applied for the view right after.
        g_CM.active = nullptr;
        pushed = Surface_PushTarget(0, v.surface);
        GR_SetViewport(0, 0, Surface_GetWidth(v.surface), Surface_GetHeight(v.surface));
      } else {
        GR_SetViewport(int(float(v.portX) * scaleX), int(float(v.portY) * scaleY), int(float(v.portW) * scaleX),
                       int(float(v.portH) * scaleY));
      }
      if (g_GRDevice.version2) {
        if (CCamera* c = g_CM.SetActiveCamera(v.camera)) {
          c->RunBeginScript();
          c->Apply();
        }
      } else {
        GR_SetView2D(v.viewX, v.viewY, v.viewW, v.viewH, v.angle);
      }
      DrawTheRoom(g_GRFrame.viewBounds);
      if (pushed) Surface_PopTarget();
      R.portScaleX = scaleX;
      R.portScaleY = scaleY;
      if (g_GRDevice.version2) {
        if (CCamera* c = g_CM.GetActiveCamera()) c->RunEndScript();
        g_CM.active = nullptr;
      }
    }
    GR_Batch_Flush();
  } else {
    R.viewCurrent = 0;
    GR_Batch_Flush();
    GR_SetViewport(0, 0, R.requestedWidth, R.requestedHeight);
    ShowRect(0, 0, float(g_stage.room.width), float(g_stage.room.height));
    DrawTheRoom(g_GRFrame.viewBounds);
  }

  if (appSurface) Surface_PopTarget();

  const bool saved3DPost = GR_Is3DMode();
  GR_Set3DMode(false);
  GR_SetViewport(0, 0, W, H);
  GR_SetView2D(0, 0, float(W), float(H), 0);
  const float savedScaleX = R.portScaleX, savedScaleY = R.portScaleY;
  R.portScaleX = R.portScaleY = 1;
  if (clearPending) GR_Clear(R.windowColour | 0xFF000000u, 1.0f, 0, 1);
  EventPass(whole, EVENT_DRAW, 77);

  if (Surface_StackDepth() != 0) {
    Error_Report("Unbalanced surface stack. You MUST use surface_reset_target() for each set.", false);
    GR_Set3DMode(saved3DPost);
    R.viewCurrent = 0;
    return;
  }

  R.portScaleX = savedScaleX;
  R.portScaleY = savedScaleY;
  if (g_GRDevice.version2) GR_SetDepth(0);
  if (R.drawAutomatically && appSurface) DrawApplicationSurface();

  saved3D = saved3DPost;
  GR_Set3DMode(false);
  if (!g_GRDevice.version2) GR_SetDepth(0);
  R.inGUI = true;
  Render_BeginGUI();
  EventPass(R.visible, EVENT_DRAW, 74);
  EventPass(R.visible, EVENT_DRAW, 64);
  EventPass(R.visible, EVENT_DRAW, 75);
  R.inGUI = false;

  Matrix m;
  Matrix_SetTranslation(&m, -float(W) * 0.5f, -float(H) * 0.5f, 16000.0f);
  GR_SetMatrix(MATRIX_VIEW, &m);
  Room_DrawCursor();
  GR_Set3DMode(saved3D);
  R.viewCurrent = 0;
}

// The frame's Draw stage.
void Room_Draw() { DrawRoom(); }

void Render_UpdateScreenSize() {
  RenderRoom room;
  const bool have = View_ReadCurrentRoom(&room);
  int32_t w = 8, h = 8;
  if (have && room.viewsEnabled) {
    for (const CView& v : room.views)
      if (v.visible) {
        w = std::max(w, v.portX + v.portW);
        h = std::max(h, v.portY + v.portH);
      }
  } else if (have) {
    w = room.width;
    h = room.height;
  } else {
    return;
  }
  w = std::min(w, GR_Window_GetWidth());
  h = std::min(h, GR_Window_GetHeight());
  if (w != g_Render.createdWidth || h != g_Render.createdHeight) {
    GR_SetScreenSize(w, h);
    // The application surface takes the new drawing size at the next draw.
    if (Surface_Exists(g_Surfaces.applicationSurface)) {
      g_Render.pendingResize = true;
      g_Render.pendingWidth = g_GRFrame.drawWidth;
      g_Render.pendingHeight = g_GRFrame.drawHeight;
    } else {
      g_Render.requestedWidth = g_GRFrame.drawWidth;
      g_Render.requestedHeight = g_GRFrame.drawHeight;
    }
  }
}

void Render_BuildGUIView(float view[16], float inverse[16], float* sx, float* sy, float* ox, float* oy) {
  const RenderState& R = g_Render;
  const float W = float(WindowWidth()), H = float(WindowHeight());
  const bool haveApp = Surface_Exists(g_Surfaces.applicationSurface);
  float gw = float(R.guiWidth), gh = float(R.guiHeight);
  if (R.guiWidth == -1) gw = haveApp ? float(Surface_GetWidth(g_Surfaces.applicationSurface)) : W;
  if (R.guiHeight == -1) gh = haveApp ? float(Surface_GetHeight(g_Surfaces.applicationSurface)) : H;
  if (R.guiMaximise) {
    *ox = -std::floor(W * 0.5f) + (R.guiOffsetX != 2147483648.0f ? R.guiOffsetX : 0.0f);
    *oy = -std::floor(H * 0.5f) + (R.guiOffsetY != 2147483648.0f ? R.guiOffsetY : 0.0f);
    *sx = R.guiScaleX;
    *sy = R.guiScaleY;
  } else {
    float l, t, w, h;
    AppSurface_GetWindowArea(&l, &t, &w, &h);
    *sx = gw > 0 ? w / gw : 1.0f;
    *sy = gh > 0 ? h / gh : 1.0f;
    *ox = -std::floor(w * 0.5f);
    *oy = -std::floor(h * 0.5f);
  }
  Matrix v;
  Matrix_BuildScaling(&v, *sx, *sy, 1.0f);
  v.m[12] = *ox;
  v.m[13] = *oy;
  v.m[14] = 16000.0f;
  std::memcpy(view, v.m, sizeof v.m);
  Matrix inv;
  Matrix_BuildScaling(&inv, 1.0f / *sx, 1.0f / *sy, 1.0f);
  inv.m[12] = -(W * 0.5f + *ox) / *sx;
  inv.m[13] = -(H * 0.5f + *oy) / *sy;
  inv.m[14] = -1.0f;
  std::memcpy(inverse, inv.m, sizeof inv.m);
}

void Render_GetWindowToGUI(float m[16]) {
  float view[16], sx, sy, ox, oy;
  Render_BuildGUIView(view, m, &sx, &sy, &ox, &oy);
}

void Render_SetGUIView() {
  Matrix view, inverse;
  float sx, sy, ox, oy;
  Render_BuildGUIView(view.m, inverse.m, &sx, &sy, &ox, &oy);
  GR_SetMatrix(MATRIX_VIEW, &view);
  const float W = float(WindowWidth()), H = float(WindowHeight());
  int32_t* v = g_Render.visible;
  v[0] = int32_t(std::floor((-W / 2 - ox) / sx));
  v[2] = int32_t(std::ceil((W / 2 - ox) / sx));
  v[1] = int32_t(std::floor((-H / 2 - oy) / sy));
  v[3] = int32_t(std::ceil((H / 2 - oy) / sy));
  GR_InvalidateCullBounds();
}

void Render_BeginGUI() {
  const int W = WindowWidth(), H = WindowHeight();
  GR_SetViewport(0, 0, W, H);
  Matrix proj;
  Matrix_BuildOrtho(&proj, float(W), -float(H), 1.0f, 32000.0f);
  GR_SetMatrix(MATRIX_PROJECTION, &proj);
  Render_SetGUIView();
}

void Render_SetCameraView(float x, float y, float w, float h, float angle, CCamera* camera) {
  if (!camera) return;
  const int64_t stamp = int64_t(GR_Batch_FrameCounter());
  if (camera->Is2D()) {
    auto near = [](float a, float b) { return std::fabs(a - b) <= 1e-5f; };
    for (CachedCamera& c : g_stage.cameraCache)
      if (c.stamp >= 0 && near(c.camera.width, w) && near(c.camera.height, h) && near(c.camera.x, x) &&
          near(c.camera.y, y) && near(c.camera.angle, angle)) {
        c.stamp = stamp;
        camera->CopyFrom(c.camera);
        camera->Apply();
        return;
      }
    camera->SetX(x);
    camera->SetY(y);
    camera->SetWidth(w);
    camera->SetHeight(h);
    camera->SetAngle(angle);
    camera->Rebuild();
    camera->Apply();
    CachedCamera* slot = nullptr;
    for (CachedCamera& c : g_stage.cameraCache)
      if (c.stamp < 0) { slot = &c; break; }
    if (!slot) {
      slot = &g_stage.cameraCache[0];
      for (CachedCamera& c : g_stage.cameraCache)
        if (c.stamp < slot->stamp) slot = &c;
    }
    slot->camera.CopyFrom(*camera);
    slot->stamp = stamp;
    return;
  }
  // Any other camera (a perspective one the game set) shows the rectangle flat, the way a
  // 2D camera does, and the pass draws through it at once: looked at from far enough in
  // front that every draw depth stays in view, in the cameras' own y direction.
  camera->SetX(x);
  camera->SetY(y);
  camera->SetWidth(w);
  camera->SetHeight(h);
  camera->SetAngle(angle);
  Matrix flat;
  Matrix_BuildOrtho(&flat, w, h, 0.0f, 32000.0f);
  camera->SetProjMatrix(flat);
  camera->Rebuild();
  camera->Apply();
  float* v2 = g_GRFrame.view2D;
  v2[0] = x; v2[1] = y; v2[2] = w; v2[3] = h; v2[4] = angle;
}

void Render_SetDefaultCameraView(float x, float y, float w, float h, float angle) {
  CCamera* c = g_CM.GetCamera(g_CM.defaultCameraId);
  Render_SetCameraView(x, y, w, h, angle, c);
  if (c) g_CM.SetActiveCamera(g_CM.defaultCameraId);
}

void Render_RememberDefaultCamera() {
  // The default camera id is the camera manager's (set when the game data made it).
  for (CachedCamera& c : g_stage.cameraCache) c = CachedCamera{};
}
