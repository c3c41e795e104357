// The gesture stage, its recognisers and the settings builtins. See gesture.h.
#include "input/gesture.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/builtins.h"
#include "core/event_types.h"
#include "core/instance.h"
#include "core/run_state.h"
#include "core/rvalue.h"
#include "data/ds.h"
#include "input/input.h"
#include "input/input_listeners.h"
#include "scene/draw_room.h"
#include "scene/event.h"
#include "scene/view_mouse.h"

namespace {

// Logical pixels per inch: the desktop's unscaled resolution, as every display here reads.
constexpr float kDotsPerInch = 96.0f;
// How far back a finger's record reaches. Turned walks through these samples, so they have to span
// rotateTime: at 60 stages a second the default 160 ms takes about 10 of them.
constexpr int kSamples = 64;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kPi = 3.141592653589793;
constexpr float kStill = 0.001f;  // inches: a finger that moved less has not moved

// Times are in microseconds, distances in inches, the flick speed in inches per second and angles
// in degrees. The time builtins take and return seconds, so 160000 here reads as 0.16 in a script.
struct Settings {
  int64_t dragTime = 160000;
  float dragDistance = 0.1f;
  float flickSpeed = 2.0f;
  int64_t doubleTapTime = 100000;
  float doubleTapDistance = 0.1f;
  float pinchDistance = 0.1f;
  float pinchAngleTowards = 45.0f;
  float pinchAngleAway = 45.0f;
  float pinchOppositionAngle = 45.0f;
  int64_t rotateTime = 160000;
  float rotateAngle = 5.0f;
  bool tapCount = true;
};

struct Point {
  float x = 0, y = 0;
};
Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
float Length(Point p) { return std::sqrt(p.x * p.x + p.y * p.y); }
// Converts by the fixed density, so 48 pixels are half an inch and the default 0.1 inch distances
// are 9.6 pixels.
float Inches(float pixels) { return pixels / kDotsPerInch; }
double Seconds(int64_t micros) { return double(micros) / 1e6; }

bool FingerDown(int device) { return IO_ButtonDown(1, device); }
Point FingerAt(int device) { return {float(IO_MouseWindowX(device)), float(IO_MouseWindowY(device))}; }

// Applies a 4x4 matrix stored column by column to a point with z 0: m[12] and m[13] are the shift.
// With a scale of 0.5 and a shift of 10, x = 200 becomes 110.
Point ToGui(Point p) {
  float m[16];
  Render_GetWindowToGUI(m);
  return {m[0] * p.x + m[4] * p.y + m[12], m[1] * p.x + m[5] * p.y + m[13]};
}

// The window position is cut to whole pixels before it is mapped, so 10.9 maps as 10, and the room
// position is whole as well.
Point ToRoom(int32_t view, Point p) {
  int32_t x = 0, y = 0;
  View_WindowToRoomThrough(view, int32_t(p.x), int32_t(p.y), &x, &y);
  return {float(x), float(y)};
}

// ---- finger records ---------------------------------------------------------------------------
struct Sample {
  int64_t time = 0;
  Point pixels, inches, speed;  // speed in inches per second
};

// One press of one finger, from down to up. Pressing again makes a new record with a new id, so a
// two-finger gesture that holds the old id cannot mistake the new press for its own.
struct Tracker {
  int device = 0;
  int32_t id = 0;
  Sample start;
  Sample ring[kSamples];
  int total = 0;  // samples ever added; the newest is ring[(total - 1) % kSamples]
  bool finished = false;
  int64_t upTime = 0;

