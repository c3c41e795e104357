// The sprite table's operations: adding from files and URLs, strips, replacing,
// duplicating, assigning, merging, deleting, and bounding boxes.
#include <cstring>

#include "core/rvalue.h"
#include "data/ds.h"
#include "data/ds_types.h"
#include "files/loadsave.h"
#include "gfx/image.h"
#include "files/async_queue.h"
#include "sprite_fixture.h"
#include "visual/visual_services.h"
#include "support/http_requests.h"
#include "support/test_support.h"

namespace {
using testsupport::TempDir;
using testsupport::WriteFile;

// Answers a pointer into the map's own entry, so it must be read before the map is changed or
// freed. A missing map and a missing key both give null. The temporary string key is needed only
// for the lookup and is freed before the answer is used.
const RValue* MapValue(int32_t map, const char* key) {
  CDS_Map* m = DsMap_Get(map);
  if (!m) return nullptr;
  RValue k;
  RValue_MakeString(&k, key);
  CDS_MapEntry* e = m->Find(&k);
  RValue_Free(&k);
  return e ? &e->value : nullptr;
}
// A missing key or a value that is not a number gives -9999.0, which cannot be mistaken for the 0
// and -1 that the tests expect as real answers.
double DsMap_FindReal(int32_t map, const char* key) {
  const RValue* v = MapValue(map, key);
  return v && v->Kind() == VALUE_NUMBER ? v->real : -9999.0;
}
std::string DsMap_FindText(int32_t map, const char* key) {
  const RValue* v = MapValue(map, key);
  const char* t = v ? RValue_GetCString(v) : nullptr;
  return t ? t : "<none>";
}

// Runtime errors recorded instead of shown.
struct ErrorCaptureLite {
  // The reset comes first so that Last() does not answer with an error left by an earlier test.
  ErrorCaptureLite() {
    Error_ResetState();
    g_Error.headless = true;
  }
  ~ErrorCaptureLite() { Error_ResetState(); }
  std::string Last() const { return Error_LastText() ? Error_LastText() : ""; }
};

// Gives each test a temporary save area and a recording hook in place of the real URL-load post.
// The services are global, so the hook found at SetUp is kept and put back in TearDown.
class SpriteTable : public SpriteTest {
protected:
  void SetUp() override {
    SpriteTest::SetUp();
    LoadSave_Reset();
    // Relative names such as "strip.png" then resolve to the files that WritePng and WriteFile put
    // in the temporary directory.
    LoadSave_SetSaveDirectory(dir.path() + "/");
    savedPost_ = Visual_GetServices().postUrlLoad;
    // The hook is a plain function pointer, so this lambda can capture nothing and has to record
    // into the static `posted`.
    SetPost([](int subtype, int32_t map) { posted.push_back({subtype, map}); });
    posted.clear();
  }
  void TearDown() override {
    SetPost(savedPost_);
    LoadSave_Reset();
    SpriteTest::TearDown();
  }
  // A PNG of `w` x `h` in the save area: column x has red x * 8, every pixel opaque
  // except column 0 of row 0.
  void WritePng(const std::string& name, int w, int h) {
    std::vector<uint8_t> rgba(size_t(w) * h * 4, 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
        // The product wraps at a byte: column 33 gives 264, stored as 8.
        p[0] = uint8_t(x * 8);
        p[3] = (x == 0 && y == 0) ? 0 : 255;
      }
    std::vector<uint8_t> png;
    // A failed ASSERT here leaves only WritePng; the calling test carries on and then fails on the
    // missing file.
    ASSERT_TRUE(PNG_Encode(rgba.data(), w, h, png));
    WriteFile(dir.file(name), std::string(png.begin(), png.end()));
  }

  // Copies the whole service table and changes one field, so the other hooks stay as they were.
  static void SetPost(void (*post)(int, int32_t)) {
    VisualServices s = Visual_GetServices();
    s.postUrlLoad = post;
    Visual_SetServices(s);
  }

