// Cameras and the camera manager. See camera.h.
#include "scene/camera.h"

#include <algorithm>
#include <cmath>

#include "core/instance_collision.h"
#include "core/instance.h"
#include "core/rvalue.h"
#include "files/buffer.h"
#include "gfx/gr_batch.h"
#include "gfx/gr_frame.h"
#include "scene/current_room.h"
#include "scene/event.h"
#include "gamedata/game_data.h"
#include "scene/object.h"
#include "gamedata/script.h"

// The shared camera table. It owns the cameras in its slots, and a camera's id is the number of
// its slot.
CCameraManager g_CM;

namespace {

Matrix Identity() {
  Matrix m;
  Matrix_SetIdentity(&m);
  return m;
}

Matrix Inverse(const Matrix& m) {
  Matrix r = m;
  Matrix_Invert(&r);
  return r;
}

bool Zero(float v) { return v == 0.0f; }  // NaN is not zero

float Length(const Vec3f& a, const Vec3f& b) {
  const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
  const float sq = dx * dx + dy * dy + dz * dz;
  return sq == 0.0f ? 0.0f : std::sqrt(sq);
}

// The instance a camera or view follows: an instance id above 99999, else the first live
// instance of the object.
CInstance* FollowTarget(int32_t target, bool withDescendants) {
  // The number alone decides: 100001 is looked up as an instance, 12 as an object.
  if (target > 99999) {
    CInstance* i = Instance_Find(target);
    return i && i->Live() ? i : nullptr;
  }
  CObject* o = Object_Find(target);
  if (!o) return nullptr;
  for (auto* n = (withDescendants ? o->instancesRecursive : o->instances).first; n; n = n->next)
    if (n->instance && n->instance->Live()) return n->instance;
  return nullptr;
}

void WriteS32(IBuffer* b, int32_t v) {
  RValue r;
  RValue_MakeReal(&r, v);
  b->Write(buffer_s32, &r);
}
void WriteF32(IBuffer* b, float v) {
  RValue r;
  RValue_MakeReal(&r, v);
  b->Write(buffer_f32, &r);
}
// On a failed read *v keeps its old value.
bool ReadS32(IBuffer* b, int32_t* v) {
  RValue r;
  RValue_MakeUndefined(&r);
  if (b->Read(buffer_s32, &r) != BUFFER_OK) return false;
  *v = int32_t(RValue_ToReal(&r));
  return true;
}
bool ReadF32(IBuffer* b, float* v) {
  RValue r;
  RValue_MakeUndefined(&r);
  if (b->Read(buffer_f32, &r) != BUFFER_OK) return false;
  *v = float(RValue_ToReal(&r));
  return true;
}

}  // namespace

// ---- CCamera --------------------------------------------------------------------------------
CCamera::CCamera()
    : projection(Identity()), view(Identity()), viewProjection(Identity()), invProjection(Identity()),
      invView(Identity()), invViewProjection(Identity()) {}

// Has to follow each change of projection or view, as everything set here derives from both. is2D
// needs a projection without perspective or mixed axes, and a view depth that does not depend on
// world x or y (v[2], v[6]). A turn in the plane leaves those two at zero, so a rotated flat
// camera still counts as 2D.
void CCamera::Recompute() {
  Matrix_Multiply(&viewProjection, &view, &projection);
  invViewProjection = Inverse(viewProjection);
  const float* p = projection.m;
  const float* v = view.m;
  is2D = Zero(p[11]) && Zero(p[4]) && Zero(p[8]) && Zero(p[1]) && Zero(p[9]) && Zero(p[2]) && Zero(p[6]) && Zero(v[2]) &&
         Zero(v[6]);
}

void CCamera::SetProjMatrix(const Matrix& m) {
  projection = m;
  invProjection = Inverse(m);
  Recompute();
}

void CCamera::SetViewMatrix(const Matrix& m) {
  view = m;
  invView = Inverse(m);
  Recompute();
}