  // Stores a position with its speed since the sample before. The speed has to be worked out
  // before the ring is written, while Latest() still gives the older sample.
  void Add(int64_t now, Point p) {
    Sample s;
    s.time = now;
    s.pixels = p;
    s.inches = {Inches(p.x), Inches(p.y)};
    if (total > 0) {
      const Sample& last = Latest();
      const double dt = Seconds(now - last.time);
      // Two samples with the same time would divide by zero; the speed then stays 0.
      if (dt > 0) s.speed = {float((s.inches.x - last.inches.x) / dt), float((s.inches.y - last.inches.y) / dt)};
    } else {
      // Kept outside the ring, which overwrites its oldest entry from the 65th sample on.
      // DetectPinch measures a finger's whole movement from here, however long the press lasts.
      start = s;
    }
    // The 65th sample has total 64 and lands in slot 0 again; Back(0) then reads slot 0 and
    // Back(1) slot 63.
    ring[total % kSamples] = s;
    ++total;
  }
  int Available() const { return std::min(total, kSamples); }
  // The i-th newest sample (0 the newest), i < Available().
  const Sample& Back(int i) const { return ring[(total - 1 - i) % kSamples]; }
  // Needs at least one sample, as a total of 0 would index before the ring. UpdateTrackers adds
  // the first sample before it stores a record, which keeps this true.
  const Sample& Latest() const { return Back(0); }
};

// ---- pending events --------------------------------------------------------------------------------
struct PendingEvent {
  int32_t kind;
  // Owned by the pending event. FreeEvents destroys it when the next stage begins or the gestures
  // are freed, so a handler has to copy what it wants to keep longer.
  int32_t map;
  // A copy taken when the event is posted, so a gesture may change its own list afterwards without
  // redirecting this event.
  std::vector<int32_t> targets;
};

class CGesture;

// The gesture stage's state: one instance, g_Gesture.
struct GestureState {
  Settings settings;                                 // what the gesture_* setters set
  std::vector<std::unique_ptr<Tracker>> trackers;    // one per finger down or just lifted
  int32_t nextTrackerId = 0;                         // the id the next tracker gets
  std::vector<PendingEvent> events;                  // posted this stage, sent at its end
  std::vector<std::unique_ptr<CGesture>> gestures;   // the recognisers under way
  int32_t nextGestureId = 0;                         // the id the next recogniser gets
};

int32_t NewMap() { return int32_t(DsMap_Create()); }
void Put(int32_t map, const char* key, double value) { DsMap_InsertReal(map, key, value); }

// The ids of the listening instances under window point `at`.
void CollectTargets(int32_t number, Point at, std::vector<int32_t>& list, bool append) {
  // The visitor lambda captures nothing, so the point and the list reach it through the context
  // pointer.
  struct Visit {
    float x, y;
    std::vector<int32_t>* list;
  } visit;
  int32_t rx = 0, ry = 0;
  View_WindowToRoom(int32_t(at.x), int32_t(at.y), &rx, &ry);
  visit = {float(rx), float(ry), &list};
  const uint64_t stamp = g_Stage.counter++;
  // With `append` the new ids join those already there, which lets a gesture gather the listeners
  // of several events into one list.
  if (!append) list.clear();
  Input_VisitListeners(stamp, EVENT_GESTURE, number, [](CInstance* i, void* context) {
    auto* v = static_cast<Visit*>(context);
    if (!Instance_CollisionPoint(i, v->x, v->y, true)) return;
    // An instance that listens to several of a gesture's events is found once per event number.
    // Keeping its id once stops it from receiving the same event twice.
    if (std::find(v->list->begin(), v->list->end(), i->id) == v->list->end()) v->list->push_back(i->id);
  }, &visit);
}

// ---- gestures ---------------------------------------------------------------------------------------
enum GestureKind : int { KIND_UNKNOWN, KIND_TAP, KIND_DOUBLE_TAP, KIND_DRAG, KIND_PINCH, KIND_ROTATE };
// The state of a gesture that is over. GestureEvents sees it right after Update and drops the
// gesture once the events are sent. A new gesture is in state 0, and the later states count up
// from there.
constexpr int kFinished = -1;

// A recogniser run as a small state machine: Update advances `state`, posts events to `targets`
// and may add a successor gesture before it finishes.
class CGesture {
public:
  explicit CGesture(int kind) : kind(kind) {}
  virtual ~CGesture() = default;
  // Called once a stage. During the call previousUpdate still holds the time of the call before,
  // or of the creation, and GestureEvents moves it on afterwards; speeds rely on that order.
  virtual void Update(int64_t now) = 0;
  virtual bool UsesFinger(int device) const = 0;
  virtual bool UsesTracker(int32_t id) const = 0;
  virtual int FingerCount() const = 0;

  int32_t id = 0;
  int kind;
  // Instance ids rather than pointers, since an instance may be gone by the time the event is
  // sent. DispatchEvents looks them up again.
  std::vector<int32_t> targets;
  int state = 0;
  int64_t startTime = 0;
  int64_t previousUpdate = 0;

protected:
  void Post(int32_t event, int32_t map);
};

// Defined after CGesture is complete, because destroying the owned recognisers needs its
// destructor.
GestureState g_Gesture;

// Queues the event instead of running it, so no handler runs while the gestures are being updated.
// The map passes to the queue, which frees it later.
void CGesture::Post(int32_t event, int32_t map) { g_Gesture.events.push_back({event, map, targets}); }

// Null once the record has been removed. Two-finger gestures keep ids and ask here each time,
// because UpdateTrackers destroys a lifted finger's record on the following stage.
Tracker* FindTracker(int32_t id) {
  for (auto& t : g_Gesture.trackers)
    if (t->id == id) return t.get();
  return nullptr;
}

// May be called from an Update while GestureEvents walks the list. That walk goes by index and the
// gestures are held by pointer, so growing the list does not move the one being updated.
void AddGesture(std::unique_ptr<CGesture> g) {
  g->id = g_Gesture.nextGestureId++;
  g_Gesture.gestures.push_back(std::move(g));
}

// Follows a device number, not a finger record, so a tap can wait through the gap between two
// presses of the same finger.
class CSingleFingerGesture : public CGesture {
public:
  using CGesture::CGesture;
  bool UsesFinger(int device) const override { return device == finger; }
  bool UsesTracker(int32_t) const override { return false; }
  int FingerCount() const override { return 1; }

  // The new position while the finger is down, and how fast it moves.
  void UpdatePosition(int64_t now) {
    // While the finger is up the last position, step and view stay as they were. Taps, double taps
    // and the end of a drag report those kept values.
    if (!FingerDown(finger)) return;
    previous = current;
    current = FingerAt(finger);
    lastMove = current - previous;
    // Skipped for a gesture made earlier in this same stage, whose previousUpdate equals now,
    // which would otherwise divide by zero.
    if (now > previousUpdate) speed = Inches(Length(lastMove)) / float(Seconds(now - previousUpdate));
    // Looked up until a view is found and then kept, so a finger that slides into another view
    // goes on being mapped through the first one.
    if (view == -1) view = View_FindAtPoint(int32_t(current.x), int32_t(current.y));
  }

