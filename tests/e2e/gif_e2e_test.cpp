// GIF recordings as a game makes them in the plain runner, headless on the real device:
// surfaces cleared to known colours are recorded frame by frame, saved through the file
// sandbox, and the file is read back with giflib.
#include <gif_lib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bytecode_game.h"
#include "datafile/chunk_objt.h"
#include "datafile/chunk_room.h"

namespace {

using bytecode_e2e::BytecodeGame;
using bytecode_e2e::LinesInOrder;
using namespace bytecode_e2e::text;

// Self slots: 0 recording, 1 surface, 2 the buffer of the second recording.
std::string ClearSurface(int colour) {
  return Drop(CallWith("surface_set_target", {Self(1)})) + Drop(CallWith("draw_clear", {I(colour)})) +
         Drop(Call("surface_reset_target", 0));
}

std::string RecordingDraw() {
  std::string t;
  t += Show(CallWith("gif_open", {I(32)}));  // no height: reported, -1
  t += Store(CallWith("gif_open", {I(40), I(32), I(0)}), 0);
  t += Show(Self(0));
  t += Store(CallWith("surface_create", {I(32), I(32)}), 1);
  // Red, fixed palette, 10/100 s; green shifted 8 right, fixed palette; blue, quantised.
  t += ClearSurface(0x0000FF);
  t += Show(CallWith("gif_add_surface", {Self(0), Self(1), I(10), I(0), I(0), I(0)}));
  t += ClearSurface(0x00FF00);
  t += Show(CallWith("gif_add_surface", {Self(0), Self(1), I(20), I(-8), I(0), I(0)}));
  t += ClearSurface(0xFF0000);
  t += Show(CallWith("gif_add_surface", {Self(0), Self(1), I(30)}));
  t += Show(CallWith("gif_add_surface", {I(7), Self(1), I(30)}));  // no such recording
  t += Show(CallWith("gif_save", {Self(0), S("rec.gif")}));
  t += Show(CallWith("gif_save", {Self(0), S("again.gif")}));  // already finished
  // Outside the sandbox: the write is refused and the save fails.
  t += Store(CallWith("gif_open", {I(32), I(32)}), 0);
  t += Drop(CallWith("gif_add_surface", {Self(0), Self(1), I(5), I(0), I(0), I(0)}));
  t += Show(CallWith("gif_save", {Self(0), S("/proc/self/nowhere/escape.gif")}));
  // Into a buffer the caller owns.
  t += Store(CallWith("gif_open", {I(32), I(32)}), 0);
  t += Drop(CallWith("gif_add_surface", {Self(0), Self(1), I(5), I(0), I(0), I(0)}));
  t += Store(CallWith("gif_save_buffer", {Self(0)}), 2);
  t += Show(CallWith("gif_save_buffer", {Self(0)}));
  t += Show(CallWith("buffer_peek", {Self(2), I(0), I(1) /* buffer_u8 */}));  // 'G'
  t += Show(CallWith("buffer_peek", {Self(2), I(4), I(1)}));                  // '9' of "89a"
  t += Drop(CallWith("game_end", {I(0)}));
  return t;
}

std::string FindFile(const std::string& root, const std::string& name) {
  for (const auto& e : std::filesystem::recursive_directory_iterator(root))
    if (e.path().filename() == name) return e.path().string();
  return "";
}

bool HasLoopBlock(const SavedImage& image) {
  for (int i = 0; i + 1 < image.ExtensionBlockCount; ++i) {
    const ExtensionBlock& b = image.ExtensionBlocks[i];
    if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
        std::string(reinterpret_cast<char*>(b.Bytes), 11) == "NETSCAPE2.0")
      return image.ExtensionBlocks[i + 1].ByteCount == 3 && image.ExtensionBlocks[i + 1].Bytes[0] == 1;
  }
  return false;
}

