#include "tables/room_plans.h"

#include <algorithm>

#include "tables/asset_names.h"

namespace {

// Layer depths of the common skeleton; a lower depth draws later, in front.
constexpr int32_t kDepthShaderStart = 10000;
constexpr int32_t kDepthBackground = 9900;
constexpr int32_t kDepthPictures = 9800;   // opaque pictures, 10 apart
constexpr int32_t kDepthShaderBg = 8000;
constexpr int32_t kDepthOverlays = 7900;   // translucent or fading pictures, 10 apart
constexpr int32_t kDepthInstances = 0;
constexpr int32_t kDepthToggles = -10;     // the settings toggles, in front of the pieces
constexpr int32_t kDepthHints = -10;       // the tutorial's animated input hints, in front of the pieces

constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kMidGrey = 0x808080;
// The start tint of the coloured-shadows picture: a found faker tints it towards its
// patch colour.
constexpr uint32_t kPictureStart = 0x202020;

class RoomBuilder {
public:
  RoomBuilder(const char* name, uint32_t colour) {
    room_.name = name;
    room_.colour = colour;
    Layer({.name = "ShaderStart", .depth = kDepthShaderStart});
    Layer({.name = "Background", .kind = RoomLayerKind::Background, .depth = kDepthBackground, .colour = colour});
    Layer({.name = "ShaderBg", .depth = kDepthShaderBg});
    Layer({.name = "Depth_0", .depth = kDepthInstances});
  }

  // An opaque picture layer behind "ShaderBg". Blending is off there, so a picture tiled
  // both ways overwrites every pixel of the view: the "Background" colour under it is
  // kept (the game still tints and reads it) but not drawn.
  RoomBuilder& Picture(RoomLayerPlan l) {
    l.kind = RoomLayerKind::Background;
    l.depth = kDepthPictures - 10 * pictures_++;
    if (l.htiled && l.vtiled) covered_ = true;
    return Layer(std::move(l));
  }
  // A translucent or fading picture layer above "ShaderBg".
  RoomBuilder& Overlay(RoomLayerPlan l) {
    l.kind = RoomLayerKind::Background;
    l.depth = kDepthOverlays - 10 * overlays_++;
    return Layer(std::move(l));
  }
  // A layer at a depth of its own.
  RoomBuilder& Layer(RoomLayerPlan l) {
    room_.layers.push_back(std::move(l));
    return *this;
  }
  RoomBuilder& Add(RoomInstancePlan i) {
    room_.instances.push_back(std::move(i));
    return *this;
  }
  RoomBuilder& Add(int32_t object, float x, float y) { return Add({.object = object, .x = x, .y = y}); }
  // `count` instances in reading order, `columns` a row: (x0 + dx * c, y0 + dy * r).
  RoomBuilder& Grid(int32_t object, int count, int columns, float x0, float dx, float y0, float dy) {
    for (int k = 0; k < count; ++k) Add(object, x0 + dx * float(k % columns), y0 + dy * float(k / columns));
    return *this;
  }
  // The menu rooms' top and bottom strips at x.
  RoomBuilder& Strips(float x) { return Add(o_topbackground, x, 0).Add(o_bottombackground, x, float(kRoomHeight)); }