  TempDir dir;
  void (*savedPost_)(int, int32_t) = nullptr;
  // Static because of the captureless hook, so it outlives each test and SetUp has to clear it.
  static inline std::vector<std::pair<int, int32_t>> posted;
};

TEST_F(SpriteTable, AddCutsTheImageIntoAStripOfFrames) {
  WritePng("strip.png", 100, 10);
  // Three frames from 100 columns are 100 / 3 = 33 wide each; 99 columns are used and the last one
  // is lost.
  const int32_t i = Sprite_Add("strip.png", 3, false, true, false, true, 4, 5);
  ASSERT_EQ(i, 0);
  const CSprite* s = Sprite_Get(i);
  EXPECT_EQ(s->frameCount, 3);
  EXPECT_EQ(s->width, 33);  // pixels right of 3 x 33 are dropped
  EXPECT_EQ(s->height, 10);
  EXPECT_EQ(s->xOrigin, 4);
  EXPECT_EQ(s->yOrigin, 5);
  EXPECT_STREQ(Sprite_Name(i), "__newsprite0");
  EXPECT_EQ(Sprite_Find("__newsprite0"), 0);
  ASSERT_EQ(s->bitmaps.size(), 3u);
  // Frame 1 starts at column 33 of the image.
  EXPECT_EQ(s->bitmaps[1].GetPixel(0, 0) & 0xFF, (33u * 8) & 0xFF);
  EXPECT_TRUE(s->ownsPageEntries);
  ASSERT_EQ(s->pageEntries.size(), 3u);
  EXPECT_EQ(s->pageEntries[2]->cropWidth, 33);
  EXPECT_EQ(s->textures.size(), 3u);
  // Automatic box over the opaque pixels of all frames.
  EXPECT_EQ(s->bboxLeft, 0);
  // Box edges are inclusive, so a 33-wide frame ends at 32. The one clear pixel does not move the
  // left edge, because the rows below it are opaque in column 0.
  EXPECT_EQ(s->bboxRight, 32);

  const int32_t one = Sprite_Add("strip.png", 0, false, true, false, true, 0, 0);
  EXPECT_EQ(Sprite_Get(one)->frameCount, 1);  // a count of 0 makes one frame
  EXPECT_EQ(Sprite_Get(one)->width, 100);
  // A frame count past the image's width keeps one column a frame.
  const int32_t many = Sprite_Add("strip.png", 1000000000, false, true, false, true, 0, 0);
  // The billion frames asked for are cut to the 100 columns there are, each one pixel wide.
  EXPECT_EQ(Sprite_Get(many)->frameCount, 100);
  EXPECT_EQ(Sprite_Get(many)->width, 1);
}

TEST_F(SpriteTable, AMissingFileTakesTheNewSlotBack) {
  EXPECT_EQ(Sprite_Add("absent.png", 1, false, true, false, true, 0, 0), -1);
  EXPECT_EQ(Sprite_Count(), 0);
  // This file can be read but not decoded, a later failure than the absent file, and it must give
  // the slot back just the same.
  WriteFile(dir.file("junk.png"), "not an image at all");
  EXPECT_EQ(Sprite_Add("junk.png", 1, false, true, false, true, 0, 0), -1);
  EXPECT_EQ(Sprite_Count(), 0);
  EXPECT_EQ(Sprite_AddAlpha("absent.png", 1, false, true, 0, 0), -1);
  EXPECT_EQ(Sprite_Find("__newsprite0"), -1);
}

TEST_F(SpriteTable, AUrlAnswersTheSlotAtOnceAndCompletesAsAFailedLoad) {
  // Nothing listens on port 1: the request fails at once.
  const int32_t i = Sprite_Add("http://127.0.0.1:1/a.png", 1, false, true, false, true, 0, 0);
  ASSERT_EQ(i, 0);
  EXPECT_TRUE(Sprite_Exists(i));
  EXPECT_EQ(Sprite_Get(i)->frameCount, 0);
  // The hook must not have run inside Sprite_Add: the game needs the slot number before it can
  // match the result to it.
  EXPECT_TRUE(posted.empty());
  testsupport::FinishHttpRequests();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].first, 60);
  CDS_Map* map = DsMap_Get(posted[0].second);
  ASSERT_NE(map, nullptr);
  const int32_t m = posted[0].second;
  EXPECT_EQ(DsMap_FindReal(m, "id"), 0.0);
  // The map tells failure from success: -1 here, 0 for the decoded image in the completion test
  // below.
  EXPECT_EQ(DsMap_FindReal(m, "status"), -1.0);
  EXPECT_EQ(DsMap_FindText(m, "filename"), "http://127.0.0.1:1/a.png");
}