  // The map of an event at window point `at`, `before` being the point before it.
  int32_t MakeEventMap(Point at, Point before) const {
    // Gives the position, the step from `before` and the start in window, GUI and room
    // coordinates. The GUI and room steps are differences of mapped points, so they follow the
    // scale of the GUI or view. Passing the same point twice gives steps of 0, as the start of a
    // drag does.
    const int32_t map = NewMap();
    const Point room = ToRoom(view, at), roomBefore = ToRoom(view, before);
    const Point gui = ToGui(at), guiBefore = ToGui(before), guiStart = ToGui(start), roomStart = ToRoom(view, start);
    Put(map, "gesture", id);
    Put(map, "touch", finger);
    Put(map, "posX", room.x);
    Put(map, "posY", room.y);
    Put(map, "rawposX", at.x);
    Put(map, "rawposY", at.y);
    Put(map, "guiposX", gui.x);
    Put(map, "guiposY", gui.y);
    Put(map, "diffX", room.x - roomBefore.x);
    Put(map, "diffY", room.y - roomBefore.y);
    Put(map, "rawdiffX", at.x - before.x);
    Put(map, "rawdiffY", at.y - before.y);
    Put(map, "guidiffX", gui.x - guiBefore.x);
    Put(map, "guidiffY", gui.y - guiBefore.y);
    Put(map, "rawstartposX", start.x);
    Put(map, "rawstartposY", start.y);
    Put(map, "guistartposX", guiStart.x);
    Put(map, "guistartposY", guiStart.y);
    Put(map, "viewstartposX", roomStart.x);
    Put(map, "viewstartposY", roomStart.y);
    return map;
  }

  // Takes over finger, view and positions of another gesture of the same finger.
  void FollowFrom(const CSingleFingerGesture& other) {
    // The id, times, state and targets are not taken over; the caller sets the times, and
    // AddGesture the id.
    finger = other.finger;
    view = other.view;
    current = other.current;
    previous = other.previous;
    start = other.start;
    lastMove = other.lastMove;
  }
  // Still within the time `since` allows for a press, and not moving past the drag
  // distance.
  bool StillPressing(int64_t now, int64_t since) const {
    // Measures the step of the last update, not the way from the start. At the default 0.1 inch a
    // step of 9 pixels (0.094) still counts as pressing and one of 10 (0.104) does not; a finger
    // that creeps along stops pressing when the time runs out.
    return now - since <= g_Gesture.settings.dragTime && Inches(Length(lastMove)) <= g_Gesture.settings.dragDistance;
  }

  int finger = 0;
  int32_t view = -1;
  Point current, previous, start, lastMove;
  float speed = 0;
};

// Posts a start, then one event for each stage in which the finger moved, then an end and perhaps
// a flick when it goes up.
class CGestureDrag : public CSingleFingerGesture {
public:
  CGestureDrag() : CSingleFingerGesture(KIND_DRAG) {}
  void Update(int64_t now) override {
    UpdatePosition(now);
    if (state == 0) {
      CollectTargets(GESTURE_DRAG_START, start, targets, false);
      // The listeners of the later drag events are gathered at the start point too, so an instance
      // goes on receiving them after the finger has left it.
      for (int32_t n : {GESTURE_DRAGGING, GESTURE_DRAG_END, GESTURE_FLICK}) CollectTargets(n, start, targets, true);
      Post(GESTURE_DRAG_START, MakeEventMap(start, start));
      state = 1;
      return;
    }
    if (FingerDown(finger)) {
      // A finger held still posts nothing, but the drag stays alive until it goes up.
      if (lastMove.x != 0 || lastMove.y != 0) Post(GESTURE_DRAGGING, MakeEventMap(current, previous));
      return;
    }
    const double elapsed = Seconds(now - previousUpdate);
    // Divides the last step made with the finger down by the time since that update. At 16 ms and
    // the default 2 inches per second, a last step of 4 pixels gives 2.6 and is a flick, while 3
    // pixels give 1.95 and are not. A finger at rest before lifting has a step of 0.
    speed = elapsed > 0 ? float(Inches(Length(lastMove)) / elapsed) : 0.0f;
    const bool flick = speed > g_Gesture.settings.flickSpeed;
    const int32_t end = MakeEventMap(current, previous);
    // Lets a handler of the drag's end know already that a flick event follows.
    Put(end, "isflick", flick ? 1 : 0);
    Post(GESTURE_DRAG_END, end);
    if (flick) {
      // Adds the flick listeners under the end point to those from the start. The end event above
      // copied the list earlier, so it does not reach them.
      CollectTargets(GESTURE_FLICK, current, targets, true);
      Post(GESTURE_FLICK, MakeEventMap(current, previous));
    }
    state = kFinished;
  }
};

// A drag from where `from` started, beginning now.
void StartDrag(const CSingleFingerGesture& from, int64_t now) {
  // The drag joins the end of the list and is updated later in the same pass, so its start event
  // goes out this stage. That first update sees the finger where it already was, so the step it
  // leaves is 0.
  auto drag = std::make_unique<CGestureDrag>();
  drag->FollowFrom(from);
  drag->startTime = drag->previousUpdate = now;
  AddGesture(std::move(drag));
}

// Made when a short press ends, so its first Update finds the finger just lifted. With tapCount
// on, a tap is reported at once and later ones carry a rising count; with it off, the tap is held
// back until it is known not to be the first half of a double tap.
class CGestureTap : public CSingleFingerGesture {
public:
  CGestureTap() : CSingleFingerGesture(KIND_TAP) {}
  void Update(int64_t now) override {
    UpdatePosition(now);
    if (g_Gesture.settings.tapCount) CountingUpdate(now);
    else SingleUpdate(now);
  }

protected:
  explicit CGestureTap(int kind) : CSingleFingerGesture(kind) {}
  void PostTap(int count) {
    CollectTargets(GESTURE_TAP, current, targets, false);
    const int32_t map = MakeEventMap(current, previous);
    Put(map, "tapcount", count);
    Post(GESTURE_TAP, map);
  }
  // `start` stays at the first press through a whole series of taps, so a third press is also
  // measured from there and slow drift adds up.
  bool Near() const { return Inches(Length(current - start)) < g_Gesture.settings.doubleTapDistance; }
  void StartDoubleTap(int64_t now);

