// Cameras: what a room view shows and how (projection and view matrices and the 2D
// parameters scripts work with: position, size, angle, follow target, borders, speeds,
// three optional scripts), and the manager that owns them, hands out ids and knows the
// active camera.
#pragma once
#include <cstdint>
#include <vector>

#include "gfx/matrix.h"

class CInstance;
class IBuffer;

class CCamera {
public:
  CCamera();

  void SetProjMatrix(const Matrix& m);
  void SetViewMatrix(const Matrix& m);
  void Rebuild();
  void Apply();
  void Update();
  void RunBeginScript();
  void RunEndScript();
  void CopyFrom(const CCamera& other);
  void Save(IBuffer* buffer) const;
  // False when the buffer ran out.
  bool Load(IBuffer* buffer);

  int32_t GetID() const { return id; }
  float GetX() const { return x; }
  float GetY() const { return y; }
  float GetWidth() const { return width; }
  float GetHeight() const { return height; }
  float GetAngle() const { return angle; }
  bool Is2D() const { return is2D; }
  bool NeedsRebuild() const { return needsRebuild; }
  const Matrix& ProjMatrix() const { return projection; }
  const Matrix& ViewMatrix() const { return view; }
  const Matrix& ViewProjMatrix() const { return viewProjection; }
  const Matrix& InvViewProjMatrix() const { return invViewProjection; }
  void SetX(float v) { x = v; }
  void SetY(float v) { y = v; }
  void SetWidth(float v) { width = v; }
  void SetHeight(float v) { height = v; }
  void SetAngle(float v) { angle = v; }
  // Scripts change position, size or angle through these: the matrices follow on use.
  void MarkForRebuild() { needsRebuild = true; }

  Matrix projection, view, viewProjection, invProjection, invView, invViewProjection;
  float x = 0, y = 0, width = 0, height = 0;
  float speedX = 0, speedY = 0, borderX = 0, borderY = 0;
  float angle = 0;
  int32_t target = -1;
  int32_t id = -1;
  int32_t beginScript = -1, endScript = -1, updateScript = -1;
  bool is2D = true;
  bool needsRebuild = false;
  bool roomCopy = false;
  bool kept = false;

private:
  void Recompute();
  void BuildAround(float cx, float cy);
  void RunScript(int32_t script);
};

// A room's stored view, as the camera manager makes cameras from it.
struct CameraViewEntry {
  int32_t viewX = 0, viewY = 0, viewW = 640, viewH = 480;
  int32_t speedX = -1, speedY = -1, borderX = 32, borderY = 32;
  int32_t target = -1;
};

class CCameraManager {
public:
  CCamera* CreateCamera();
  void AddCamera(CCamera* camera, int32_t id);
  int32_t FindIndex(int32_t id);
  CCamera* GetCamera(int32_t id);
  CCamera* GetActiveCamera() const { return active; }
  CCamera* SetActiveCamera(int32_t id);
  void DestroyCamera(int32_t id);
  CCamera* CloneCamera(int32_t id);
  CCamera* CreateFromViewEntry(const CameraViewEntry& entry);
  void UpdateViewCameras();
  void Init();
  void DestroyRoomCameras();
  void FreeAll();
  void Save(IBuffer* buffer) const;
  bool Load(IBuffer* buffer);

  int32_t Capacity() const { return int32_t(slots.size()); }
  CInstance* ScriptInstance() const { return scriptInstance; }
  // The room reader marks the last camera it made for room views.
  void SetFirstFreeSearch(int32_t index) { firstFreeSearch = index; }

  CCamera* active = nullptr;                // the camera being drawn through; null for none
  // The instance the cameras' scripts run on: made by Init, none after FreeAll.
  CInstance* scriptInstance = nullptr;
  // Cameras by slot (id order); null for a free slot. Slot 0 starts out free.
  std::vector<CCamera*> slots = std::vector<CCamera*>(1, nullptr);
  // The default camera (entry 0) and the current room's view cameras (1..8), which
  // GetCamera tries first; refreshed at room start (UpdateViewCameras).
  CCamera* viewCache[9] = {};
  int32_t firstFreeSearch = 0;  // where the search for a free slot starts (SetFirstFreeSearch)
  int32_t lastFound = -1;       // the slot FindIndex last answered, tried first next time
  // The id of the camera drawn through when a room has no views (version-2 games): made
  // by the room reader, -1 for none (start-up, Camera_InitAll).
  int32_t defaultCameraId = -1;
};

extern CCameraManager g_CM;

// The start-up reset of the cameras: none, no default camera.
void Camera_InitAll();
// Registers the camera_* and view_get_* / view_set_* builtins (start-up, before the other
// families).
void InitCameraFunctions();