// Takes the centre of the view, not its corner. Angle 0 gives the up vector (0, 1), angle 90 gives
// (-1, 0).
void CCamera::BuildAround(float cx, float cy) {
  const float r = angle * -0.017453292f;
  const Vec3f up{std::sin(r), std::cos(r), 0.0f};
  Matrix v, p;
  // The present projection picks the new one: a non-zero m[11] marks perspective, so moving such a
  // camera keeps it perspective.
  if (!Zero(projection.m[11])) {
    Matrix_BuildLookAt(&v, Vec3f{cx, cy, -width}, Vec3f{cx, cy, 0.0f}, up);
    Matrix_BuildPerspective(&p, 1.0f, -(height / width), 1.0f, 32000.0f);
  } else {
    // With the eye at -16000 and depths 0 to 32000, world z from -16000 to 16000 is in view.
    Matrix_BuildLookAt(&v, Vec3f{cx, cy, -16000.0f}, Vec3f{cx, cy, 0.0f}, up);
    Matrix_BuildOrtho(&p, width, height, 0.0f, 32000.0f);
  }
  SetViewMatrix(v);
  SetProjMatrix(p);
  needsRebuild = false;
}

void CCamera::Rebuild() { BuildAround(x + width / 2, y + height / 2); }

void CCamera::Apply() {
  if (needsRebuild) Rebuild();
  float vx, vy, vw, vh, va;
  // A perspective view has no single flat rectangle, so the whole room stands in, at least 1 by 1.
  if (!Zero(projection.m[11])) {
    vx = vy = va = 0;
    vw = float(std::max(1, Room_Width()));
    vh = float(std::max(1, Room_Height()));
  } else {
    // Clip space runs from -1 to 1, so the world distance between opposite edges is the view's
    // size, even when it is turned.
    vw = Length(Matrix_TransformPoint(invViewProjection, {-1, 0, 0}), Matrix_TransformPoint(invViewProjection, {1, 0, 0}));
    const Vec3f yLow = Matrix_TransformPoint(invViewProjection, {0, -1, 0});
    const Vec3f yHigh = Matrix_TransformPoint(invViewProjection, {0, 1, 0});
    vh = Length(yLow, yHigh);
    // The inverse view's translation is the eye, which BuildAround puts at the centre: for a 320
    // wide view at x 100 it is 260, and 260 - 160 gives 100 again.
    vx = invView.m[12] - vw / 2;
    vy = invView.m[13] - vh / 2;
    // This default means angle 0 and stays when a zero height rules out the division.
    float ax = 0, ay = 1;
    if (vh != 0.0f) {
      ax = (yHigh.x - yLow.x) / vh;
      ay = (yHigh.y - yLow.y) / vh;
    }
    // The view's up vector is (sin, cos) of minus the angle, so a positive angle turns the
    // clip y axis towards -x: the full turn is taken when it points to +x.
    float a = std::acos(std::clamp(ay, -1.0f, 1.0f));
    // acos covers only half a turn: at angle 270 the axis is (1, 0), acos gives 90 degrees, and
    // 360 - 90 restores 270.
    if (ax > 0) a = 6.2831855f - a;
    va = a / 6.2831855f * 360.0f;
  }
  float* v2 = g_GRFrame.view2D;
  v2[0] = vx; v2[1] = vy; v2[2] = vw; v2[3] = vh; v2[4] = va;
  GR_ComputeViewBounds(vx, vy, vw, vh, va);
  GR_InvalidateCullBounds();
  // Only the projection handed to the graphics layer is flipped; the camera's own still matches
  // its inverses.
  Matrix flip;
  Matrix_BuildScaling(&flip, 1.0f, -1.0f, 1.0f);
  Matrix proj;
  Matrix_Multiply(&proj, &projection, &flip);
  GR_SetMatrices(nullptr, &view, &proj);
}

