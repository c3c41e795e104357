// The frame stages.
#include "shell/frame_stages.h"

#include "core/instance.h"
#include "core/profiler.h"
#include "files/achievement_cache.h"
#include "gfx/gpu_state.h"
#include "input/input.h"
#include "input/input_events.h"
#include "input/joystick.h"
#include "input/virtual_keys.h"
#include "net/net.h"
#include "physics/physics.h"
#include "scene/async_events.h"
#include "scene/collision_stage.h"
#include "scene/current_room.h"
#include "scene/event.h"
#include "gamedata/game_data.h"
#include "scene/game_save.h"
#include "scene/particle.h"
#include "scriptobj/gc.h"
#include "shell/main_window.h"
#include "scene/pending.h"
#include "steam/steam.h"
#include "visual/sprite.h"
#include "visual/visual_services.h"


namespace {

// Applies the pending changes; true when the frame must stop (a room change waits).
// The profiler's step section around the frame's stages, however the frame leaves them.
struct StepSection {
  // The flag is read once, so the end call matches the begin call even if g_Profiler.active
  // changes during the frame.
  StepSection() : on(g_Profiler.active) {
    if (on) Profiler_BeginStep();
  }
  ~StepSection() {
    if (on) Profiler_EndStep();
  }
  bool on;
};

// The pending changes go in before the request is read. The request is left set, because RunFrame
// acts on it once DoAFrame has returned.
bool Check() {
  UpdateActiveLists();
  return g_RunState.roomRequest != kRoomNone;
}

}  // namespace

void UpdateActiveLists() {
  ProfileScope section(PROF_UPDATE_ACTIVE_LISTS);
  Pending_ApplyActivation();
  Pending_ApplyObjectChanges();
  Pending_ApplyDepthChanges();
  Pending_ApplyParticleSystems();
}

// The step is added first, then one wrap by the image count keeps the fraction: with 4 images,
// 3.75 + 0.5 = 4.25 becomes 0.25, and 0.25 - 0.5 = -0.25 becomes 3.75. The index is already
// wrapped when the event runs.
void Instance_Animate(CInstance* i) {
  float speed = 0.0f;
  int32_t speedType = 0;
  const bool v2Sprite = GameData_Loaded() && GameData_Version2() && Sprite_AnimationSpeed(i->spriteIndex, &speed, &speedType);
  if (!v2Sprite) {
    i->imageIndex += i->imageSpeed;
  } else if (speedType == 1) {
    i->imageIndex += speed * i->imageSpeed;
  } else {
    const double fps = g_GameClock.GetFPS();
    // A sprite speed of 15 frames per second at 60 game frames per second adds 0.25 times
    // imageSpeed. A zero rate leaves the index where it is instead of dividing by it.
    if (fps != 0.0) i->imageIndex += static_cast<float>(speed / fps) * i->imageSpeed;
  }
  const float count = static_cast<float>(i->GetImageNumber());
  if (i->imageIndex >= count) {
    i->imageIndex -= count;
    Event_Perform(i, i, EVENT_OTHER, OTHER_ANIMATION_END);
  } else if (i->imageIndex < 0.0f) {
    i->imageIndex += count;
    Event_Perform(i, i, EVENT_OTHER, OTHER_ANIMATION_END);
  }
}

bool HandleInstanceMovement(bool anyPath) {
  ProfileScope section(PROF_HANDLE_MOVEMENT);
  if (Room_HasPhysicsWorld()) {
    const VisualServices& overlay = Visual_GetServices();
    overlay.overlayBeginTimer("Physics", 0xffff8000u);
    {
      ProfileScope physics(PROF_PHYSICS_UPDATE);
      Physics_StepCurrentWorld(anyPath);
    }
    overlay.overlayEndTimer();
    return true;
  }
  // An instance whose creationStamp is above this value is still moved in this pass but gets no
  // Path End event.
  const uint64_t stamp = g_Stage.counter++;
  for (CInstance* i = Room_ActiveList()->head; i;) {
    // Read before the event below can run, so the walk does not depend on this instance's link
    // afterwards.
    CInstance* next = i->next;
    Instance_ApplyFrictionAndGravity(i);
    // The path call stands first in the condition, so the path advances whatever the stamp says.
    if (Instance_AdvancePath(i) && i->creationStamp <= stamp) Event_Perform(i, i, EVENT_OTHER, OTHER_PATH_END);
    i->SetPosition(i->x + i->hspeed, i->y + i->vspeed);
    i = next;
  }
  return false;
}

namespace {
// One stage of the frame inside its profiler section.
void Stage(ProfileLabel label, void (*stage)()) {
  ProfileScope section(label);
  stage();
}
}  // namespace

