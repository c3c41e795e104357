// The sprite rows: queries, the properties that move collision boxes, sprites made from
// image files that draw, copies, and frames saved as PNG files in the save area.
#include <algorithm>
#include <cstring>

#include "gfx/image.h"
#include "support/resource_fixture.h"
#include "scene/current_room.h"

namespace {

using restest::Num;
using restest::Str;

// Calls the sprite builtins by name on a small game built in each test, then checks the returned
// values, the CSprite left behind, the console or error text, the screen, or a PNG written.
// Sprites given to AddSprite go into the data file, so they must be added before LoadGame and take
// the first indices; image files go into the save area, where sprite_add looks for them. Pixels
// are 32-bit words with alpha in the top byte and red in the lowest. Checks that read the screen
// are skipped without an OpenGL device.
constexpr uint32_t kFrames[4] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFF00FFFFu};

// The fixture keeps the pixels of the last strip written, so a test can compare what a builtin
// saved with what went in.
class ResourceSprites : public restest::ResourceTest {
protected:
  // A PNG strip of four 4 x 3 frames in the four colours, in the save area.
  void WriteStrip(const std::string& name) {
    std::vector<uint32_t> px(16 * 3);
    // Columns 0-3 belong to frame 0, 4-7 to frame 1 and so on, which is what x / 4 picks.
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 16; ++x) px[size_t(y) * 16 + x] = kFrames[x / 4];
    // Index 5 is row 0, column 5, so the pixel is (1, 0) of frame 1. It shows whether alpha
    // survives a save.
    px[5] = 0x80123456u;  // one half-transparent pixel in frame 1
    std::vector<uint8_t> png;
    // A failed assertion here leaves only this helper: the test goes on, without a file and with
    // strip still empty.
    ASSERT_TRUE(PNG_Encode(px.data(), 16, 3, png));
    testsupport::WriteFile(save.file(name), std::string(png.begin(), png.end()));
    strip = px;
  }
  // The pixels of a PNG in the save area (empty when it is not there or does not decode).
  std::vector<uint32_t> ReadPng(const std::string& name, int* w, int* h) {
    const std::string bytes = testsupport::ReadFile(save.file(name));
    // The decoder hands over a buffer that must go back through Image_Free, so the pixels are
    // copied out first.
    uint8_t* px = bytes.empty() ? nullptr : PNG_DecodeOwned(bytes.data(), bytes.size(), w, h);
    if (!px) return {};
    std::vector<uint32_t> out(size_t(*w) * size_t(*h));
    std::memcpy(out.data(), px, out.size() * 4);
    Image_Free(px);
    return out;
  }
  std::vector<uint32_t> strip;
};

TEST_F(ResourceSprites, QueriesAnswerForTheSpriteAndForAMissingOne) {
  AddSprite("spr_box", 6, 4, {SolidFrame(6, 4, kFrames[0]), SolidFrame(6, 4, kFrames[1])}, 2, 1);
  LoadGame();
  // Box edges are inclusive: a sprite 6 wide and 4 high has its right edge at 5 and its bottom at
  // 3.
  struct Case {
    const char* builtin;
    double present, missing;
  } cases[] = {
      {"sprite_exists", 1, 0},          {"sprite_get_number", 2, -1},    {"sprite_get_width", 6, -1},
      {"sprite_get_height", 4, -1},     {"sprite_get_xoffset", 2, -1},   {"sprite_get_yoffset", 1, -1},
      {"sprite_get_bbox_right", 5, -1}, {"sprite_get_bbox_bottom", 3, -1}, {"sprite_get_precise", 1, -1},
      {"sprite_get_speed", 30, -1},     {"sprite_get_speed_type", 0, -1}, {"sprite_get_tpe", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.builtin);
    // Each query gets the same two arguments, so one loop serves them all. A missing sprite is
    // tried both past the last index and below zero.
    EXPECT_EQ(CallReal(c.builtin, {Num(0), Num(0)}), c.present);
    EXPECT_EQ(CallReal(c.builtin, {Num(7), Num(0)}), c.missing);
    EXPECT_EQ(CallReal(c.builtin, {Num(-1), Num(0)}), c.missing);
  }
  EXPECT_EQ(CallText("sprite_get_name", {Num(0)}), "spr_box");
  EXPECT_EQ(CallText("sprite_name", {Num(9)}), "<undefined>");
  restest::ConsoleCapture console;
  // Apart from answering -1, the speed query names the missing index on the console.
  EXPECT_EQ(CallReal("sprite_get_speed", {Num(9)}), -1);
  EXPECT_NE(console.Text().find("Sprite id 9 not found\n"), std::string::npos);
}