// An update script replaces following: with one set, target is ignored. With no live instance to
// follow, the camera stays put.
void CCamera::Update() {
  if (updateScript >= 0) {
    RunScript(updateScript);
  } else if (target >= 0) {
    if (CInstance* i = FollowTarget(target, false)) {
      if (i->instanceFlags & INSTANCE_BBOX_DIRTY) Compute_BoundingBox(i, false);
      const float ix = std::floor(i->x), iy = std::floor(i->y);
      // Moves one axis just enough to keep the target inside the border, or centres it when the
      // borders leave no room. Example: size 320, border 32, camera at 100, target at 400. The
      // target's far side, 432, is past 420, so the camera goes to 432 - 320 = 112.
      auto axis = [](float pos, float size, float border, float cur, float roomSize, float speed) {
        float n;
        if (size <= 2 * border) {
          n = pos - size / 2;
        } else {
          n = pos - border;
          if (!(cur > n)) n = pos + border > cur + size ? pos + border - size : cur;
        }
        n = std::max(0.0f, n);
        // The room's far end is applied last and wins: a 320 wide view in a 200 wide room goes to
        // -120.
        if (n + size > roomSize) n = roomSize - size;
        // A negative speed means no limit. With speed 5, the step from 100 to 112 above stops at
        // 105.
        if (speed >= 0) {
          if (cur > n && cur - n > speed) n = cur - speed;
          if (cur < n && n - cur > speed) n = cur + speed;
        }
        return n;
      };
      const float nx = axis(ix, width, borderX, x, float(Room_Width()), speedX);
      const float ny = axis(iy, height, borderY, y, float(Room_Height()), speedY);
      x = nx;
      y = ny;
      BuildAround(nx + width / 2, ny + height / 2);
    }
  }
  if (needsRebuild) Rebuild();
}

void CCamera::RunScript(int32_t script) {
  if (script < 0) return;
  // The script sees the camera's id as the event object. The old value is put back because a
  // script can run in the middle of an event.
  const int32_t savedObject = g_Event.object;
  g_Event.object = id;
  // Games whose header turns the collector on run camera scripts with the global object.
  CInstance* self = GameData_GarbageCollector() ? GlobalObject() : nullptr;
  // With neither instance the script is skipped.
  if (!self) self = g_CM.ScriptInstance();
  if (self) {
    RValue result;
    RValue_MakeUndefined(&result);
    Script_Perform(script, self, self, 0, &result, nullptr);
    RValue_Free(&result);
  }
  g_Event.object = savedObject;
}

void CCamera::RunBeginScript() { RunScript(beginScript); }
void CCamera::RunEndScript() { RunScript(endScript); }

// Copies the matrices and the rectangle; the id, follow settings and scripts remain the
// destination's own.
void CCamera::CopyFrom(const CCamera& o) {
  projection = o.projection;
  view = o.view;
  viewProjection = o.viewProjection;
  invProjection = o.invProjection;
  invView = o.invView;
  invViewProjection = o.invViewProjection;
  x = o.x; y = o.y; width = o.width; height = o.height; angle = o.angle;
}

// Load reads the fields in this same order, so a change here needs the same change there.
void CCamera::Save(IBuffer* b) const {
  WriteS32(b, id);
  for (const Matrix* m : {&projection, &view, &viewProjection, &invProjection, &invView, &invViewProjection})
    for (float f : m->m) WriteF32(b, f);
  for (float f : {x, y, width, height, speedX, speedY, borderX, borderY, angle}) WriteF32(b, f);
  for (int32_t v : {target, beginScript, endScript, updateScript}) WriteS32(b, v);
  WriteS32(b, is2D ? 1 : 0);
  WriteS32(b, needsRebuild ? 1 : 0);
}

bool CCamera::Load(IBuffer* b) {
  if (!ReadS32(b, &id)) return false;
  for (Matrix* m : {&projection, &view, &viewProjection, &invProjection, &invView, &invViewProjection})
    for (float& f : m->m)
      if (!ReadF32(b, &f)) return false;
  for (float* f : {&x, &y, &width, &height, &speedX, &speedY, &borderX, &borderY, &angle})
    if (!ReadF32(b, f)) return false;
  for (int32_t* v : {&target, &beginScript, &endScript, &updateScript})
    if (!ReadS32(b, v)) return false;
  int32_t flag = 0;
  if (!ReadS32(b, &flag)) return false;
  is2D = flag != 0;
  if (!ReadS32(b, &flag)) return false;
  needsRebuild = flag != 0;
  // These two flags are not in the saved data, so a loaded camera starts without them.
  roomCopy = kept = false;
  return true;
}