  int tapCount = 0;
  int64_t transition = 0;  // when the latest state began

private:
  // Moves between state 1, finger up and waiting, and state 2, finger down again, until a wait
  // runs too long, a press lands too far off or a press turns into a drag. Three quick taps post
  // counts 1, 2 and 3.
  void CountingUpdate(int64_t now) {
    switch (state) {
      case 0:  // the finger has just gone up
        tapCount = 1;
        PostTap(1);
        transition = now;
        state = 1;
        break;
      case 1:  // the next press may come
        if (now - transition > g_Gesture.settings.doubleTapTime) {
          state = kFinished;
        } else if (FingerDown(finger)) {
          // Ending here leaves the finger without a gesture, so StartNew treats this press as a
          // fresh one later in the same stage.
          if (!Near()) {
            state = kFinished;
            break;
          }
          transition = now;
          state = 2;
          // The double tap runs beside this gesture and watches the same second press. Starting it
          // just for a count of 1 means a third tap raises the count without posting another
          // double tap.
          if (tapCount == 1) StartDoubleTap(now);
        }
        break;
      case 2:  // the next press is down
        if (FingerDown(finger)) {
          if (StillPressing(now, transition)) break;
          // The second press has become a drag. The double tap that watches the same press gives
          // up without starting one of its own while tapCount is on.
          StartDrag(*this, now);
          state = kFinished;
        } else {
          PostTap(++tapCount);
          transition = now;
          state = 1;
        }
        break;
    }
  }
  void SingleUpdate(int64_t now) {
    if (state == 0) {
      transition = now;
      state = 1;
    }
    const bool inTime = now - transition <= g_Gesture.settings.doubleTapTime;
    // Nothing is posted while a second press may still come, so a single tap is reported later in
    // this mode: at the defaults, more than 100 ms after the finger went up.
    if (inTime && !FingerDown(finger)) return;
    if (inTime && Near()) {
      StartDoubleTap(now);
    } else {
      PostTap(1);
    }
    state = kFinished;
  }
};

// Follows the second press: lifted in time it is a double tap, held or moved too far it is not.
class CGestureDoubleTap : public CGestureTap {
public:
  CGestureDoubleTap() : CGestureTap(KIND_DOUBLE_TAP) {}
  void Update(int64_t now) override {
    UpdatePosition(now);
    if (FingerDown(finger)) {
      if (StillPressing(now, startTime)) return;
      // In this mode the first tap handed over without being reported, so it is posted now. The
      // drag updates later in the pass, so the tap event still comes before the drag's start. With
      // tapCount on, CountingUpdate has done both jobs.
      if (!g_Gesture.settings.tapCount) {
        StartDrag(*this, now);
        PostTap(1);
      }
      state = kFinished;
      return;
    }
    CollectTargets(GESTURE_DOUBLE_TAP, current, targets, false);
    Post(GESTURE_DOUBLE_TAP, MakeEventMap(current, previous));
    state = kFinished;
  }
};

void CGestureTap::StartDoubleTap(int64_t now) {
  auto tap = std::make_unique<CGestureDoubleTap>();
  tap->FollowFrom(*this);
  // Both points move to the second press, so its event map gives that press as the start and not
  // the first tap's.
  tap->start = tap->previous = current;
  tap->startTime = tap->previousUpdate = now;
  AddGesture(std::move(tap));
}

// Holds a fresh press until it shows what it is: released while still pressing it becomes a tap,
// held or moved too far it becomes a drag. Its successor is updated in the same pass, so the
// change costs no stage.
class CGestureUnknown : public CSingleFingerGesture {
public:
  CGestureUnknown() : CSingleFingerGesture(KIND_UNKNOWN) {}
  void Update(int64_t now) override {
    UpdatePosition(now);
    if (FingerDown(finger)) {
      if (StillPressing(now, startTime)) return;
      StartDrag(*this, now);
    } else {
      auto tap = std::make_unique<CGestureTap>();
      tap->FollowFrom(*this);
      // Keeps the times of the press instead of restarting them, so the tap's first update still
      // measures from the last one.
      tap->startTime = startTime;
      tap->previousUpdate = previousUpdate;
      AddGesture(std::move(tap));
    }
    state = kFinished;
  }
};

// ---- two fingers ---------------------------------------------------------------------------------
class CTwoFingerGesture : public CGesture {
public:
  CTwoFingerGesture(int kind, int32_t first, int32_t second) : CGesture(kind), tracker1(first), tracker2(second) {}
  // Goes through the records, because the gesture knows ids and not devices. While it runs,
  // StartNew does not open a single-finger gesture for either finger.
  bool UsesFinger(int device) const override {
    const Tracker* a = FindTracker(tracker1);
    const Tracker* b = FindTracker(tracker2);
    return (a && a->device == device) || (b && b->device == device);
  }
  bool UsesTracker(int32_t id) const override { return id == tracker1 || id == tracker2; }
  int FingerCount() const override { return 2; }

protected:
  // Both fingers' records while both are down; false once either went up.
  bool Fingers(const Tracker** a, const Tracker** b) const {
    *a = FindTracker(tracker1);
    *b = FindTracker(tracker2);
    // A finger that has just lifted still has a record, marked finished, for the rest of this
    // stage. That is why an end event can still give both last positions.
    return *a && *b && !(*a)->finished && !(*b)->finished;
  }
  static Point Middle(const Tracker& a, const Tracker& b) {
    return {(a.Latest().pixels.x + b.Latest().pixels.x) / 2, (a.Latest().pixels.y + b.Latest().pixels.y) / 2};
  }
  // The map of both fingers and the centre; `centreName` is "midpoint" or "pivot".
  int32_t MakeEventMap(const char* centreName) const {
    // Numbered keys hold the two fingers, such as posX1 and rawposY2. The centre's keys are built
    // from its name: "pivot" gives pivotX, rawpivotX and guipivotX.
    const int32_t map = NewMap();
    Put(map, "gesture", id);
    const Tracker* t[2] = {FindTracker(tracker1), FindTracker(tracker2)};
    Point centre;
    for (int k = 0; k < 2; ++k) {
      if (!t[k]) continue;
      const Point raw = t[k]->Latest().pixels, room = ToRoom(view, raw), gui = ToGui(raw);
      const std::string n = std::to_string(k + 1);
      Put(map, ("touch" + n).c_str(), t[k]->device);
      Put(map, ("posX" + n).c_str(), room.x);
      Put(map, ("posY" + n).c_str(), room.y);
      Put(map, ("rawposX" + n).c_str(), raw.x);
      Put(map, ("rawposY" + n).c_str(), raw.y);
      Put(map, ("guiposX" + n).c_str(), gui.x);
      Put(map, ("guiposY" + n).c_str(), gui.y);
      centre.x += raw.x / 2;
      centre.y += raw.y / 2;
    }
    const Point room = ToRoom(view, centre), gui = ToGui(centre);
    const std::string c = centreName;
    Put(map, (c + "X").c_str(), room.x);
    Put(map, (c + "Y").c_str(), room.y);
    Put(map, ("raw" + c + "X").c_str(), centre.x);
    Put(map, ("raw" + c + "Y").c_str(), centre.y);
    Put(map, ("gui" + c + "X").c_str(), gui.x);
    Put(map, ("gui" + c + "Y").c_str(), gui.y);
    return map;
  }
  // Fixes the view and the targets at the centre where the gesture starts; moving the fingers does
  // not change them. The first number clears the list and the others add to it, so it holds the
  // listeners of the whole group.
  void Begin(Point centre, std::initializer_list<int32_t> numbers) {
    this->centre = centre;
    view = View_FindAtPoint(int32_t(centre.x), int32_t(centre.y));
    bool append = false;
    for (int32_t n : numbers) {
      CollectTargets(n, centre, targets, append);
      append = true;
    }
  }