TEST_F(ResourceSprites, AnAddedStripOfFourFramesDrawsEachFrame) {
  if (!Real()) GTEST_SKIP() << "drawing needs the OpenGL device";
  WriteStrip("strip.png");
  LoadGame();
  const double index = CallReal("sprite_add", {Str("strip.png"), Num(4), Num(0), Num(0), Num(0), Num(0)});
  ASSERT_GE(index, 0);
  EXPECT_EQ(CallReal("sprite_get_number", {Num(index)}), 4);
  EXPECT_EQ(CallReal("sprite_get_width", {Num(index)}), 4);
  EXPECT_EQ(CallReal("sprite_get_height", {Num(index)}), 3);
  EXPECT_EQ(CallText("sprite_get_name", {Num(index)}), "__newsprite" + std::to_string(int(index)));
  CSprite* s = Sprite_Get(int32_t(index));
  // The frames land at x = 0, 10, 20 and 30, far enough apart that a wrong frame cannot cover its
  // neighbour.
  for (int f = 0; f < 4; ++f) s->SpriteDraw(float(f), 10.0f * f, 10, 1, 1, 0, 0xFFFFFF, 1);
  // Draws are batched, so they must be flushed before the screen is read.
  GR_Batch_Flush();
  for (int f = 0; f < 4; ++f) {
    SCOPED_TRACE(f);
    // This is the last column and row of the frame: 4 wide from 10 * f, and 3 high from 10 to 12.
    // It also stays clear of the half-transparent pixel in frame 1.
    EXPECT_EQ(Screen(10 * f + 3, 12), kFrames[f]);
  }
  // A file that is in neither place adds nothing.
  EXPECT_EQ(CallReal("sprite_add", {Str("missing.png"), Num(1), Num(0), Num(0), Num(0), Num(0)}), -1);
  // The count is still one past the added sprite, so the failed add left no slot behind.
  EXPECT_EQ(Sprite_Count(), int32_t(index) + 1);
}

TEST_F(ResourceSprites, SavedFramesReadBackEqual) {
  WriteStrip("strip.png");
  LoadGame();
  // The older form: precise, transparent, smooth, preload, origin; alpha is kept.
  const double index =
      CallReal("sprite_add", {Str("strip.png"), Num(4), Num(0), Num(0), Num(0), Num(1), Num(0), Num(0)});
  ASSERT_GE(index, 0);
  // Frame 1 is the one with the half-transparent pixel. Nothing in the test makes the shots
  // folder, so the save has to cope with a path whose folder is new.
  Call("sprite_save", {Num(index), Num(1), Str("shots/frame1.png")});
  int w = 0, h = 0;
  std::vector<uint32_t> frame = ReadPng("shots/frame1.png", &w, &h);
  ASSERT_EQ(w, 4);
  ASSERT_EQ(h, 3);
  // Frame 1 starts at column 4 of the strip: its pixel (1, 0) is compared with strip[0 * 16 + 4 +
  // 1], the half-transparent one.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(frame[size_t(y) * 4 + x], strip[size_t(y) * 16 + 4 + x]) << x << "," << y;

  Call("sprite_save_strip", {Num(index), Str("whole.png")});
  // The four frames are saved side by side in order, which gives back the 16 x 3 source pixel for
  // pixel.
  EXPECT_EQ(ReadPng("whole.png", &w, &h), strip);

  // A frame past the last one: the console says so and nothing is written.
  restest::ConsoleCapture console;
  // Frames run from 0 to 3. Saving does not wrap the index as SpriteDraw does, so 4 is refused
  // instead of becoming frame 0.
  Call("sprite_save", {Num(index), Num(4), Str("none.png")});
  EXPECT_NE(console.Text().find("sprite_save() failed - no bitmap data available\n"), std::string::npos);
  EXPECT_TRUE(testsupport::ReadFile(save.file("none.png")).empty());
}

