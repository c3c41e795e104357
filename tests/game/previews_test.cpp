// The level buttons' pictures on the built data file, read back from the level select's
// application surface: each open button shows its picture inside its outline only, the
// motion pictures move, a locked level shows none, and the pictures' animation state
// stays in its ranges as the room runs.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "game_run.h"
#include "room_view.h"
#include "support/builtin_call.h"
#include "support/game_pointer.h"

namespace {

using namespace kit;
using gametest::Builtin;
using gametest::GameRun;
using gametest::RoomView;

constexpr int kGo = 3;         // the frame that sends the game to the level select
constexpr int kArrived = 75;   // every button has slid in by then
constexpr int kLook = 90;      // the frame whose picture is read

struct Offset {
  double dx, dy;
};

// Points inside the button's window (a hexagon 121 wide and 132 high, corners cut 60 x
// 30), kept clear of its rim.
std::vector<Offset> Inside(double step = 5) {
  std::vector<Offset> out;
  for (double dy = -45; dy <= 45; dy += step)
    for (double dx = -45; dx <= 45; dx += step) out.push_back({dx, dy});
  return out;
}

// Points a few pixels outside the button's sprite, short of every neighbour and bridge.
const std::vector<Offset> kOutside = {{-72, 0},  {72, 0},   {-72, -25}, {72, -25}, {-72, 25},
                                      {72, 25},  {0, -76},  {0, 78},    {-45, -66}, {45, -66},
                                      {-45, 68}, {45, 68}};

// The level buttons that draw a picture.
bool IsPreview(int32_t object) {
  for (int32_t o : {o_hermannselect, o_tutorialselect, o_shuffleselect, o_mullerselect, o_tillusionselect,
                    o_contourselect, o_zollnerselect, o_ebbingselect, o_colorillusionselect, o_checkergridselect,
                    o_anomalousselect, o_ponzoselect, o_poggenselect, o_pinnaselect, o_cornsweetselect,
                    o_flashlagselect, o_cafewallselect, o_ehrensteinselect, o_jastrovselect, o_munkerselect}) {
    if (object == o) return true;
  }
  return false;
}

using Picture = std::vector<int32_t>;

Picture Read(double cx, double cy, const std::vector<Offset>& at) {
  Picture p;
  for (const Offset& o : at) p.push_back(RoomView::Pixel(cx + o.dx, cy + o.dy));
  return p;
}

// Colours apart by more than the few levels the room's ground drifts between two frames.
bool Apart(int32_t a, int32_t b) {
  for (int shift : {0, 8, 16})
    if (std::abs(((a >> shift) & 255) - ((b >> shift) & 255)) > 16) return true;
  return false;
}

int Differing(const Picture& a, const Picture& b) {
  int n = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += Apart(a[i], b[i]);
  return n;
}

// The instance's object becomes `object` without its events running; its variables stay.
void ChangeObject(CInstance* inst, int32_t object) {
  std::vector<RValue> args = testsupport::RealArgs({double(object), 0});
  RValue r = testsupport::CallBuiltin("instance_change", args, inst);
  RValue_Free(&r);
}

// What one run of the level select saw of one preview button.
struct Seen {
  int32_t id = -1;
  Picture inside, outside;            // at kLook, with the picture
  Picture plainInside, plainOutside;  // a frame later, the same button without it
  Picture later;                      // inside, 30 steps after kLook, with the picture
};

// Opens the level select on a side with every level unlocked and reads every preview
// button at kLook (and 30 steps later); then turns each into the empty template and reads
// it again: the plain button.
class PreviewsTest : public gametest::GameRunTest {
protected:
  std::map<int32_t, Seen> Look(int side, bool withLater) {
    std::map<int32_t, Seen> seen;
    const int plainAt = withLater ? kLook + 30 : kLook;
    GameRun r = Run(
        {},
        [&](int frame) {
          gamepointer::Calibrate(frame);
          if (frame == kGo) {
            global(v_set_unlock_all) = 1;
            global(v_activeset) = side;
            room_goto(rm_LevelSelect);
          }
          const bool look = frame == kLook, later = withLater && frame == kLook + 30;
          if (look || later) {
            for (int32_t i = 0; i < instance_number(o_levelsparent); ++i) {
              CInstance* b = instance_find(o_levelsparent, i);
              if (!IsPreview(get(b, v_object_index).I32())) continue;
              Seen& s = seen[var(b, v_target).I32()];
              const double cx = var(b, v_clip_x).Real(), cy = var(b, v_clip_y).Real();
              if (look) {
                s.id = id_of(b);
                s.inside = Read(cx, cy, Inside());
                s.outside = Read(cx, cy, kOutside);
              } else {
                s.later = Read(cx, cy, Inside());
              }
            }
          }
          if (frame == plainAt) {
            for (auto& [room, s] : seen)
              if (CInstance* b = instance_by_id(s.id)) ChangeObject(b, o_leveltemplate);
          }
          if (frame == plainAt + 1) {
            for (auto& [room, s] : seen) {
              CInstance* b = instance_by_id(s.id);
              if (!b) continue;
              const double cx = var(b, v_clip_x).Real(), cy = var(b, v_clip_y).Real();
              s.plainInside = Read(cx, cy, Inside());
              s.plainOutside = Read(cx, cy, kOutside);
            }
            return true;
          }
          return false;
        },
        // The pointer rests in the window's corner, over no button.
        [](int frame) {
          if (frame == 4) IO_OnMouseMove(1, 1);
        });
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(r.output.find("ERROR"), std::string::npos) << r.output;
    return seen;
  }
};

TEST_F(PreviewsTest, EveryOpenButtonShowsItsPictureInsideItsOutlineAndNothingOutside) {
  struct Side {
    int side;
    std::vector<int32_t> rooms;
  };
  const Side sides[] = {
      {0, {rm_Primer, rm_MullerLyer, rm_HermannGrid, rm_Zollner, rm_ColoredShadows, rm_Ebbinghaus, rm_CheckerShadow,
           rm_TIllusion, rm_IllusoryContour, rm_AnomalousMotion, rm_Ponzo, rm_Shuffle}},
      {1, {rm_Poggendorff, rm_Watercolor, rm_Cornsweet, rm_FlashLag, rm_Jastrow, rm_Ehrenstein, rm_CafeWall, rm_Munker,
           rm_UltimateShuffle}},
  };
  for (const Side& side : sides) {
    SCOPED_TRACE(side.side);
    const std::map<int32_t, Seen> seen = Look(side.side, false);
    for (int32_t room : side.rooms) {
      SCOPED_TRACE(room);
      auto it = seen.find(room);
      ASSERT_NE(it, seen.end());
      const Seen& s = it->second;
      ASSERT_EQ(s.plainInside.size(), s.inside.size());
      // A picture, not a speck: many points of the window differ from the plain button.
      EXPECT_GE(Differing(s.inside, s.plainInside), 10);
      // The parts some pictures draw past the clip stay short of these points.
      EXPECT_EQ(Differing(s.outside, s.plainOutside), 0);
    }
  }
}

TEST_F(PreviewsTest, MotionPicturesChangeBetweenTwoFramesThirtyStepsApart) {
  const std::map<int32_t, Seen> a = Look(0, true);
  const std::map<int32_t, Seen> b = Look(1, true);
  for (const auto& [room, seen] : {std::pair{rm_AnomalousMotion, a.at(rm_AnomalousMotion)},
                                   std::pair{rm_FlashLag, b.at(rm_FlashLag)}}) {
    SCOPED_TRACE(room);
    EXPECT_GT(Differing(seen.inside, seen.later), 0);
  }
}

TEST_F(PreviewsTest, ALockedLevelShowsNoPicture) {
  // A fresh save opens the tutorial only; every other cell is a locked placeholder.
  std::vector<Picture> lockedA, lockedB;
  Picture tutorialA, tutorialB;
  int32_t previewsSeen = -1;
  auto readAll = [](std::vector<Picture>& locked, Picture& tutorial) {
    for (int32_t i = 0; i < instance_number(o_levelsparent); ++i) {
      CInstance* b = instance_find(o_levelsparent, i);
      const Picture p = Read(var(b, v_clip_x).Real(), var(b, v_clip_y).Real(), Inside());
      if (ne(var(b, v_locked), 0)) locked.push_back(p);
      if (eq(var(b, v_target), rm_Primer)) tutorial = p;
    }
  };
  GameRun r = Run(
      {},
      [&](int frame) {
        gamepointer::Calibrate(frame);
        if (frame == kGo) room_goto(rm_LevelSelect);
        if (frame == kLook) {
          readAll(lockedA, tutorialA);
          previewsSeen = 0;
          for (int32_t i = 0; i < instance_number(o_levelsparent); ++i) {
            const int32_t object = get(instance_find(o_levelsparent, i), v_object_index).I32();
            previewsSeen += IsPreview(object);
          }
        }
        if (frame == kLook + 30) {
          readAll(lockedB, tutorialB);
          return true;
        }
        return false;
      },
      [](int frame) {
        if (frame == 4) IO_OnMouseMove(1, 1);
      });
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(previewsSeen, 1);  // the tutorial's
  ASSERT_FALSE(lockedA.empty());
  ASSERT_EQ(lockedA.size(), lockedB.size());
  for (size_t i = 0; i < lockedA.size(); ++i) EXPECT_EQ(Differing(lockedA[i], lockedB[i]), 0) << i;
  // The open tutorial beside them does move.
  EXPECT_GT(Differing(tutorialA, tutorialB), 0);
}

// The anomalous-motion pattern hangs where the button began its slide-in and swings 35
// pixels either way; with the shortest slide-in (200 pixels) at the top of its swing it
// still reaches the window's lower part.
TEST_F(PreviewsTest, TheAnomalousPatternFillsItsWindowAfterTheShortestSlideInAtTheTopOfItsSwing) {
  int32_t id = -1;
  std::vector<Offset> band;  // the window's lower part, inside the hexagon
  for (double dy = 36; dy <= 50; dy += 1)
    for (double dx = -20; dx <= 20; dx += 2) band.push_back({dx, dy});
  Picture with, plain;
  GameRun r = Run(
      {},
      [&](int frame) {
        gamepointer::Calibrate(frame);
        if (frame == kGo) {
          global(v_set_unlock_all) = 1;
          global(v_activeset) = 0;
          room_goto(rm_LevelSelect);
        }
        if (frame == kArrived) {
          for (int32_t i = 0; i < instance_number(o_anomalousselect); ++i) {
            CInstance* b = instance_find(o_anomalousselect, i);
            id = id_of(b);
            var(b, v_yy) = get(b, v_ystart).Real() + 200 - 3 * get(b, v_sprite_height).Real() - 35;
            var(b, v_sinus) = 6.28;  // the top of the swing, where it barely moves
          }
        }
        CInstance* b = instance_by_id(id);
        if (frame == kArrived + 1) {
          if (!b) return true;
          with = Read(var(b, v_clip_x).Real(), var(b, v_clip_y).Real(), band);
          ChangeObject(b, o_leveltemplate);
        }
        if (frame == kArrived + 2) {
          if (b) plain = Read(var(b, v_clip_x).Real(), var(b, v_clip_y).Real(), band);
          return true;
        }
        return false;
      },
      [](int frame) {
        if (frame == 4) IO_OnMouseMove(1, 1);
      });
  ASSERT_EQ(r.code, 0) << r.output;
  ASSERT_EQ(with.size(), band.size());
  ASSERT_EQ(plain.size(), band.size());
  // Rows of discs, not the bare window: a good share of the band shows the pattern.
  EXPECT_GE(Differing(with, plain), int(band.size()) / 4);
}

// ---- the pictures' animation state ---------------------------------------------------------

TEST_F(PreviewsTest, AnimationStateStaysInItsRangesAndWrapsBySubtractingItsPeriod) {
  struct Case {
    int side;
    int32_t room;
    const GameVarRef* v;
    int index;  // -1: a plain number
    double lo, hi;
    int minJumps;  // wraps seen in 320 steps (a change of more than half the range)
  };
  const Case cases[] = {
      {0, rm_Zollner, &v_yy, -1, 0, 38, 4},
      {0, rm_Ponzo, &v_offset, -1, 0, 0.999999, 4},
      {0, rm_HermannGrid, &v_xx, -1, 0, 72, 1},
      {0, rm_MullerLyer, &v_yy, -1, 0, 6.25, 1},
      {0, rm_Ebbinghaus, &v_xx, -1, 0, 360, 0},
      {0, rm_Shuffle, &v_xx, -1, 0, 25, 3},
      {0, rm_Shuffle, &v_yy, -1, -16, 0, 1},
      {0, rm_Primer, &v_yy, -1, -40, 0, 0},
      {0, rm_IllusoryContour, &v_openedmouth, -1, 225, 315, 0},
      {0, rm_CheckerShadow, &v_xx, 0, -20, 140, 1},
      {0, rm_CheckerShadow, &v_yy, 3, 0, 145, 1},
      {0, rm_AnomalousMotion, &v_sinus, -1, 0, 6.28318530717959, 0},
      {1, rm_CafeWall, &v_xoff, -1, 0, 72, 1},
      {1, rm_Munker, &v_xx, -1, -64, 0, 1},
      {1, rm_Ehrenstein, &v_movex, -1, 0, 75, 2},
  };
  for (int side : {0, 1}) {
    std::map<const Case*, std::vector<double>> values;
    GameRun r = Run({}, [&](int frame) {
      if (frame == kGo) {
        global(v_set_unlock_all) = 1;
        global(v_activeset) = side;
        room_goto(rm_LevelSelect);
      }
      if (frame < kArrived) return false;
      for (const Case& c : cases) {
        if (c.side != side) continue;
        for (int32_t i = 0; i < instance_number(o_levelsparent); ++i) {
          CInstance* b = instance_find(o_levelsparent, i);
          if (!eq(var(b, v_target), c.room)) continue;
          const Ref cell = var(b, *c.v);
          values[&c].push_back(c.index < 0 ? cell.Real() : cell.At(c.index).Real());
        }
      }
      return frame == kArrived + 320;
    });
    ASSERT_EQ(r.code, 0) << r.output;
    for (const Case& c : cases) {
      if (c.side != side) continue;
      SCOPED_TRACE(c.room);
      SCOPED_TRACE(c.v->name);
      const std::vector<double>& seen = values[&c];
      ASSERT_EQ(seen.size(), 321u);
      int jumps = 0;
      for (size_t k = 0; k < seen.size(); ++k) {
        EXPECT_GE(seen[k], c.lo) << k;
        EXPECT_LE(seen[k], c.hi) << k;
        if (k > 0 && std::fabs(seen[k] - seen[k - 1]) > (c.hi - c.lo) / 2) ++jumps;
      }
      EXPECT_GE(jumps, c.minJumps);
    }
  }
}

TEST_F(PreviewsTest, ContourGapsTurnBackAtTheirLimitsShowingEachLimitTwice) {
  std::vector<double> mouth;
  GameRun r = Run({}, [&](int frame) {
    if (frame == kGo) {
      global(v_set_unlock_all) = 1;
      room_goto(rm_LevelSelect);
    }
    for (int32_t i = 0; i < instance_number(o_contourselect); ++i)
      mouth.push_back(var(instance_find(o_contourselect, i), v_openedmouth).Real());
    return frame == kGo + 150;
  });
  ASSERT_EQ(r.code, 0) << r.output;
  // 300 at creation, up by 1.5 to 315, held, down to 225, held, up again.
  ASSERT_GT(mouth.size(), 100u);
  int at315 = 0, at225 = 0;
  for (size_t k = 1; k < mouth.size(); ++k) {
    at315 += mouth[k] == 315 && mouth[k - 1] == 315;
    at225 += mouth[k] == 225 && mouth[k - 1] == 225;
  }
  EXPECT_LE(mouth[0], 301.5);
  EXPECT_GE(at315, 1);
  EXPECT_GE(at225, 1);
}

TEST_F(PreviewsTest, ShuffleCaptionNamesAPoolLevelAndChangesOnItsSidesBeat) {
  struct Case {
    int side;
    int32_t room;
    int period;
    double restY;  // the grid cell's y, less 60 on side B
  };
  for (const Case c : {Case{0, rm_Shuffle, 60, 399}, Case{1, rm_UltimateShuffle, 15, 608 - 60}}) {
    SCOPED_TRACE(c.side);
    std::vector<std::pair<int, std::string>> changes;  // (frame, caption) whenever it changes
    std::string ownName;
    double ystart = 0, clipY = 0, right = 0, id = 0, offX = 0;
    GameRun r = Run({}, [&](int frame) {
      if (frame == kGo) {
        global(v_set_unlock_all) = 1;
        global(v_activeset) = c.side;
        room_goto(rm_LevelSelect);
      }
      CInstance* b = nullptr;
      for (int32_t i = 0; i < instance_number(o_shuffleselect); ++i) {
        CInstance* s = instance_find(o_shuffleselect, i);
        if (eq(var(s, v_target), c.room)) b = s;
      }
      if (!b) return false;
      ownName = text(global(v_name).At(c.room));
      const std::string caption = text(var(b, v_illusionname));
      if (!caption.empty() && (changes.empty() || caption != changes.back().second)) changes.push_back({frame, caption});
      ystart = get(b, v_ystart).Real();
      clipY = var(b, v_clip_y).Real();
      right = var(b, v_rightoverwrite).Real();
      id = get(b, v_id).Real();
      offX = var(b, v_exclaim_off_x).Real();
      return frame == kGo + 250;
    });
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(ystart, c.restY);
    EXPECT_EQ(clipY, c.restY);
    EXPECT_EQ(right, id);
    EXPECT_EQ(offX, -75);
    // The parent's first step names the shuffle level itself; then picks follow.
    ASSERT_GE(changes.size(), 4u);
    EXPECT_EQ(changes[0].second, ownName);
    for (size_t k = 2; k < changes.size(); ++k) {
      EXPECT_EQ((changes[k].first - changes[1].first) % c.period, 0) << changes[k].first;
    }
  }
}

// While a button slides in from below, its picture shows only where the button overlaps
// its resting outline; the parts a picture draws past the clip move with the button. Each
// button is looked at alone (the others hidden), held where it is on its way up. Without
// shader support nothing is clipped: every picture shows there.
TEST_F(PreviewsTest, DuringTheSlideInOnlyTheUnclippedPartsShowBelowTheRestingOutline) {
  // The level select opens once the controller has fitted the view to the window (some
  // steps after start), so no pair of reads straddles that change.
  constexpr int kOpen = 30;
  constexpr int kEarly = kOpen + 6;  // the buttons are still 140 pixels or more below their rest
  struct Below {
    int32_t object = -1, id = -1;
    Picture with, plain;
    std::vector<bool> free;  // the points clear of every other button's resting place
  };
  for (const auto& [sideOf, shadersOf] : {std::pair{0, true}, std::pair{1, true}, std::pair{0, false}}) {
    const int side = sideOf;  // named copies: lambdas below capture them
    const bool shaders = shadersOf;
    SCOPED_TRACE(side);
    SCOPED_TRACE(shaders);
    std::vector<Below> seen;
    // Dense enough to meet the thin lines drawn past the clip.
    auto read = [](CInstance* b) { return Read(get(b, v_x).Real(), get(b, v_y).Real(), Inside(2)); };
    auto show = [&](size_t k, bool visible) {
      if (k < seen.size())
        if (CInstance* b = instance_by_id(seen[k].id)) set(b, v_visible, visible ? 1 : 0);
    };
    GameRun r = Run({}, [&](int frame) {
      if (frame == kOpen) {
        global(v_set_unlock_all) = 1;
        global(v_activeset) = side;
        room_goto(rm_LevelSelect);
      }
      if (frame == kEarly) {
        if (!shaders) global(v_shaderssupported) = 0;
        for (int32_t i = 0; i < instance_number(o_levelsparent); ++i) {
          CInstance* b = instance_find(o_levelsparent, i);
          const int32_t object = get(b, v_object_index).I32();
          if (!IsPreview(object)) continue;
          var(b, v_introspd) = 0;  // held where it is
          set(b, v_visible, 0);
          // Below its resting place, and with the window still above the view's bottom (720).
          const double y = get(b, v_y).Real();
          if (y - var(b, v_clip_y).Real() >= 140 && y + 45 < 720) seen.push_back({object, id_of(b), {}, {}, {}});
        }
        // What lies under another button's resting place is that button's.
        std::vector<std::pair<double, double>> rests;
        for (int32_t i = 0; i < instance_number(o_levelsparent); ++i) {
          CInstance* b = instance_find(o_levelsparent, i);
          rests.push_back({var(b, v_clip_x).Real(), var(b, v_clip_y).Real()});
        }
        for (Below& s : seen) {
          CInstance* b = instance_by_id(s.id);
          const double x = get(b, v_x).Real(), y = get(b, v_y).Real();
          for (const Offset& o : Inside(2)) {
            bool free = true;
            for (const auto& [rx, ry] : rests)
              free = free && (std::fabs(x + o.dx - rx) > 66 || std::fabs(y + o.dy - ry) > 71);
            s.free.push_back(free);
          }
        }
        show(0, true);
      }
      if (frame > kEarly) {
        const size_t k = size_t(frame - kEarly - 1) / 2;
        if (k >= seen.size()) return true;
        CInstance* b = instance_by_id(seen[k].id);
        if (!b) return true;
        if ((frame - kEarly) % 2 == 1) {
          seen[k].with = read(b);
          ChangeObject(b, o_leveltemplate);
        } else {
          seen[k].plain = read(b);
          ChangeObject(b, seen[k].object);
          show(k, false);
          show(k + 1, true);
        }
      }
      return false;
    });
    ASSERT_EQ(r.code, 0) << r.output;
    ASSERT_GE(seen.size(), 5u);
    for (const Below& s : seen) {
      SCOPED_TRACE(s.object);
      ASSERT_EQ(s.plain.size(), s.with.size());
      // Black lines past the clip: the corridor's walls, the oblique lines, the diamond. (The
      // white Jastrow outlines and flash-lag hand hardly show on the light window.)
      const bool unclipped =
          s.object == o_ponzoselect || s.object == o_poggenselect || s.object == o_ehrensteinselect;
      // The tiled pictures draw no window background of their own (the tiles cover the
      // window at rest), so below the resting outline their window is empty.
      const bool tiled = s.object == o_hermannselect || s.object == o_tutorialselect || s.object == o_shuffleselect ||
                         s.object == o_munkerselect;
      // The anomalous-motion pattern stays in the room around the resting place.
      const bool anchored = s.object == o_anomalousselect;
      if (unclipped || (!shaders && !anchored)) {
        EXPECT_GT(Differing(s.with, s.plain), 0);
      } else if (!tiled) {
        int apart = 0;
        for (size_t q = 0; q < s.with.size(); ++q) apart += s.free[q] && Apart(s.with[q], s.plain[q]);
        EXPECT_EQ(apart, 0);
      }
    }
  }
}

}  // namespace