void DoAFrame() {
  const VisualServices& overlay = Visual_GetServices();
  const int64_t now = Timing_Time();
  g_Frame.frameDelta = now - g_Frame.lastFrameStart;
  g_Frame.lastFrameStart = now;
  // Lives until the function returns, so each early return below also closes the profiler's step.
  StepSection step;

  overlay.overlayBeginTimer("Garbage Collector", 0xff808080u);
  GC_Collect();
  overlay.overlayEndTimer();

  GR_State_ApplyAll();
  // A queued load is carried out before the instance walk begins. RunFrame makes the same call
  // after a frame that requested kRoomLoadGame.
  GameLoad_Perform();

  overlay.overlayBeginTimer("IO&Vexa", 0xff00ff00u);
  IO_StartFrame();
  Platform_FrameTick();
  overlay.overlayEndTimer();

  // Input and the platform tick have already run, so they go on while the game is frozen.
  // lastFrameStart has moved too, so the first delta after a freeze does not span the whole pause.
  // No overlay timer is open here, so a plain return is enough.
  if (g_Frame.freezeWhenInactive && !Window_IsActive()) return;

  overlay.overlayBeginTimer("Update", 0xff0000ffu);
  if (g_Frame.resizeEvent) {
    // Cleared before the event, so a resize flagged while the handlers run is kept for the next
    // frame.
    g_Frame.resizeEvent = false;
    Room_RemoveDestroyed();
    Event_PerformAll(EVENT_DRAW, DRAW_RESIZE);
    Room_RemoveDestroyed();
  }

  bool anyPath = false, anyTimeline = false;
  for (CInstance* i = Room_ActiveList()->head; i;) {
    CInstance* next = i->next;
    // Taken before Instance_Animate, whose Animation End event may move the instance.
    i->xprevious = i->x;
    i->yprevious = i->y;
    if (PathTimelineState* p = i->pathTimeline) {
      p->pathPositionPrevious = p->pathPosition;
      anyPath = anyPath || p->pathIndex >= 0;
    }
    // Both flags are a snapshot from this walk; the first decides nothing here but is handed to
    // the physics step, the second decides whether TimelineEvents runs.
    anyTimeline = anyTimeline || (i->instanceFlags & INSTANCE_TIMELINE_RUNNING) != 0;
    Instance_Animate(i);
    i = next;
  }
  Room_AdvanceLayers();

  // Each stage ends at a boundary where the pending changes are applied; a room change
  // requested by any stage ends the frame there.
  auto leave = [&overlay] { overlay.overlayEndTimer(); };
  Stage(PROF_HANDLE_STEP, [] { HandleStep(STEP_BEGIN); });
  // The "Update" timer is still open at these exits, so each one goes through leave. The "Network"
  // timer nested in it is closed before the next check.
  if (Check()) return leave();
  overlay.overlayBeginTimer("Network", 0xffff00ffu);
  Stage(PROF_NETWORK_POLL, Network_Poll);
  overlay.overlayEndTimer();
  Steam_Process();
  if (Check()) return leave();
  if (anyTimeline) {
    TimelineEvents();
    if (Check()) return leave();
  }
  Stage(PROF_HANDLE_ALARM, HandleAlarm);
  if (Check()) return leave();
  IO_KeyboardEvents();
  if (Check()) return leave();
  JoystickEvents();
  if (Check()) return leave();
  Stage(PROF_HANDLE_MOUSE, IO_MouseEvents);
  if (Check()) return leave();
  Stage(PROF_HANDLE_STEP, [] { HandleStep(STEP_NORMAL); });
  if (Check()) return leave();
  const bool physicsStepped = HandleInstanceMovement(anyPath);
  if (Check()) return leave();
  Stage(PROF_HANDLE_OTHER, HandleOther);
  if (Check()) return leave();
  AsyncEvents();
  if (Check()) return leave();
  // A physics step stands in for both the motion and this collision stage.
  if (!physicsStepped) {
    Collision_Stage();
    if (Check()) return leave();
  }
  Stage(PROF_HANDLE_STEP, [] { HandleStep(STEP_END); });
  if (Check()) return leave();
  ParticleSystem_UpdateAll();
  overlay.overlayEndTimer();

  overlay.overlayBeginTimer("Draw", 0xff00ffffu);
  // Instances destroyed since the last removal are gone before anything is drawn.
  Room_RemoveDestroyed();
  if (g_Frame.drawEnabled) {
    Stage(PROF_DRAW_ROOM, Room_Draw);
    VirtualKey_DrawAll();
    // Applies what the drawing queued. A room change asked for while drawing does not cut the
    // frame short; RunFrame sees it afterwards.
    UpdateActiveLists();
  }
  overlay.overlayEndTimer();

  // The views follow their instances in the draw stage (DrawRoom), after the application
  // surface is drawn; the scroll stage is left with the pending changes and the count.
  overlay.overlayBeginTimer("Scroll", 0xff008080u);
  UpdateActiveLists();
  // Reached with drawing disabled as well, but not by a frame that froze or stopped at a check, so
  // those are not counted.
  ++g_Frame.roomFrame;
  overlay.overlayEndTimer();
}