// ---- CCameraManager ----------------------------------------------------------------------------
CCamera* CCameraManager::CreateCamera() {
  auto* c = new CCamera;
  int32_t slot = -1;
  for (int32_t i = std::max(0, firstFreeSearch); i < int32_t(slots.size()); ++i)
    if (!slots[i]) { slot = i; break; }
  if (slot < 0) {
    // A full table doubles, and the first new slot is the old size: sizes go 0, 1, 2, 4, 8.
    slot = int32_t(slots.size());
    slots.resize(std::max<size_t>(1, slots.size() * 2), nullptr);
  }
  slots[slot] = c;
  c->id = slot;
  lastFound = slot;
  return c;
}

// Takes ownership of the camera and replaces one already under that id. An id of -1 asks for a
// free slot.
void CCameraManager::AddCamera(CCamera* camera, int32_t id) {
  if (!camera) return;
  if (id == -1) {
    CCamera* made = CreateCamera();
    // The camera made here only claims a slot; it is deleted and the given one takes its place.
    const int32_t slot = made->id;
    delete made;
    slots[slot] = camera;
    camera->id = slot;
    return;
  }
  if (id < 0) return;
  if (id >= int32_t(slots.size())) {
    // With 4 slots, id 5 grows the table to 8; id 20 is beyond that, so it grows to 36.
    size_t grown = slots.size() * 2;
    if (grown <= size_t(id)) grown = size_t(id) + 16;
    slots.resize(grown, nullptr);
  }
  if (slots[id] && slots[id] != camera) DestroyCamera(id);
  slots[id] = camera;
  camera->id = id;
}

// lastFound is only a hint, checked against the id before use, so an outdated one just costs a
// search.
int32_t CCameraManager::FindIndex(int32_t id) {
  if (id == -1) return -1;
  if (lastFound >= 0 && lastFound < int32_t(slots.size()) && slots[lastFound] && slots[lastFound]->id == id) return lastFound;
  for (int32_t i = 0; i < int32_t(slots.size()); ++i)
    if (slots[i] && slots[i]->id == id) return lastFound = i;
  return -1;
}

CCamera* CCameraManager::GetCamera(int32_t id) {
  if (lastFound >= 0 && lastFound < int32_t(slots.size()) && slots[lastFound] && slots[lastFound]->id == id)
    return slots[lastFound];
  for (CCamera* c : viewCache)
    if (c && c->id == id) return c;
  if (id == -1) return nullptr;
  const int32_t i = FindIndex(id);
  return i >= 0 ? slots[i] : nullptr;
}

// An unknown id leaves no camera active.
CCamera* CCameraManager::SetActiveCamera(int32_t id) { return active = GetCamera(id); }

void CCameraManager::DestroyCamera(int32_t id) {
  const int32_t i = FindIndex(id);
  if (i < 0) return;
  CCamera* c = slots[i];
  // The active and cached pointers do not own the camera and must be cleared before it is deleted.
  if (active == c) active = nullptr;
  for (CCamera*& v : viewCache)
    if (v == c) v = nullptr;
  delete c;
  slots[i] = nullptr;
  if (lastFound == i) lastFound = -1;
}

CCamera* CCameraManager::CloneCamera(int32_t id) {
  CCamera* src = GetCamera(id);
  if (!src) return nullptr;
  CCamera* c = CreateCamera();
  c->x = src->x; c->y = src->y; c->width = src->width; c->height = src->height;
  c->speedX = src->speedX; c->speedY = src->speedY; c->borderX = src->borderX; c->borderY = src->borderY;
  c->angle = src->angle; c->target = src->target;
  c->beginScript = src->beginScript; c->endScript = src->endScript; c->updateScript = src->updateScript;
  // The setters derive the inverses, the product and is2D from the copied matrices.
  c->SetViewMatrix(src->view);
  c->SetProjMatrix(src->projection);
  // Marks the copy for DestroyRoomCameras, which spares it if the source was kept.
  c->roomCopy = true;
  c->kept = src->kept;
  return c;
}