GifColorType PixelColour(const GifFileType* gif, int frame, int x, int y) {
  const SavedImage& image = gif->SavedImages[frame];
  const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
  return map->Colors[image.RasterBits[y * image.ImageDesc.Width + x]];
}

TEST(GifE2E, ThreeRecordedSurfacesDecodeToThreeFramesOfTheirSizeDelayAndColour) {
  testsupport::TempDir home;
  BytecodeGame g;
  g.w.gen8().name = "GifE2E";
  g.w.setVariableCounts(0, 3, 0);
  for (int slot = 0; slot < 3; ++slot) g.w.addVariable("v" + std::to_string(slot), -1, slot);
  datafile::ObjectRecord o;
  o.name = "o_rec";
  o.events.push_back({datafile::kEvDraw, 0, g.Code("gml_Object_o_rec_Draw_0", RecordingDraw())});
  datafile::RoomRecord r;
  r.name = "rm_rec";
  r.instances.push_back({.x = 0, .y = 0, .object = datafile::AddObject(g.w, o), .id = 100001});
  datafile::AddRoom(g.w, r);
  const e2e::RunResult run = g.Run(30000, home.path());
  ASSERT_TRUE(run.started) << run.output;
  EXPECT_EQ(0, run.exitCode) << run.output;
  EXPECT_TRUE(run.Contains("gif_open: must specify dimensions for gif")) << run.output;
  EXPECT_TRUE(LinesInOrder(run.output, {"-1", "0", "0", "0", "0", "-1", "0", "-1", "-1", "-1", "71", "57"}))
      << run.output;

  const std::string path = FindFile(home.path(), "rec.gif");
  ASSERT_FALSE(path.empty()) << run.output;
  EXPECT_EQ(testsupport::ReadFile(path).substr(0, 6), "GIF89a");
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  ASSERT_NE(gif, nullptr);
  ASSERT_EQ(DGifSlurp(gif), GIF_OK);
  EXPECT_EQ(gif->SWidth, 40);
  EXPECT_EQ(gif->SHeight, 32);
  ASSERT_EQ(gif->ImageCount, 3);
  const int delays[] = {10, 20, 30};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(gif->SavedImages[i].ImageDesc.Width, 40);
    EXPECT_EQ(gif->SavedImages[i].ImageDesc.Height, 32);
    GraphicsControlBlock gcb;
    ASSERT_EQ(DGifSavedExtensionToGCB(gif, i, &gcb), GIF_OK);
    EXPECT_EQ(gcb.DelayTime, delays[i]);
    EXPECT_TRUE(HasLoopBlock(gif->SavedImages[i]));
  }
  // Fixed palette: red's entry; columns past the 32-pixel surface keep the background
  // (black's entry). The shifted green frame starts with 8 background columns.
  const GifColorType red = PixelColour(gif, 0, 5, 5), pastSurface = PixelColour(gif, 0, 35, 5);
  EXPECT_EQ((std::vector<int>{red.Red, red.Green, red.Blue}), (std::vector<int>{239, 15, 31}));
  EXPECT_EQ((std::vector<int>{pastSurface.Red, pastSurface.Green, pastSurface.Blue}), (std::vector<int>{15, 15, 31}));
  const GifColorType shifted = PixelColour(gif, 1, 3, 5), green = PixelColour(gif, 1, 10, 5);
  EXPECT_EQ(shifted.Green, 15);
  EXPECT_EQ(green.Green, 239);
  // The quantised frame has its own map holding the blue exactly.
  ASSERT_NE(gif->SavedImages[2].ImageDesc.ColorMap, nullptr);
  const GifColorType blue = PixelColour(gif, 2, 5, 5);
  EXPECT_EQ((std::vector<int>{blue.Red, blue.Green, blue.Blue}), (std::vector<int>{0, 0, 255}));
  DGifCloseFile(gif, &error);
  EXPECT_TRUE(FindFile(home.path(), "escape.gif").empty());
}

}  // namespace
