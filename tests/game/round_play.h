// Playing a level's round in a test run (tests/game/game_run.h): the level's pieces, the
// pointer moved to a room point and clicked there, and the colour the last frame shows at
// a room point, read back from the application surface.
#pragma once
#include <cstdint>
#include <vector>

#include "kit/kit.h"

namespace gametest {

// Every live instance of the object, in the runner's order.
std::vector<CInstance*> Instances(int32_t object);

// Maps room points to window points and back through the view, as the window shows the
// room: Calibrate(frame) must run in frames 1 to 3, before the test leaves the start room.
class RoomPointer {
public:
  void Calibrate(int frame);
  // A left click at a room point: the pointer moves there in frame `at` - 1, the button
  // goes down in frame `at` and up in the next.
  void Click(int frame, int at, double rx, double ry) const;
};

// The colour 0xBBGGRR of the room point in the last drawn frame.
int32_t RoomPixel(double rx, double ry);

// Whether two colours differ by at most `tolerance` in each channel.
bool NearColour(int32_t a, int32_t b, int tolerance = 3);

}  // namespace gametest