  int32_t tracker1, tracker2;
  Point centre;
  int32_t view = -1;
  float startValue = 0, lastValue = 0;
};

// Reads the newest samples, so both records need at least one.
float DistanceInches(const Tracker& a, const Tracker& b) { return Length(a.Latest().inches - b.Latest().inches); }

// The angle of the line from the first finger to the second, counter-clockwise on the
// screen, 0 to 2 pi.
double LineAngle(Point a, Point b) {
  // Window y grows downwards, so it is negated. With the second finger straight above the first
  // the angle is pi/2; straight below, atan2 gives -pi/2, which is raised to 3 pi/2.
  double angle = std::atan2(-(b.y - a.y), b.x - a.x);
  if (angle < 0) angle += kTwoPi;
  return angle;
}

// A turn between two line angles, the short way round.
double Turn(double from, double to) {
  double d = to - from;
  // Going from 350 to 10 degrees gives -340, which becomes 20; without this, crossing 0 would look
  // like almost a full turn backwards.
  if (d > kPi) d -= kTwoPi;
  else if (d < -kPi) d += kTwoPi;
  return d;
}

class CGesturePinch : public CTwoFingerGesture {
public:
  CGesturePinch(int32_t a, int32_t b) : CTwoFingerGesture(KIND_PINCH, a, b) {}
  void Update(int64_t) override {
    const Tracker *a, *b;
    const bool down = Fingers(&a, &b);
    if (state == 0) {
      // A finger may lift in the stage between detection and this first update. Finishing silently
      // avoids an end event that had no start.
      if (!down) {
        state = kFinished;
        return;
      }
      Begin(Middle(*a, *b), {GESTURE_PINCH_IN, GESTURE_PINCH_OUT, GESTURE_PINCH_START, GESTURE_PINCH_END});
      startValue = lastValue = DistanceInches(*a, *b);
      Post(GESTURE_PINCH_START, Map(1, 1));
      samples1 = a->total;
      samples2 = b->total;
      state = 1;
      return;
    }
    if (!down) {
      // The end repeats the last overall scale with a relative scale of 1, since nothing changed
      // in this step.
      Post(GESTURE_PINCH_END, Map(startValue != 0 ? lastValue / startValue : 1.0f, 1));
      state = kFinished;
      return;
    }
    if (a->total == samples1 && b->total == samples2) return;
    samples1 = a->total;
    samples2 = b->total;
    if (lastValue == 0) return;
    const float d = DistanceInches(*a, *b);
    // Relative is against the last update, absolute against the start. Fingers that began 2 inches
    // apart, were last 3 apart and are now 3.6 apart give 1.2 and 1.8.
    const float relative = d / lastValue, absolute = startValue != 0 ? d / startValue : 1.0f;
    lastValue = d;
    if (relative > 1) Post(GESTURE_PINCH_OUT, Map(absolute, relative));
    else if (relative < 1) Post(GESTURE_PINCH_IN, Map(absolute, relative));
  }

private:
  int32_t Map(float absolute, float relative) const {
    const int32_t map = MakeEventMap("midpoint");
    Put(map, "relativescale", relative);
    Put(map, "absolutescale", absolute);
    return map;
  }
  int samples1 = 0, samples2 = 0;
};

class CGestureRotate : public CTwoFingerGesture {
public:
  CGestureRotate(int32_t a, int32_t b) : CTwoFingerGesture(KIND_ROTATE, a, b) {}
  void Update(int64_t) override {
    const Tracker *a, *b;
    const bool down = Fingers(&a, &b);
    if (state == 0) {
      if (!down) {
        state = kFinished;
        return;
      }
      Begin(Middle(*a, *b), {GESTURE_ROTATING, GESTURE_ROTATE_START, GESTURE_ROTATE_END});
      startValue = lastValue = float(LineAngle(a->Latest().pixels, b->Latest().pixels));
      Post(GESTURE_ROTATE_START, Map(0, 0));
      state = 1;
      return;
    }
    if (!down) {
      Post(GESTURE_ROTATE_END, Map(0, accumulated));
      state = kFinished;
      return;
    }
    const float angle = float(LineAngle(a->Latest().pixels, b->Latest().pixels));
    // Fingers that moved without turning their line, for instance both sliding the same way, post
    // nothing.
    if (angle == lastValue) return;
    const double delta = Turn(lastValue, angle);
    // Adding up the short turns lets the total pass a full circle: one and a half turns
    // counter-clockwise report 540 degrees, where the bare line angle would start again from 0.
    accumulated += delta;
    lastValue = angle;
    Post(GESTURE_ROTATING, Map(delta, accumulated));
  }

private:
  int32_t Map(double relative, double absolute) const {
    const int32_t map = MakeEventMap("pivot");
    // Angles are kept in radians and given to scripts in degrees, counter-clockwise positive.
    Put(map, "relativeangle", relative * 180.0 / kPi);
    Put(map, "absoluteangle", absolute * 180.0 / kPi);
    return map;
  }
  double accumulated = 0;
};

// ---- the stage's steps ------------------------------------------------------------------------
void FreeEvents() {
  // Runs at the start of a stage and not straight after sending, so the maps outlive the handlers
  // that were given them.
  for (PendingEvent& e : g_Gesture.events)
    if (e.map >= 0) DsMap_Destroy(e.map);
  g_Gesture.events.clear();
}

// Drops the records finished last stage, then samples or finishes the rest, then opens records for
// new presses. A lifted finger's record thus lasts exactly through the stage in which it lifted,
// long enough for the gestures to post their ends.
void UpdateTrackers(int64_t now) {
  auto& trackers = g_Gesture.trackers;
  trackers.erase(std::remove_if(trackers.begin(), trackers.end(), [](const auto& t) { return t->finished; }),
                 trackers.end());
  for (auto& t : g_Gesture.trackers) {
    if (FingerDown(t->device)) {
      t->Add(now, FingerAt(t->device));
    } else {
      t->upTime = now;
      t->finished = true;
    }
  }
  for (int d = 0; d < IO_MOUSE_DEVICES; ++d) {
    if (!FingerDown(d)) continue;
    const auto& trackers = g_Gesture.trackers;
    // Dropping finished records first matters here: a device pressed again right after lifting has
    // no old record left in the way and gets a new one.
    if (std::any_of(trackers.begin(), trackers.end(), [d](const auto& t) { return t->device == d; })) continue;
    auto t = std::make_unique<Tracker>();
    t->device = d;
    t->id = g_Gesture.nextTrackerId++;
    t->Add(now, FingerAt(d));
    g_Gesture.trackers.push_back(std::move(t));
  }
}

void DispatchEvents() {
  // Sends in the order of posting. Each event goes to its targets first and then once as a global
  // event, even if it has no targets.
  for (const PendingEvent& e : g_Gesture.events) {
    const uint64_t stamp = g_Stage.counter++;
    g_Event.dataMap = e.map;
    for (int32_t id : e.targets) {
      // An earlier handler may have destroyed the target, so the id is looked up afresh. Instances
      // whose creation stamp is later than this event's are passed over.
      CInstance* i = Instance_Find(id);
      if (i && i->Live() && i->creationStamp <= stamp) Event_Perform(i, i, EVENT_GESTURE, e.kind);
    }
    Input_PerformEvent(EVENT_GESTURE, GESTURE_GLOBAL + e.kind);
  }
  // Outside the handlers no event map is current.
  g_Event.dataMap = -1;
}

void StartNew(int64_t now) {
  for (int d = 0; d < IO_MOUSE_DEVICES; ++d) {
    if (!FingerDown(d)) continue;
    const auto& gestures = g_Gesture.gestures;
    // A finger waiting in a tap, dragging or part of a pinch or rotation is already taken. The
    // finished gestures are gone by now, so a finger they let go while still down starts over
    // here.
    if (std::any_of(gestures.begin(), gestures.end(), [d](const auto& g) { return g->UsesFinger(d); })) continue;
    auto g = std::make_unique<CGestureUnknown>();
    g->finger = d;
    g->start = g->current = g->previous = FingerAt(d);
    g->startTime = g->previousUpdate = now;
    AddGesture(std::move(g));
  }
}

// Whether a new two-finger gesture of `kind` may take this pair: not when one of that kind
// has both, nor when any two-finger gesture has just one of them.
bool PairFree(int kind, const Tracker& a, const Tracker& b) {
  for (const auto& g : g_Gesture.gestures) {
    if (g->FingerCount() != 2 || g->state == kFinished) continue;
    // With a pinch on fingers 1 and 2, a rotation on 1 and 2 may join it, but a gesture on 1 and 3
    // may not.
    const bool usesA = g->UsesTracker(a.id), usesB = g->UsesTracker(b.id);
    if (usesA != usesB) return false;
    if (usesA && usesB && g->kind == kind) return false;
  }
  return true;
}

// The pair of unfinished fingers, each with every later one.
template <class Visit>
void ForEachPair(Visit&& visit) {
  for (size_t i = 0; i < g_Gesture.trackers.size(); ++i) {
    if (g_Gesture.trackers[i]->finished) continue;
    for (size_t j = i + 1; j < g_Gesture.trackers.size(); ++j)
      if (!g_Gesture.trackers[j]->finished) visit(*g_Gesture.trackers[i], *g_Gesture.trackers[j]);
  }
}

// Looks for pairs in which at least one finger has moved past the pinch distance since its press
// and the directions fit. The events start on the next stage, when the new gesture is first
// updated.
void DetectPinch(int64_t) {
  // Angles are compared through their cosines, which grow as the angle shrinks. At 45 degrees the
  // bound is 0.707: a finger heading 30 degrees off the line to the other (0.866) passes, one at
  // 60 degrees off (0.5) does not.
  const float cosTowards = std::cos(g_Gesture.settings.pinchAngleTowards * float(kPi) / 180.0f);
  const float cosAway = std::cos(g_Gesture.settings.pinchAngleAway * float(kPi) / 180.0f);
  const float cosOpposed = std::cos(g_Gesture.settings.pinchOppositionAngle * float(kPi) / 180.0f);
  std::vector<std::pair<int32_t, int32_t>> found;
  ForEachPair([&](const Tracker& a, const Tracker& b) {
    if (!PairFree(KIND_PINCH, a, b)) return;
    const Point moveA = a.Latest().inches - a.start.inches, moveB = b.Latest().inches - b.start.inches;
    const float lenA = Length(moveA), lenB = Length(moveB);
    if (lenA <= g_Gesture.settings.pinchDistance && lenB <= g_Gesture.settings.pinchDistance) return;
    // A finger's direction passes when it heads towards the other finger or away from it.
    auto passes = [&](Point move, float len, const Tracker& self, const Tracker& other) {
      const Point to = other.Latest().inches - self.Latest().inches;
      const float toLen = Length(to);
      // A finger that has not moved, or two fingers on one spot, give no direction, and the
      // division below would be by zero.
      if (len == 0 || toLen == 0) return false;
      const float c = (move.x * to.x + move.y * to.y) / (len * toLen);
      return c > cosTowards || c < -cosAway;
    };
    bool pinch;
    // A finger that stayed put has no usable direction, so the other one decides alone. This
    // allows a pinch with one finger resting.
    if (lenA < kStill) {
      pinch = passes(moveB, lenB, b, a);
    } else if (lenB < kStill) {
      pinch = passes(moveA, lenA, a, b);
    } else {
      const float dot = (moveA.x * moveB.x + moveA.y * moveB.y) / (lenA * lenB);
      // Both moving: they must head in opposite directions, within the opposition angle, and one
      // of them must move along the line between them. Two fingers sliding the same way give a dot
      // near 1 and are refused.
      pinch = dot < -cosOpposed && (passes(moveA, lenA, a, b) || passes(moveB, lenB, b, a));
    }
    if (pinch) found.emplace_back(a.id, b.id);
  });
  for (auto [a, b] : found) AddGesture(std::make_unique<CGesturePinch>(a, b));
}

// Whether the fingers turned past the rotate angle within the rotate time: the line
// between them, walked back sample by sample, turned one way all along.
bool Turned(const Tracker& a, const Tracker& b, int64_t now) {
  int ia = 0, ib = 0;
  // Samples older than this are not looked at.
  const int64_t windowStart = now - g_Gesture.settings.rotateTime;
  double angle = LineAngle(a.Back(0).pixels, b.Back(0).pixels), sum = 0;
  for (;;) {
    // Step back the finger whose sample is the newer.
    const bool stepA = a.Back(ia).time >= b.Back(ib).time;
    int& index = stepA ? ia : ib;
    const Tracker& t = stepA ? a : b;
    // Also the answer for fingers that have not both been down for the whole window, so a rotation
    // cannot start sooner than rotateTime after the later press.
    if (index + 1 >= t.Available()) return false;  // the history ends inside the window
    if (t.Back(index + 1).time < windowStart) break;
    ++index;
    const double older = LineAngle(a.Back(ia).pixels, b.Back(ib).pixels);
    // The walk goes backwards but the turn is taken from the older angle to the newer, so the sum
    // has the sign of the real movement, positive for counter-clockwise.
    const double next = sum + Turn(older, angle);
    // The total crossed zero, so the fingers turned back further than they had turned; that is a
    // wobble and not a rotation.
    if ((sum > 0 && next < 0) || (sum < 0 && next > 0)) return false;
    sum = next;
    angle = older;
  }
  // Either direction will do. At the default 5 degrees the sum has to exceed about 0.087 radians.
  return std::fabs(sum) > g_Gesture.settings.rotateAngle * kPi / 180.0;
}

void DetectRotate(int64_t now) {
  std::vector<std::pair<int32_t, int32_t>> found;
  ForEachPair([&](const Tracker& a, const Tracker& b) {
    // DetectRotate runs after DetectPinch, so PairFree already counts the pinches begun this
    // stage: the same two fingers may still rotate, a pair that shares one finger with a pinch may
    // not.
    if (PairFree(KIND_ROTATE, a, b) && Turned(a, b, now)) found.emplace_back(a.id, b.id);
  });
  for (auto [a, b] : found) AddGesture(std::make_unique<CGestureRotate>(a, b));
}

// ---- builtins ---------------------------------------------------------------------------------
inline void Real(RValue& r, double v) { RValue_SetReal(&r, v); }
// Rounds to the nearest microsecond instead of cutting off, so a product a hair below a whole
// number does not lose one.
int64_t Micros(double seconds) { return int64_t(std::llround(seconds * 1e6)); }

// The setters store their value as it is given, and gestures under way use it from their next
// check, because they read the settings afresh and keep no copy.
BUILTIN(F_GestureDragTime) { g_Gesture.settings.dragTime = Micros(VXGR(arg, 0)); }
BUILTIN(F_GestureGetDragTime) { Real(result, Seconds(g_Gesture.settings.dragTime)); }
BUILTIN(F_GestureDragDistance) { g_Gesture.settings.dragDistance = VXGF(arg, 0); }
BUILTIN(F_GestureGetDragDistance) { Real(result, g_Gesture.settings.dragDistance); }
BUILTIN(F_GestureFlickSpeed) { g_Gesture.settings.flickSpeed = VXGF(arg, 0); }
BUILTIN(F_GestureGetFlickSpeed) { Real(result, g_Gesture.settings.flickSpeed); }
BUILTIN(F_GestureDoubleTapTime) { g_Gesture.settings.doubleTapTime = Micros(VXGR(arg, 0)); }
BUILTIN(F_GestureGetDoubleTapTime) { Real(result, Seconds(g_Gesture.settings.doubleTapTime)); }
BUILTIN(F_GestureDoubleTapDistance) { g_Gesture.settings.doubleTapDistance = VXGF(arg, 0); }
BUILTIN(F_GestureGetDoubleTapDistance) { Real(result, g_Gesture.settings.doubleTapDistance); }
BUILTIN(F_GesturePinchDistance) { g_Gesture.settings.pinchDistance = VXGF(arg, 0); }
BUILTIN(F_GestureGetPinchDistance) { Real(result, g_Gesture.settings.pinchDistance); }
BUILTIN(F_GesturePinchAngleTowards) { g_Gesture.settings.pinchAngleTowards = VXGF(arg, 0); }
BUILTIN(F_GestureGetPinchAngleTowards) { Real(result, g_Gesture.settings.pinchAngleTowards); }
BUILTIN(F_GesturePinchAngleAway) { g_Gesture.settings.pinchAngleAway = VXGF(arg, 0); }
BUILTIN(F_GestureGetPinchAngleAway) { Real(result, g_Gesture.settings.pinchAngleAway); }
BUILTIN(F_GestureRotateTime) { g_Gesture.settings.rotateTime = Micros(VXGR(arg, 0)); }
BUILTIN(F_GestureGetRotateTime) { Real(result, Seconds(g_Gesture.settings.rotateTime)); }
BUILTIN(F_GestureRotateAngle) { g_Gesture.settings.rotateAngle = VXGF(arg, 0); }
BUILTIN(F_GestureGetRotateAngle) { Real(result, g_Gesture.settings.rotateAngle); }
BUILTIN(F_GestureTapCount) { g_Gesture.settings.tapCount = VXGB(arg, 0); }
BUILTIN(F_GestureGetTapCount) { Real(result, g_Gesture.settings.tapCount ? 1 : 0); }

}  // namespace