  // The shader objects come last, so the rooms' own creation order is what the game needs.
  RoomPlan Done() {
    Add({.object = o_shader_startofframe, .layer = "ShaderStart"});
    Add({.object = o_shader_drawbg, .layer = "ShaderBg"});
    for (RoomLayerPlan& l : room_.layers)
      if (l.name == "Background") l.shown = !covered_;
    std::stable_sort(room_.layers.begin(), room_.layers.end(),
                     [](const RoomLayerPlan& a, const RoomLayerPlan& b) { return a.depth > b.depth; });
    return std::move(room_);
  }

private:
  RoomPlan room_;
  int pictures_ = 0;
  int overlays_ = 0;
  bool covered_ = false;  // an opaque picture covers the whole view
};

std::string LevelSelectCode(int n) { return "twl_RoomCC_LevelSelect_" + std::to_string(n) + "_Create"; }

// The level-select room: the level grid at camera x 0, the settings screen to its left
// (x -1280 .. 0) and the credits to its right. Creation order matters twice: the back
// button before o_levelselect (whose Create hides it), and every settings widget before
// o_settingstoggle (whose Create lays the settings menu out).
//
// The buttons beside the grid sit in a block at the top right, clear of every cell of
// both sides' grids: settings and key map above, fullscreen, credits and close below (the
// credits button's focus goes left to fullscreen and up to the key map). Settings, key
// map and fullscreen keep their screen place while the camera goes to the settings. The
// manager's completion mark sits in the bottom-right corner, which the grids leave free.
//
// The settings screen, in screen terms (room x + 1280): the difficulty panel at the top
// left (its slider at 120, 300 with the previews above it), the zoom slider (shown in
// windows larger than the game) right of it on the same line, the brightness panel below
// (its slider at 120, 605 with the two circles, the calibration picture and the guide
// above it), the volume sliders in the right column under the button block, the toggles
// in a row along the bottom right, and the back button along the right edge.
//
// A slider's panel frame (860 by 295 pixels, from 180 left of it) shows while it has the
// focus. The difficulty frame reaches 800: its three figures fit left of 490, where the
// zoom frame begins, and its three colour patches between the two frames' edges, so that
// neither frame cuts a picture (the zoom frame holds the patches and the button block).
// Three such panels cannot lie apart on the screen: the zoom frame's bottom edge runs on
// the difficulty track's line, and the difficulty frame ends on the zoom track's.
//
// A toggle with a preview shows it, 660 by 380 pixels, up to 460 above itself and left of
// it while it has the focus: those toggles share one row, so that no preview covers
// another toggle, and are drawn on a layer in front of the previews' pieces, whose number
// labels would show through. The delete button ends the row on the left, a pie's reach
// (70) from its neighbour's ring, with its countdown and hint above it in the free space
// between the calibration picture and the brightness guide.
RoomPlan LevelSelect() {
  RoomBuilder b("LevelSelect", kBlack);
  b.Picture({.name = "Cubes", .sprite = Spr::CubesA, .htiled = true, .vtiled = true});
  b.Layer({.name = "Toggles", .depth = kDepthToggles});
  b.Add(o_backbutton, 40, 360);
  // Settings screen.
  constexpr float kSx = -1280;  // the settings screen's left edge
  b.Add(o_settingsbackground, 0, 360);
  b.Add(o_difficultyslider, kSx + 120, 300);
  // Difficulty previews: three Ebbinghaus figures and three colour patches; the middle one
  // of each set previews the faker. Code 7 (outer-circle mode) rides on the instance of code 6.
  b.Add({.object = o_ebbinghaus, .x = kSx + 62, .y = 160, .creationCode = LevelSelectCode(5)});
  b.Add({.object = o_ebbinghaus, .x = kSx + 244, .y = 160, .creationCode = LevelSelectCode(6),
         .preCreateCode = "twl_RoomCC_LevelSelect_7_PreCreate"});
  b.Add({.object = o_ebbinghaus, .x = kSx + 425, .y = 160, .creationCode = LevelSelectCode(8)});
  for (int k = 0; k < 3; ++k)
    b.Add({.object = o_colorparent, .x = kSx + 545.0f + 100.0f * float(k), .y = 190,
           .creationCode = LevelSelectCode(2 + k), .xscale = 0.5f, .yscale = 0.5f});
  b.Add(o_zoomslider, kSx + 670, 300);
  b.Add(o_brightnessslider, kSx + 120, 605);
  b.Add({.object = o_circle, .x = kSx + 105, .y = 450, .creationCode = LevelSelectCode(0)});
  b.Add({.object = o_circle, .x = kSx + 315, .y = 450, .creationCode = LevelSelectCode(1)});
  b.Add(o_hermannbrighttest, kSx + 435, 357);
  b.Add(o_brightnessguide, kSx + 715, 450);
  struct Toggle {
    int32_t object;
    float x, y;
  };
  const Toggle toggles[] = {{o_deletebutton, 686, 650},    {o_numbertoggle, 880, 650}, {o_cursortoggle, 1120, 650},
                            {o_unlockalltoggle, 1040, 650}, {o_darkmodetoggle, 960, 650}, {o_audiotoggle, 800, 650}};
  for (const Toggle& t : toggles) b.Add({.object = t.object, .x = kSx + t.x, .y = t.y, .layer = "Toggles"});
  b.Add(o_musicslider, kSx + 900, 390);
  b.Add(o_sfxslider, kSx + 900, 465);
  // Level grid screen.
  b.Add({.object = o_levelselect, .x = 1264, .y = 607, .creationCode = LevelSelectCode(9)});
  b.Add(o_normalmode, 70, 630);
  b.Add(o_endlessmode, 200, 630);
  b.Add(o_keymapredirect, 1100, 110);
  b.Add(o_fullscreentoggle, 1010, 200);
  b.Add(o_creditstoggle, 1100, 200);
  b.Add(o_close, 1190, 200);
  b.Add(o_settingstoggle, 1010, 110);
  // Credits screen: the list rises from below the room.
  b.Add(o_credits, 0, 820);
  for (float x : {-1280.0f, 0.0f, 1280.0f}) b.Strips(x);
  return b.Done();
}

RoomPlan Primer() {
  RoomBuilder b("Primer", kBlack);
  // The colour stages show their answer on this layer's tint; it starts dark, under the
  // white shapes of the first stages and the grey patches of the later ones. A plain fill
  // of the tint, which the runner clears rather than shades.
  b.Picture({.name = "Backgrounds_1", .colour = kPictureStart});
  // Pieces before their controllers: the tutorial's rounds take the pieces placed so far.
  b.Grid(o_shape, 9, 3, 290, 240, 30, 230);
  b.Grid(o_colortut, 9, 3, 390, 240, 130, 230);
  b.Add(o_shapescontroller, 0, 0);
  b.Add(o_tutorialcolorcontroller, 0, 0);
  // The input hints animate while the pieces stand still: on a layer of their own, drawn
  // last as before, the runner keeps one picture of everything under them and redraws
  // only the hints when their frame changes.
  b.Layer({.name = "Hints", .depth = kDepthHints});
  b.Add({.object = o_tutorialmousehint, .x = 140, .y = 200, .layer = "Hints"});
  b.Add({.object = o_tutorialkeyhint, .x = 140, .y = 360, .layer = "Hints"});
  b.Add({.object = o_tutorialbuttonhint, .x = 140, .y = 520, .layer = "Hints"});
  return b.Done();
}

RoomPlan Ebbinghaus() {
  RoomBuilder b("Ebbinghaus", kBlack);
  // Seven pieces start with the large surround: their pre-create codes, in instance order.
  const int large[] = {0, 2, 4, 6, 8, 11, 13};
  int code = 0;
  for (int k = 0; k < 15; ++k) {
    RoomInstancePlan i{.object = o_ebbinghaus, .x = 160.0f + 240.0f * float(k % 5), .y = 120.0f + 240.0f * float(k / 5)};
    if (code < 7 && large[code] == k)
      i.preCreateCode = "twl_RoomCC_Ebbinghaus_" + std::to_string(code++) + "_PreCreate";
    b.Add(std::move(i));
  }
  b.Add(o_ebbinghauscontroller, 0, 0);
  return b.Done();
}

std::vector<RoomPlan> BuildRooms() {
  std::vector<RoomPlan> rooms;
  rooms.reserve(kGameRoomCount);

  // 0: the controller first of all (every stage runs it first), then the intro.
  // The warning screen's sprite fills the room itself: no menu strips over it.
  rooms.push_back(RoomBuilder("Start", kBlack).Add(o_KORVATEL, 0, 0).Add(o_loading, 640, 200).Done());
  rooms.push_back(LevelSelect());
  // 2: the reset button before the menu (their Room End events run in that order).
  rooms.push_back(RoomBuilder("KeyMap", kBlack)
                      .Picture({.name = "Cubes", .sprite = Spr::CubesA, .htiled = true, .vtiled = true})
                      .Add(o_keymapreset, 50, 25)
                      .Add(o_keymapmenu, 50, 110)
                      .Add(o_backbutton, 40, 360)
                      .Add({.object = o_tutorialkeyhint, .x = 760, .y = 50, .xscale = 0.5f, .yscale = 0.5f})
                      .Add({.object = o_tutorialbuttonhint, .x = 880, .y = 50, .xscale = 0.5f, .yscale = 0.5f})
                      .Strips(0)
                      .Done());
  // 3: the end of the final shuffle; its back button is the only way out.
  rooms.push_back(RoomBuilder("ThankYou", kBlack).Add(o_thankyou, 640, 330).Add(o_backbutton, 40, 360).Strips(0).Done());
  rooms.push_back(Primer());
  // 5: black background, white lines.
  rooms.push_back(RoomBuilder("MullerLyer", kBlack).Grid(o_MLline, 9, 9, 160, 120, 160, 0).Add(o_mullerlyercontrol, 0, 0).Done());
  // 6: the controller lays its dots on "Depth_0".
  rooms.push_back(RoomBuilder("HermannGrid", kBlack)
                      .Picture({.name = "Bg", .sprite = Spr::HermannGrid, .htiled = true, .vtiled = true})
                      .Add(o_hermanncontroller, 0, 0)
                      .Done());
  // 7: the controller tilts only the lines created before it.
  rooms.push_back(RoomBuilder("Zollner", kBlack)
                      .Layer({.name = "ForegroundHard", .kind = RoomLayerKind::Background, .depth = -500, .sprite = Spr::ZollnerForeground,
                              .htiled = true, .vtiled = true, .alpha = 0.0f})
                      .Grid(o_zollnerarrow, 9, 9, 160, 120, 360, 0)
                      .Add(o_decozollnerarrow, 40, 360)
                      .Add(o_decozollnerarrow, 1240, 360)
                      .Add(o_zollnercontroller, 0, 0)
                      .Done());
  rooms.push_back(RoomBuilder("ColoredShadows", kBlack)
                      .Picture({.name = "Backgrounds_1", .colour = kPictureStart})
                      .Grid(o_colorparent, 15, 5, 200, 220, 140, 220)
                      .Add(o_colorcontroller, 0, 0)
                      .Done());
  rooms.push_back(Ebbinghaus());
  {
    RoomBuilder b("CheckerShadow", kBlack);
    b.Overlay({.name = "Background_Moving", .sprite = Spr::CheckerStripes, .htiled = true, .vtiled = true});
    b.Overlay({.name = "Background_Radial", .sprite = Spr::CheckerRadial});
    b.Overlay({.name = "Background_Finish", .sprite = Spr::CheckerFinish, .alpha = 0.0f});
    // In front of the squares: it hides them while a step is on.
    b.Layer({.name = "Foreground_Blocker", .kind = RoomLayerKind::Background, .depth = -500, .sprite = Spr::CheckerBlinds,
             .vtiled = true});
    b.Grid(o_checkergridsquare, 9, 3, 340, 300, 180, 180);
    b.Add(o_checkercontrol, 0, 0);
    RoomPlan r = b.Done();
    // The board picture is the "Background" layer itself, untinted.
    for (RoomLayerPlan& l : r.layers) {
      if (l.name != "Background") continue;
      l.sprite = Spr::CheckerBoard;
      l.colour = 0xFFFFFF;
    }
    rooms.push_back(std::move(r));
  }
  // 11: 75 px from the edges at least.
  rooms.push_back(RoomBuilder("TIllusion", kBlack).Grid(o_tline, 15, 5, 200, 220, 60, 225).Add(o_tcontroller, 0, 0).Done());
  rooms.push_back(
      RoomBuilder("IllusoryContour", kBlack).Grid(o_contourobject, 15, 5, 180, 230, 130, 230).Add(o_contourcontrol, 0, 0).Done());
  // 13: the controller creates the flashlight on "L_Flashlight"; the motion's width (11) is coded.
  // The eleven columns stay left of the difficulty overlay along the right edge.
  rooms.push_back(RoomBuilder("AnomalousMotion", kMidGrey)
                      .Layer({.name = "L_Flashlight", .depth = -1000})
                      .Grid(o_anomalouscircle, 22, 11, 70, 106, 305, 110)
                      .Add(o_anomalouscontrol, 0, 0)
                      .Done());
  // 14: the controller draws the corridor under the pieces, from the ring's centre.
  rooms.push_back(RoomBuilder("Ponzo", kBlack)
                      .Layer({.name = "Corridor", .depth = 100})
                      .Add({.object = o_ponzocontroller, .x = 640, .y = 360, .layer = "Corridor"})
                      .Grid(o_ponzotarget, 10, 5, 240, 200, 260, 200)
                      .Done());
  rooms.push_back(RoomBuilder("Shuffle", kBlack).Add(o_enableshuffle, 0, 0).Done());
  // 16: the controller's bars draw over the lines.
  rooms.push_back(RoomBuilder("Poggendorff", kBlack)
                      .Layer({.name = "Bars", .depth = -100})
                      .Grid(o_poggenline, 9, 1, 640, 0, 60, 75)
                      .Add({.object = o_poggencontrol, .layer = "Bars"})
                      .Done());
  // 17: five columns of 200-pixel shapes, clear of the progress column and the back
  // button along the right edge.
  rooms.push_back(
      RoomBuilder("Watercolor", kBlack).Grid(o_watercolor, 15, 5, 32, 232, 20, 235).Add(o_watercontroller, 0, 0).Done());
  // 18: the background grey is read by the level, never set.
  rooms.push_back(RoomBuilder("Cornsweet", kMidGrey)
                      .Add(o_movingring, 240, 200)
                      .Add(o_movingring, 1040, 520)
                      .Grid(o_cornsweet, 18, 6, 128, 192, 136, 224)
                      .Add(o_corncontroller, 0, 0)
                      .Done());
  rooms.push_back(RoomBuilder("FlashLag", kBlack).Grid(o_flashlag, 9, 3, 340, 300, 130, 230).Add(o_flashcontrol, 0, 0).Done());
  // 20: four rows of two. The proof stacks every piece in one column 75 px apart from y 70,
  // each band reaching 80 px below its row: a ninth piece would hang past the bottom edge.
  rooms.push_back(
      RoomBuilder("Jastrow", kBlack).Grid(o_jastrovobject, 8, 2, 150, 600, 100, 150).Add(o_jastrovcontroller, 0, 0).Done());
  rooms.push_back(RoomBuilder("Ehrenstein", kBlack)
                      .Overlay({.name = "Orbison", .sprite = Spr::OrbisonTile, .htiled = true, .vtiled = true})
                      .Grid(o_ehrenstein, 8, 4, 190, 300, 200, 320)
                      .Add(o_ehrencontroller, 0, 0)
                      .Done());
  // 22: the controller's Create retints the decorations made before it.
  rooms.push_back(RoomBuilder("CafeWall", kBlack)
                      .Add(o_decocafewall, 640, 36)
                      .Grid(o_cafewall, 9, 1, 640, 0, 108, 72)
                      .Add(o_cafewallcontroller, 0, 0)
                      .Done());
  rooms.push_back(RoomBuilder("Munker", kWhite)
                      .Overlay({.name = "Lines", .sprite = Spr::MunkerStripes, .vtiled = true})
                      .Grid(o_munkerline, 9, 9, 60, 130, 0, 0)
                      .Add(o_munkercontroller, 0, 0)
                      .Done());
  rooms.push_back(RoomBuilder("UltimateShuffle", kBlack).Add(o_enableshuffle, 0, 0).Done());
  return rooms;
}

}  // namespace

const std::vector<RoomPlan>& GameRooms() {
  static const std::vector<RoomPlan> rooms = BuildRooms();
  return rooms;
}