// Frames from the data file live on texture pages and not in the sprite, so there is no bitmap to
// write out and the save is refused.
TEST_F(ResourceSprites, AGameDataSpriteHasNoFramesOfItsOwnToSave) {
  AddSprite("spr_box", 4, 4, {SolidFrame(4, 4, kFrames[0])});
  LoadGame();
  restest::ConsoleCapture console;
  Call("sprite_save_strip", {Num(0), Str("box.png")});
  EXPECT_NE(console.Text().find("sprite_save_strip() failed - Missing bitmap data\n"), std::string::npos);
  EXPECT_TRUE(testsupport::ReadFile(save.file("box.png")).empty());
}

TEST_F(ResourceSprites, ChangesThatMoveTheBoxRefreshTheInstancesThatCollideThroughTheSprite) {
  AddSprite("spr_a", 4, 4, {SolidFrame(4, 4, kFrames[0])});
  AddSprite("spr_b", 4, 4, {SolidFrame(4, 4, kFrames[1])});
  LoadGame();
  CRoom room;
  // The instances are put on this room's lists by hand, and the builtins reach them through the
  // current room.
  Room_SetCurrent(&room, 0);
  CInstance* shows = new CInstance(0, 0, 100001, -1, false);
  CInstance* masks = new CInstance(0, 0, 100002, -1, false);
  CInstance* other = new CInstance(0, 0, 100003, -1, false);
  CInstance* asleep = new CInstance(0, 0, 100004, -1, false);
  shows->spriteIndex = 0;
  asleep->spriteIndex = 0;
  room.deactivated->Append(asleep);
  masks->spriteIndex = 1;
  // The mask sprite takes the place of the shown one for collisions, so this instance depends on
  // sprite 0 although it shows sprite 1.
  masks->maskIndex = 0;
  other->spriteIndex = 1;
  for (CInstance* i : {shows, masks, other}) room.active->Append(i);
  const char* rows[] = {"sprite_set_offset", "sprite_set_bbox_mode", "sprite_set_bbox", "sprite_set_precise"};
  for (const char* row : rows) {
    SCOPED_TRACE(row);
    // A stale box no recompute would give: active instances take the new box at once,
    // deactivated ones are marked for later.
    constexpr int32_t kStale = 12345;
    // Every row starts from a clean flag and a stale box; otherwise the result of the row before
    // could satisfy the checks.
    for (CInstance* i : {shows, masks, other, asleep}) i->instanceFlags &= ~INSTANCE_BBOX_DIRTY, i->bbox[0] = kStale;
    // One argument list serves all four builtins: sprite_set_offset takes the 2 as the x origin,
    // and sprite_set_bbox_mode takes it as the mode.
    Call(row, {Num(0), Num(2), Num(1), Num(3), Num(3)});
    EXPECT_NE(shows->bbox[0], kStale);
    EXPECT_NE(masks->bbox[0], kStale);
    EXPECT_TRUE(asleep->instanceFlags & INSTANCE_BBOX_DIRTY);
    // This instance neither shows sprite 0 nor uses it as a mask, so its stale box must stay.
    EXPECT_EQ(other->bbox[0], kStale);
    EXPECT_FALSE(other->instanceFlags & INSTANCE_BBOX_DIRTY);
  }
  EXPECT_EQ(Sprite_Get(0)->xOrigin, 2);
  EXPECT_EQ(Sprite_Get(0)->bboxMode, 2);
  // Instances leave the lists before they are deleted, and the room stops being current before it
  // goes out of scope, so no list or global is left pointing at a dead object.
  for (CInstance* i : {shows, masks, other}) room.active->Remove(i), delete i;
  room.deactivated->Remove(asleep);
  delete asleep;
  Room_SetCurrent(nullptr, -1);
}