// Runs one stage, and the order matters: finger records first, as the gestures read them; then the
// updates, which queue events; then the handlers; then removal; and last the search for new
// gestures, which are first updated on the next stage.
void GestureEvents() {
  FreeEvents();
  const int64_t now = Timing_Time();
  UpdateTrackers(now);
  std::vector<size_t> finished;
  // A gesture started during the pass is appended and updated in the same pass.
  for (size_t i = 0; i < g_Gesture.gestures.size(); ++i) {
    CGesture* g = g_Gesture.gestures[i].get();
    g->Update(now);
    // Set after Update, which needs the old value to measure the time that passed.
    g->previousUpdate = now;
    if (g->state == kFinished) finished.push_back(i);
  }
  DispatchEvents();
  auto& gestures = g_Gesture.gestures;
  // Erases from the highest index down, so the indices still to come stay right. This waits until
  // the events are sent, and the events carry their own copies of targets and map.
  for (auto it = finished.rbegin(); it != finished.rend(); ++it) gestures.erase(gestures.begin() + long(*it));
  StartNew(now);
  DetectPinch(now);
  DetectRotate(now);
}

// Drops pending events, recognisers and finger records without posting any end events, and puts
// the settings back to their defaults. The id counters run on, so later gestures do not reuse old
// ids.
void Gestures_Free() {
  FreeEvents();
  g_Gesture.gestures.clear();
  g_Gesture.trackers.clear();
  g_Gesture.settings = Settings{};
}

