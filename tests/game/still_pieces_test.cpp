// Rooms whose pieces stand still show them as one copy of a kept picture: the frames read
// back are pixel for pixel those the pieces draw themselves, also after the kept surface is
// lost and after a piece moves, and leaving the room frees the surface.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "game_run.h"
#include "levels/still_pieces.h"
#include "surface_pixels.h"

namespace {

using namespace kit;
using gametest::Builtin;
using gametest::Differing;
using gametest::GameRun;

constexpr int kGo = 3;             // the frame that sends the game to the level
constexpr int kStill = 5 + 30;     // the deal is done and every fade is over

struct StillCase {
  const char* name;
  int32_t room;
  int32_t piece;
  int step;  // the difficulty step on (0: none)
  // Changes how one piece looks.
  void (*change)(CInstance* piece);
};

// A pixel to the right.
void Shift(CInstance* p) { set(p, v_x, get(p, v_x).Real() + 1); }
// A café row turns a little further; a deco row moves a pixel along its offset.
void Turn(CInstance* p) { var(p, v_fakerrot) = var(p, v_fakerrot).Real() + 0.5; }
void Offset(CInstance* p) { var(p, v_i_xoff) = var(p, v_i_xoff).Real() + 1; }
// A Cornsweet piece half faded, as the pieces fade once a round is decided.
void Fade(CInstance* p) { set(p, v_image_alpha, get(p, v_image_alpha).Real() - 0.5); }
// A Hermann dot shown at half strength from now on, as the answer shows the faker's.
void Light(CInstance* p) {
  var(p, v_alphmax) = 0.5;
  var(p, v_alph) = 0.5;
}


std::ostream& operator<<(std::ostream& out, const StillCase& c) { return out << c.name; }

// Whether the last frame showed the kept picture (the frames read back show whether it
// held what the pieces and the background under them draw).
bool PictureShown() { return levels::KeptPiecesShown(); }

bool Kept() { return truthy(Builtin("surface_exists", global(v_stillpieces))); }

class StillPiecesTest : public gametest::GameRunTest, public testing::WithParamInterface<StillCase> {};

TEST_P(StillPiecesTest, KeptPictureShowsWhatThePiecesDraw) {
  const StillCase& c = GetParam();
  std::vector<uint8_t> shown, drawn, remade, moved, movedKept, movedShown;
  bool shownAtFirst = false, drawnByPieces = true, keptAgain = false, shownAgain = false, stale = true,
       shownAfterMove = false, freed = false;
  double lost = -1;
  // A display wide enough for the game's 1280 x 720 window: one room pixel a pixel.
  setenv("VX_HEADLESS_DISPLAY", "1920x1080", 1);
  GameRun r = Run({}, [&](int frame) {
    if (frame == kGo) gametest::GoToLevel(c.room, {c.step});
    if (frame == kStill) {
      shownAtFirst = PictureShown() && Kept();
      shown = gametest::ApplicationSurfacePixels();
      global(v_layerpictures) = 1;
    }
    if (frame == kStill + 1) {
      drawnByPieces = !PictureShown();
      drawn = gametest::ApplicationSurfacePixels();
      global(v_layerpictures) = 0;
    }
    if (frame == kStill + 3) {
      // As a lost surface: gone before the next frame's draw.
      lost = global(v_stillpieces).Real();
      if (Kept()) Builtin("surface_free", global(v_stillpieces));
    }
    if (frame == kStill + 4) {
      keptAgain = !PictureShown() && Kept();
      remade = gametest::ApplicationSurfacePixels();
    }
    if (frame == kStill + 5) {
      shownAgain = PictureShown();
      c.change(instance_find(c.piece, 0));
    }
    if (frame == kStill + 6) {
      stale = PictureShown();
      moved = gametest::ApplicationSurfacePixels();
    }
    if (frame == kStill + 7) movedKept = gametest::ApplicationSurfacePixels();
    if (frame == kStill + 8) {
      shownAfterMove = PictureShown();
      movedShown = gametest::ApplicationSurfacePixels();
      room_goto(rm_MullerLyer);
    }
    if (frame == kStill + 11) {
      freed = !Kept() && lt(global(v_stillpieces), 0) && !truthy(Builtin("surface_exists", lost));
      return true;
    }
    return false;
  });
  unsetenv("VX_HEADLESS_DISPLAY");
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(r.output.find("ERROR"), std::string::npos) << r.output;
  ASSERT_EQ(shown.size(), size_t(1280) * 720 * 4);
  EXPECT_TRUE(shownAtFirst);
  EXPECT_TRUE(drawnByPieces);
  EXPECT_EQ(Differing(shown, drawn), 0u);
  EXPECT_TRUE(keptAgain);
  EXPECT_EQ(Differing(remade, drawn), 0u);
  EXPECT_TRUE(shownAgain);
  EXPECT_FALSE(stale);
  EXPECT_NE(Differing(moved, drawn), 0u);
  EXPECT_EQ(Differing(movedKept, moved), 0u);
  EXPECT_TRUE(shownAfterMove);
  EXPECT_EQ(Differing(movedShown, moved), 0u);
  EXPECT_TRUE(freed);
}

INSTANTIATE_TEST_SUITE_P(Rooms, StillPiecesTest,
                         testing::Values(// The rows stand at several depths, the faker behind.
                                         StillCase{"CafeWall", rm_CafeWall, o_cafewall, 0, Turn},
                                         StillCase{"CafeWallTurned", rm_CafeWall, o_cafewall, 3, Turn},
                                         StillCase{"CafeWallFine", rm_CafeWall, o_cafewall, 5, Turn},
                                         StillCase{"CafeWallDeco", rm_CafeWall, o_decocafewall, 3, Offset},
                                         StillCase{"CornsweetDiscs", rm_Cornsweet, o_cornsweet, 0, Fade},
                                         StillCase{"CornsweetSquares", rm_Cornsweet, o_cornsweet, 2, Fade},
                                         StillCase{"CornsweetMoved", rm_Cornsweet, o_cornsweet, 2, Shift},
                                         StillCase{"HermannGrid", rm_HermannGrid, o_scintdot, 0, Light},
                                         StillCase{"HermannScintillating", rm_HermannGrid, o_scintdot, 5, Light},
                                         StillCase{"HermannGrey", rm_HermannGrid, o_scintdot, 6, Light}),
                         [](const testing::TestParamInfo<StillCase>& info) { return std::string(info.param.name); });

// A room whose pieces move or change every frame, or with something moving behind them,
// never shows a kept picture: the pieces draw themselves each frame.
struct MovingCase {
  const char* name;
  int32_t room;
  int step;
};

std::ostream& operator<<(std::ostream& out, const MovingCase& c) { return out << c.name; }

class MovingPiecesTest : public gametest::GameRunTest, public testing::WithParamInterface<MovingCase> {};

TEST_P(MovingPiecesTest, DrawThemselves) {
  const MovingCase& c = GetParam();
  int shownFrames = 0, keptFrames = 0;
  setenv("VX_HEADLESS_DISPLAY", "1920x1080", 1);
  GameRun r = Run({}, [&](int frame) {
    if (frame == kGo) gametest::GoToLevel(c.room, {c.step});
    if (frame >= kStill && PictureShown()) ++shownFrames;
    if (frame >= kStill && Kept()) ++keptFrames;
    return frame == kStill + 10;
  });
  unsetenv("VX_HEADLESS_DISPLAY");
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(r.output.find("ERROR"), std::string::npos) << r.output;
  EXPECT_EQ(shownFrames, 0);
  EXPECT_EQ(keptFrames, 0);
}

INSTANTIATE_TEST_SUITE_P(Rooms, MovingPiecesTest,
                         testing::Values(MovingCase{"JastrowRocking", rm_Jastrow, 2},
                                         MovingCase{"HermannGliders", rm_HermannGrid, 2},
                                         MovingCase{"HermannDrifting", rm_HermannGrid, 3},
                                         MovingCase{"HermannShadows", rm_HermannGrid, 4},
                                         MovingCase{"CornsweetSwinging", rm_Cornsweet, 3},
                                         MovingCase{"CornsweetRings", rm_Cornsweet, 4},
                                         MovingCase{"CornsweetScrolling", rm_Cornsweet, 5},
                                         MovingCase{"AnomalousTurning", rm_AnomalousMotion, 2},
                                         MovingCase{"AnomalousSwaying", rm_AnomalousMotion, 4}),
                         [](const testing::TestParamInfo<MovingCase>& info) { return std::string(info.param.name); });

}  // namespace