TEST_F(ResourceSprites, CopiesAndDeletionsReportMissingAndUnsuitableSprites) {
  WriteStrip("strip.png");
  AddSprite("spr_data", 4, 4, {SolidFrame(4, 4, kFrames[0])});
  LoadGame();
  const double added = CallReal("sprite_add", {Str("strip.png"), Num(4), Num(0), Num(0), Num(0), Num(0)});
  // The data file's sprite holds index 0, so the added one must be 1.
  ASSERT_EQ(added, 1);

  // Assigning into an empty slot changes nothing.
  EXPECT_EQ(CallReal("sprite_delete", {Num(added)}), 1);
  EXPECT_EQ(CallReal("sprite_delete", {Num(added)}), -1);
  // The destination comes first: the source, sprite 0, exists, and the empty destination alone
  // causes the refusal.
  Call("sprite_assign", {Num(added), Num(0)});
  EXPECT_EQ(errors.Last(), "Cannot assign to or from non-existing sprite");
  EXPECT_FALSE(Sprite_Exists(int32_t(added)));

  // A game-data sprite's frames are not its own to merge into.
  const double copy = CallReal("sprite_duplicate", {Num(0)});
  // The kind is switched by hand on the copy, which is enough to reach the vector refusals without
  // a vector file.
  Sprite_Get(int32_t(copy))->kind = SPRITE_VECTOR;
  // Earlier errors are dropped so that the next message must come from the duplicate call.
  errors.Clear();
  RValue untouched = Call("sprite_duplicate", {Num(copy)});
  EXPECT_EQ(untouched.Kind(), VALUE_UNDEFINED);
  EXPECT_EQ(errors.Last(), "sprite_duplicate: not supported for vector sprites");
  Call("sprite_merge", {Num(0), Num(copy)});
  EXPECT_EQ(errors.Last(), "sprite_merge: not supported for vector sprites - source sprite is a vector sprite");
  // Eight arguments are a valid form of sprite_add, but sprite_replace also has the sprite index
  // in front and accepts no call of that length.
  EXPECT_EQ(CallReal("sprite_replace", {Num(0), Str("strip.png"), Num(4), Num(0), Num(0), Num(0), Num(0), Num(0)}),
            -1);  // 8 arguments: no form
  EXPECT_EQ(CallReal("sprite_add_sprite", {Str("x.vxs")}), -1);
}

TEST_F(ResourceSprites, AnAutomaticBoxTrimsEachFramesPageEntryAndTheFrameDrawsTheSame) {
  // Two 8 x 6 frames: a 3 x 2 block of four colours inside a transparent border, and one
  // with no visible pixel.
  std::vector<uint32_t> px(16 * 6, 0x00FFFFFFu);
  const uint32_t block[2][3] = {{0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u}, {0xFF00FFFFu, 0x80FF00FFu, 0xFFFFFFFFu}};
  // The block covers columns 2-4 and rows 1-2 of frame 0; frame 1, columns 8-15, stays fully
  // transparent.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) px[size_t(1 + y) * 16 + 2 + x] = block[y][x];
  std::vector<uint8_t> png;
  ASSERT_TRUE(PNG_Encode(px.data(), 16, 6, png));
  testsupport::WriteFile(save.file("border.png"), std::string(png.begin(), png.end()));
  LoadGame();
  const double index =
      CallReal("sprite_add", {Str("border.png"), Num(2), Num(0), Num(1), Num(0), Num(1), Num(4), Num(3)});
  ASSERT_GE(index, 0);
  CSprite* s = Sprite_Get(int32_t(index));
  ASSERT_TRUE(s->ownsPageEntries);
  ASSERT_EQ(s->pageEntries.size(), 2u);

  // Scaled, rotated and half-transparent: every part of the entry takes part.
  auto draw = [&] {
    // Both shots start from the same opaque black, so any difference comes from the sprite.
    GR_Clear(0xFF000000u, 1.0f, 0, 7);
    // The origin (4, 3) is the frame's centre, so scaled to 24 x 12 and turned, it covers about x
    // 34-46 and y 28-52, inside the area read below.
    s->SpriteDraw(0, 40, 40, 3, 2, 90, 0xFFFFFF, 1);
    s->SpriteDraw(1, 70, 40, 1, 1, 0, 0xFFFFFF, 1);
    GR_Batch_Flush();
    std::vector<uint32_t> shot;
    if (!Real()) return shot;
    for (int y = 20; y < 60; ++y)
      for (int x = 20; x < 80; ++x) shot.push_back(Screen(x, y));
    return shot;
  };
  const std::vector<uint32_t> before = draw();
  // This is a copy, because the trim may change the entry that the pointer leads to.
  const TexturePageEntry full = *s->pageEntries[0];
  EXPECT_EQ(full.cropWidth, 8);

  Call("sprite_collision_mask", {Num(index), Num(1), Num(0), Num(0), Num(0), Num(0), Num(0), Num(0), Num(0)});
  const TexturePageEntry* e = s->pageEntries[0];
  // The block starts at (2, 1) in a frame whose corner is (0, 0) on its page, so position and
  // offset agree and the size shrinks to 3 x 2.
  EXPECT_EQ(std::vector<int>({e->x, e->y, e->w, e->h, e->xOffset, e->yOffset, e->cropWidth, e->cropHeight}),
            std::vector<int>({2, 1, 3, 2, 2, 1, 3, 2}));
  // The frame size stays 8 x 6: only the stored part shrinks, and the offset puts it back in place
  // when drawn.
  EXPECT_EQ(std::vector<int>({e->frameWidth, e->frameHeight, e->page}),
            std::vector<int>({full.frameWidth, full.frameHeight, full.page}));
  const TexturePageEntry* empty = s->pageEntries[1];
  // A frame with nothing visible keeps a 1 x 1 crop instead of an empty one.
  EXPECT_EQ(std::vector<int>({empty->xOffset, empty->yOffset, empty->cropWidth, empty->cropHeight}),
            std::vector<int>({0, 0, 1, 1}));
  // Trimming again starts from the frame's corner on its page: nothing moves.
  Call("sprite_collision_mask", {Num(index), Num(1), Num(0), Num(0), Num(0), Num(0), Num(0), Num(0), Num(0)});
  // Starting from the trimmed corner instead would add the offset twice and give (4, 2).
  EXPECT_EQ(std::vector<int>({e->x, e->y, e->w, e->h}), std::vector<int>({2, 1, 3, 2}));

  const std::vector<uint32_t> after = draw();
  // The skip comes this late so that the entry checks above also run without a device.
  if (!Real()) GTEST_SKIP() << "comparing the drawings needs the OpenGL device";
  ASSERT_EQ(before.size(), after.size());
  EXPECT_TRUE(before == after);
  // Two blank shots would be equal as well, so at least one pixel must differ from the background.
  EXPECT_NE(std::count(before.begin(), before.end(), 0xFF000000u), long(before.size()));  // it drew something
}