// Makes the builtins known by their script names. The last number matches the arguments each one
// reads: 1 for the setters, 0 for the getters.
void Input_RegisterGestureFunctions() {
  Function_Add("gesture_drag_time", F_GestureDragTime, 1);
  Function_Add("gesture_get_drag_time", F_GestureGetDragTime, 0);
  Function_Add("gesture_drag_distance", F_GestureDragDistance, 1);
  Function_Add("gesture_get_drag_distance", F_GestureGetDragDistance, 0);
  Function_Add("gesture_flick_speed", F_GestureFlickSpeed, 1);
  Function_Add("gesture_get_flick_speed", F_GestureGetFlickSpeed, 0);
  Function_Add("gesture_double_tap_time", F_GestureDoubleTapTime, 1);
  Function_Add("gesture_get_double_tap_time", F_GestureGetDoubleTapTime, 0);
  Function_Add("gesture_double_tap_distance", F_GestureDoubleTapDistance, 1);
  Function_Add("gesture_get_double_tap_distance", F_GestureGetDoubleTapDistance, 0);
  Function_Add("gesture_pinch_distance", F_GesturePinchDistance, 1);
  Function_Add("gesture_get_pinch_distance", F_GestureGetPinchDistance, 0);
  Function_Add("gesture_pinch_angle_towards", F_GesturePinchAngleTowards, 1);
  Function_Add("gesture_get_pinch_angle_towards", F_GestureGetPinchAngleTowards, 0);
  Function_Add("gesture_pinch_angle_away", F_GesturePinchAngleAway, 1);
  Function_Add("gesture_get_pinch_angle_away", F_GestureGetPinchAngleAway, 0);
  Function_Add("gesture_rotate_time", F_GestureRotateTime, 1);
  Function_Add("gesture_get_rotate_time", F_GestureGetRotateTime, 0);
  Function_Add("gesture_rotate_angle", F_GestureRotateAngle, 1);
  Function_Add("gesture_get_rotate_angle", F_GestureGetRotateAngle, 0);
  Function_Add("gesture_tap_count", F_GestureTapCount, 1);
  Function_Add("gesture_get_tap_count", F_GestureGetTapCount, 0);
}