// Without a hook of the test's own the completed load reaches the async queue, where the
// frame's async stage delivers it to the game.
TEST_F(SpriteTable, AUrlLoadReachesTheAsyncQueue) {
  // Puts the hook found at SetUp back early; TearDown setting it a second time changes nothing.
  SetPost(savedPost_);
  const int32_t before = Async_PendingCount();
  ASSERT_EQ(Sprite_Add("http://127.0.0.1:1/b.png", 1, false, true, false, true, 0, 0), 0);
  EXPECT_EQ(before + 1, Async_PendingCount());
  LoadSave_HttpShutdown();
  Async_FreeAll();
}

// Calls the completion directly with made-up replies, so no request is sent. All three replies
// answer 60, so the outcome shows only in the map and the frame count.
TEST_F(SpriteTable, UrlCompletionDecodesOnlyA200WithAKnownSignature) {
  const int32_t i = Sprite_AddEmpty();
  SpriteUrlLoad load;
  load.slot = i;
  load.frames = 2;
  load.flags = 2 | 8;
  load.url = "http://x/y.png";
  std::vector<uint8_t> rgba(8 * 4 * 4, 255), png;
  ASSERT_TRUE(PNG_Encode(rgba.data(), 8, 4, png));

  int32_t map = -1;
  EXPECT_EQ(Sprite_OnUrlLoaded(load, 404, png.data(), png.size(), &map), 60);
  EXPECT_EQ(Sprite_Get(i)->frameCount, 0);
  // A status of 200 is not enough: bytes without a known image signature leave the sprite without
  // frames.
  EXPECT_EQ(Sprite_OnUrlLoaded(load, 200, reinterpret_cast<const uint8_t*>("GARBAGE!"), 8, &map), 60);
  EXPECT_EQ(Sprite_Get(i)->frameCount, 0);
  EXPECT_EQ(Sprite_OnUrlLoaded(load, 200, png.data(), png.size(), &map), 60);
  EXPECT_EQ(DsMap_FindReal(map, "status"), 0.0);
  EXPECT_EQ(DsMap_FindReal(map, "http_status"), 200.0);
  EXPECT_EQ(Sprite_Get(i)->frameCount, 2);
  // The 8-wide image is cut into the two frames asked for in `load`, 8 / 2 = 4.
  EXPECT_EQ(Sprite_Get(i)->width, 4);
  EXPECT_STREQ(Sprite_Get(i)->name, "__newsprite0");
}

TEST_F(SpriteTable, DeleteLeavesAnEmptySlotAndNewSpritesAppend) {
  const int32_t a = Sprite_AddEmpty(), b = Sprite_AddEmpty();
  EXPECT_TRUE(Sprite_Delete(a));
  EXPECT_FALSE(Sprite_Delete(a));
  EXPECT_FALSE(Sprite_Exists(a));
  EXPECT_EQ(Sprite_Find("__newsprite0"), -1);
  // Slot 0 is free but not reused, so indices held by the game never come to mean another sprite.
  // The count of 3 includes the empty slot; the used count of 2 does not.
  EXPECT_EQ(Sprite_AddEmpty(), 2);
  EXPECT_EQ(Sprite_Count(), 3);
  EXPECT_EQ(Sprite_CountUsed(), 2);
  EXPECT_TRUE(Sprite_Exists(b));
}