// The mode argument shapes this box only: the sprite keeps its own bounding-box mode.
TEST_F(ResourceSprites, CollisionMaskBoxesFollowTheModeAndKeepTheSpritesOwn) {
  WriteStrip("strip.png");
  AddSprite("spr_data", 4, 4, {SolidFrame(4, 4, kFrames[0])});
  LoadGame();
  // Loaded as a single frame, the strip is 16 x 3, so its full box is 0-15 by 0-2.
  const double s = CallReal("sprite_add", {Str("strip.png"), Num(1), Num(0), Num(0), Num(0), Num(0)});
  struct Case {
    double mode, left, top, right, bottom, tolerance;
    // The manual row asks for -4 to 99 across and is clamped to 0-15. A pixel counts only when its
    // alpha is above the tolerance, so at 255 even opaque pixels fail and the box falls to all
    // zeros.
    int l, t, r, b;
  } cases[] = {
      {1, 0, 0, 0, 0, 0, 0, 0, 15, 2},
      {2, -4, 1, 99, 2, 0, 0, 1, 15, 2},
      {0, 0, 0, 0, 0, 0, 0, 0, 15, 2},
      // Above every alpha: no pixel qualifies.
      {0, 0, 0, 0, 0, 255, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    Call("sprite_collision_mask",
         {Num(s), Num(0), Num(c.mode), Num(c.left), Num(c.top), Num(c.right), Num(c.bottom), Num(0), Num(c.tolerance)});
    const CSprite* sp = Sprite_Get(int32_t(s));
    EXPECT_EQ(sp->bboxLeft, c.l);
    EXPECT_EQ(sp->bboxTop, c.t);
    EXPECT_EQ(sp->bboxRight, c.r);
    EXPECT_EQ(sp->bboxBottom, c.b);
    EXPECT_TRUE(sp->precise);
    EXPECT_EQ(CallReal("sprite_get_bbox_mode", {Num(s)}), 0) << "mode argument " << c.mode;
  }
  // A sprite of the data file only becomes precise.
  CSprite* data = Sprite_Get(0);
  // Precise is cleared first so that the call is seen to set it.
  data->precise = false;
  const int right = data->bboxRight;
  // A manual box of (1, 1, 1, 1) would pull the right edge in to 1 if it were applied.
  Call("sprite_collision_mask", {Num(0), Num(0), Num(2), Num(1), Num(1), Num(1), Num(1), Num(0), Num(0)});
  EXPECT_TRUE(data->precise);
  EXPECT_EQ(data->bboxRight, right);
}

}  // namespace