CCamera* CCameraManager::CreateFromViewEntry(const CameraViewEntry& e) {
  CCamera* c = CreateCamera();
  c->x = float(e.viewX); c->y = float(e.viewY); c->width = float(e.viewW); c->height = float(e.viewH);
  c->speedX = float(e.speedX); c->speedY = float(e.speedY);
  c->borderX = float(e.borderX); c->borderY = float(e.borderY);
  c->target = e.target;
  c->angle = 0;
  // A new camera's projection is the identity, so this builds an orthographic one.
  c->Rebuild();
  return c;
}

void CCameraManager::UpdateViewCameras() {
  for (CCamera*& v : viewCache) v = nullptr;
  // Entry 0 is the default camera, entries 1 to 8 belong to views 0 to 7.
  viewCache[0] = GetCamera(defaultCameraId);
  for (int i = 0; i < 8; ++i) {
    const int32_t camera = Room_ViewCamera(i);
    viewCache[1 + i] = camera >= 0 ? GetCamera(camera) : nullptr;
  }
}

void CCameraManager::Init() {
  if (!scriptInstance) {
    scriptInstance = new CInstance(0, 0, -1, -1, false);
    // It belongs to no object: an object record it kept would dangle once the game's
    // objects are freed, and its deletion would then reach into freed memory.
    scriptInstance->object = nullptr;
  }
  UpdateViewCameras();
}

// Afterwards Init has to run again to make the script instance and refill the view cache.
void CCameraManager::DestroyRoomCameras() {
  delete scriptInstance;
  scriptInstance = nullptr;
  for (int32_t i = std::max(0, firstFreeSearch); i < int32_t(slots.size()); ++i)
    if (slots[i] && slots[i]->roomCopy && !slots[i]->kept) DestroyCamera(slots[i]->id);
  for (CCamera*& v : viewCache) v = nullptr;
}

// The slots are emptied but the table keeps its length.
void CCameraManager::FreeAll() {
  for (CCamera*& c : slots) {
    delete c;
    c = nullptr;
  }
  for (CCamera*& v : viewCache) v = nullptr;
  active = nullptr;
  delete scriptInstance;
  scriptInstance = nullptr;
  lastFound = -1;
}

void CCameraManager::Save(IBuffer* b) const {
  WriteS32(b, int32_t(slots.size()));
  for (CCamera* c : slots) {
    WriteS32(b, c ? 1 : 0);
    if (c) c->Save(b);
  }
}

bool CCameraManager::Load(IBuffer* b) {
  // The present cameras go first, so a failed load leaves only those read before the failure.
  for (CCamera* c : slots)
    if (c) DestroyCamera(c->id);
  int32_t capacity = 0;
  if (!ReadS32(b, &capacity) || capacity < 0) return false;
  // Slots are only made for entries really read, so a damaged count cannot allocate.
  for (int32_t slot = 0; slot < capacity; ++slot) {
    int32_t present = 0;
    if (!ReadS32(b, &present)) return false;
    if (!present) continue;
    auto* c = new CCamera;
    if (!c->Load(b)) {
      delete c;
      return false;
    }
    // Saved ids equal their slots; a larger one would make the table grow unchecked.
    if (c->id < 0 || c->id > slot) {
      delete c;
      continue;
    }
    AddCamera(c, c->id);
  }
  // Restores empty slots at the end of the saved table, within a bound: with 4 slots present, a
  // capacity up to 24 is accepted.
  if (int32_t(slots.size()) < capacity && capacity <= int32_t(slots.size()) * 2 + 16) slots.resize(size_t(capacity), nullptr);
  return true;
}

// The start-up reset of the cameras.
void Camera_InitAll() {
  g_CM.FreeAll();
  // FreeAll leaves this id alone, so it is reset here.
  g_CM.defaultCameraId = -1;
}