TEST_F(SpriteTable, DuplicateOfAGameDataSpriteGetsFramesOfItsOwn) {
  if (!Real()) GTEST_SKIP() << "read-back needs the OpenGL device";
  auto frame = SolidFrame(6, 4, 0xFF00FF00u);
  frame[0] = 0;
  AddSprite("spr_data", 6, 4, {frame}, 1, 1, true);
  ASSERT_EQ("", LoadSprites());
  // Set away from the 30 expected below, so that a copied speed would show.
  Sprite_Get(0)->playbackSpeed = 5.0f;
  const int32_t d = Sprite_Duplicate(0);
  ASSERT_EQ(d, 1);
  const CSprite* c = Sprite_Get(d);
  EXPECT_TRUE(c->ownsPageEntries);
  ASSERT_EQ(c->bitmaps.size(), 1u);
  EXPECT_EQ(c->bitmaps[0].GetWidth(), 6);
  EXPECT_EQ(c->bitmaps[0].GetPixel(0, 0) >> 24, 0u);      // the trimmed pixel is back, clear
  EXPECT_EQ(c->bitmaps[0].GetPixel(5, 3), 0xFF00FF00u);
  EXPECT_GE(c->textures[0], 0);
  EXPECT_FLOAT_EQ(c->playbackSpeed, 30.0f);               // the speed is not copied
  EXPECT_EQ(c->xOrigin, 1);
  EXPECT_EQ(Sprite_Duplicate(7), -1);
}

TEST_F(SpriteTable, AssignCopiesBitmapSpritesOnly) {
  WritePng("a.png", 4, 4);
  const int32_t src = Sprite_Add("a.png", 1, false, true, false, true, 2, 2);
  const int32_t dst = Sprite_AddEmpty();
  ASSERT_TRUE(Sprite_Assign(dst, src));
  EXPECT_EQ(Sprite_Get(dst)->frameCount, 1);
  EXPECT_EQ(Sprite_Get(dst)->xOrigin, 2);
  EXPECT_STREQ(Sprite_Get(dst)->name, "__newsprite1");  // keeps its own name and index
  EXPECT_EQ(Sprite_Get(dst)->index, dst);
  // Only the kind changes; the source still holds its bitmap, so it is the kind that stops the
  // copy. Assign still answers true.
  Sprite_Get(src)->kind = SPRITE_VECTOR;
  const int32_t other = Sprite_AddEmpty();
  ASSERT_TRUE(Sprite_Assign(other, src));
  EXPECT_EQ(Sprite_Get(other)->frameCount, 0);  // a vector source leaves it as it was
  EXPECT_FALSE(Sprite_Assign(99, dst));
  EXPECT_FALSE(Sprite_Assign(dst, 99));
}

TEST_F(SpriteTable, MergeNeedsFramesOfItsOwnOnBothSides) {
  WritePng("a.png", 4, 4);
  WritePng("b.png", 8, 2);
  const int32_t a = Sprite_Add("a.png", 1, false, true, false, true, 0, 0);
  const int32_t b = Sprite_Add("b.png", 1, false, true, false, true, 0, 0);
  // The source's frames go after the destination's, so b's 8 x 2 image becomes frame 1 and is
  // resized to a's width of 4.
  Sprite_Get(a)->Merge(*Sprite_Get(b));
  EXPECT_EQ(Sprite_Get(a)->frameCount, 2);
  EXPECT_EQ(Sprite_Get(a)->bitmaps[1].GetWidth(), 4);  // stretched to the destination
  // A new slot has no frames, so as a destination it raises an error, which the capture keeps for
  // the check.
  const int32_t empty = Sprite_AddEmpty();
  ErrorCaptureLite capture;
  Sprite_Get(empty)->Merge(*Sprite_Get(a));
  EXPECT_NE(capture.Last().find("requires the destination sprite"), std::string::npos);
}

TEST_F(SpriteTable, BoundingBoxModes) {
  WritePng("a.png", 6, 3);
  const int32_t i = Sprite_Add("a.png", 1, false, true, false, true, 0, 0);
  CSprite* s = Sprite_Get(i);
  s->SetBoundingBox(1, 1, 2, 2);  // ignored outside manual mode
  EXPECT_EQ(s->bboxRight, 5);
  s->SetBoundingBoxMode(2);
  s->SetBoundingBox(1, 1, 2, 2);
  EXPECT_EQ(s->bboxRight, 2);
  // Leaving manual mode works the box out again and drops the 1..2 box: a 6 x 3 frame gives right
  // 5 and bottom 2.
  s->SetBoundingBoxMode(1);
  EXPECT_EQ(s->bboxRight, 5);
  EXPECT_EQ(s->bboxBottom, 2);
  s->SetBoundingBoxMode(7);  // out of range: no change
  EXPECT_EQ(s->bboxMode, 1);
}

}  // namespace
