// The audio panels of the debug overlay: a row per AL source with its columns where the
// widths of "MMM", "MMMMM" and "MMMMMMMM" put them and a bar per queued buffer (its id,
// the play position marked on the current one); the sync-group panel's lines, bars and
// colours; and the frame end drawing the source panel from a live AL context (the bars'
// quads captured on their way to the device).
#include <cstring>

#include "audio/al.h"
#include "audio/audio_test_util.h"
#include "core/run_state.h"
#include "gfx/debug_overlay.h"
#include "gfx/debug_overlay_audio.h"
#include "gr_fixture.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu, kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu, kCyan = 0xFF00FFFFu;
constexpr uint32_t kOutline = 0x0FF00000u;

float W(const char* text) { return DebugOverlay_TextWidth(text, int(std::strlen(text))); }

OverlayItem Text(float x, float y, uint32_t colour, const std::string& s, uint32_t outline = kOutline) {
  OverlayItem i;
  i.text = true;
  i.x = x;
  i.y = y;
  i.colour = colour;
  i.outline = outline;
  i.string = s;
  return i;
}

OverlayItem Rect(float x, float y, float w, float h, uint32_t colour) {
  OverlayItem i;
  i.x = x;
  i.y = y;
  i.width = w;
  i.height = h;
  i.colour = colour;
  return i;
}

void ExpectItems(const std::vector<OverlayItem>& want, const std::vector<OverlayItem>& got) {
  ASSERT_EQ(want.size(), got.size());
  for (size_t k = 0; k < want.size(); ++k) {
    const OverlayItem &a = want[k], &b = got[k];
    EXPECT_EQ(a.text, b.text) << k;
    EXPECT_EQ(a.string, b.string) << k;
    EXPECT_FLOAT_EQ(a.x, b.x) << k << " " << a.string;
    EXPECT_FLOAT_EQ(a.y, b.y) << k << " " << a.string;
    EXPECT_FLOAT_EQ(a.width, b.width) << k;
    EXPECT_FLOAT_EQ(a.height, b.height) << k;
    EXPECT_EQ(a.colour, b.colour) << k << " " << a.string;
    EXPECT_EQ(a.outline, b.outline) << k << " " << a.string;
  }
}

TEST(DebugOverlayAudio, EachSourceIsARowOfColumnsWithABarPerQueuedBuffer) {
  AudioDebugSource paused;
  paused.id = 3;
  paused.state = AL_PAUSED;
  paused.buffer = 7;
  paused.bufferName = "boom";
  paused.processed = 1;
  paused.queued = 2;
  paused.gain = 0.5f;
  paused.position = 500;
  paused.currentBuffer = 8;
  paused.queue = {{7, 1000}, {8, 1000}};
  AudioDebugSource stopped;
  stopped.id = 4;
  stopped.state = AL_STOPPED;
  stopped.currentBuffer = 9;
  const float w3 = W("MMM"), w5 = W("MMMMM"), w8 = W("MMMMMMMM"), line = float(DebugOverlay_LineHeight());
  const float row = 100 + 2 * line, bars = 10 + 4 * w3 + w5 + 3 * w8;
  const std::vector<OverlayItem> want = {
      Text(10, 100, kWhite, "Audio Debug!"),
      Text(10, 100 + line, kWhite, "Active Sources"),
      // The paused source: its columns, then its two buffers' bars; the second is current,
      // half played.
      Text(10, row, kCyan, "3"),
      Text(10 + w3, row, kCyan, "7"),
      Text(10 + 2 * w3, row, kCyan, "1"),
      Text(10 + 3 * w3, row, kCyan, "2"),
      Text(10 + 4 * w3, row, kCyan, "32768"),
      Text(10 + 4 * w3 + w5, row, kCyan, "boom      "),
      Text(10 + 4 * w3 + w5 + 2 * w8, row, kCyan, "000001f4"),
      Rect(bars, row, 100, line, kCyan),
      Text(bars + 40, row, kRed, "7", 0),
      Rect(bars + 105, row, 100, line, kCyan),
      Text(bars + 145, row, kRed, "8", 0),
      Rect(bars + 105 + 50, row, 1, line, kRed),
      // The stopped one, one line lower, without a voice's buffer and without a queue.
      Text(10, row + line, kBlue, "4"),
      Text(10 + w3, row + line, kBlue, "-1"),
      Text(10 + 2 * w3, row + line, kBlue, "0"),
      Text(10 + 3 * w3, row + line, kBlue, "0"),
      Text(10 + 4 * w3, row + line, kBlue, "0"),
      Text(10 + 4 * w3 + w5, row + line, kBlue, "none      "),
      Text(10 + 4 * w3 + w5 + 2 * w8, row + line, kBlue, "00000000"),
  };
  ExpectItems(want, DebugOverlay_AudioSourceItems({paused, stopped}));
  // With no sources only the two titles.
  EXPECT_EQ(2u, DebugOverlay_AudioSourceItems({}).size());
}

TEST(DebugOverlayAudio, TheSyncGroupPanelShowsItsCountsQueueAndMembersColouredByState) {
  const float line = float(DebugOverlay_LineHeight());
  AudioDebugSyncGroup none;
  EXPECT_TRUE(DebugOverlay_SyncGroupItems(none, {}).empty());
  AudioDebugSyncGroup missing;
  missing.shown = 5;
  missing.used = 2;
  ExpectItems({Text(10, 100, kWhite, "Audio Sync Count 2")}, DebugOverlay_SyncGroupItems(missing, {}));

  AudioDebugSyncGroup g;
  g.shown = 1;
  g.exists = true;
  g.used = 2;
  g.soundsAdded = 2;
  g.restarts = 3;
  g.source = 40;
  g.sourceState = AL_PLAYING;
  g.framesQueued = 10000;
  AudioDebugMember loud;
  loud.name = "alto";
  loud.gain = 0.5f;
  loud.channels = 2;
  loud.rate = 48000;
  loud.frames = 4096;
  AudioDebugMember quiet;
  quiet.gain = 0.0f;
  g.members = {loud, quiet};
  AudioDebugSource source;
  source.id = 40;
  source.state = AL_PLAYING;
  source.position = 2048;
  source.queue = {{51, 4096}, {52, 4096}};
  const std::vector<OverlayItem> want = {
      Text(10, 100, kWhite, "Audio Sync Count 2 Debug 1, 2 channels, 3 fails"),
      Rect(10, 100 + line, 100, line, kWhite),
      Rect(10 + 50, 100 + line, 1, line, kBlue),  // half way into the first buffer
      Rect(10 + 105, 100 + line, 100, line, kWhite),
      Text(10, 100 + 2 * line, kWhite, "2 buffers queued"),
      Text(10, 100 + 3 * line, 0xFF00FF00u,
           "Channel 0 : alto : 4096 bytes 2 channels 48000 hz synclen 4096 (1808)"),
      // No sound: "NULL", 1 channel at 44,100; silent, so in blue.
      Text(10, 100 + 4 * line, kBlue, "Channel 1 : NULL : 0 bytes 1 channels 44100 hz synclen 0 (0)"),
  };
  ExpectItems(want, DebugOverlay_SyncGroupItems(g, {source}));
  // The source's state colours every member line, and before the first play the lengths
  // read 0.
  const struct {
    int state;
    uint32_t colour;
    const char* first;
  } states[] = {{AL_INITIAL, kCyan, "Channel 0 : alto : 0 bytes"},
                {AL_PAUSED, kRed, "Channel 0 : alto : 4096 bytes"},
                {AL_STOPPED, 0xFFFF00FFu, "Channel 0 : alto : 4096 bytes"}};
  for (const auto& s : states) {
    g.sourceState = s.state;
    const std::vector<OverlayItem> items = DebugOverlay_SyncGroupItems(g, {source});
    ASSERT_EQ(want.size(), items.size());
    EXPECT_EQ(s.colour, items[5].colour) << s.state;
    EXPECT_EQ(s.colour, items[6].colour) << s.state;
    EXPECT_EQ(0u, items[5].string.find(s.first)) << items[5].string;
  }
}

// The frame end with the audio bit set draws the panel of the live AL context: captured,
// the queued source's two bars are quads in its row colour where the layout puts them.
class DebugOverlayAudioCapture : public GrDeviceTest {
protected:
  bool Capture() const override { return true; }
  void TearDown() override {
    g_Options.overlayFlags = 0;
    GrDeviceTest::TearDown();
  }
};

TEST_F(DebugOverlayAudioCapture, TheFrameEndDrawsTheLiveSourcesBars) {
  if (!log()) GTEST_SKIP() << "the device does not capture";
  audiotest::TestDevice audio;
  std::vector<int16_t> samples(1000, 100);
  int source = 0, buffers[2] = {};
  alGenSources(1, &source);
  alGenBuffers(2, buffers);
  for (int b : buffers) alBufferData(b, AL_FORMAT_MONO16, samples.data(), 2000, 48000);
  alSourceQueueBuffers(source, 2, buffers);
  alSourcePlay(source);
  audio.MixFloat(250);
  g_Options.overlayFlags = OVERLAY_AUDIO;
  DebugOverlay_FrameStart();
  log()->Clear();
  DebugOverlay_FrameEnd();
  const float line = float(DebugOverlay_LineHeight());
  const float row = 100 + 2 * line, bars = 10 + 4 * W("MMM") + W("MMMMM") + 3 * W("MMMMMMMM");
  // Untextured triangles: the corners each quad covers, in the row colour (white, as
  // vertex colour) and the marker (red as 0xAABBGGRR) a quarter into the first bar.
  struct Box {
    float x0, y0, x1, y1;
    uint32_t colour;
    bool seen = false;
  };
  Box want[] = {{bars, row, bars + 100, row + line, 0xFFFFFFFFu},
                {bars + 105, row, bars + 205, row + line, 0xFFFFFFFFu},
                {bars + 25, row, bars + 26, row + line, 0xFF0000FFu}};
  for (const gpu::CapturedDraw& d : log()->draws) {
    if (d.stride != 16 || d.topology != gpu::Topology::TriangleList) continue;
    for (uint32_t v = 0; v + 2 < d.vertexCount; v += 3) {
      GRVertexColour tri[3];
      std::memcpy(tri, d.vertices.data() + size_t(v) * 16, sizeof tri);
      for (Box& b : want)
        if (tri[0].x == b.x0 && tri[0].y == b.y0 && tri[1].x == b.x1 && tri[1].y == b.y0 && tri[2].x == b.x1 &&
            tri[2].y == b.y1 && tri[0].colour == b.colour)
          b.seen = true;
    }
  }
  for (const Box& b : want) EXPECT_TRUE(b.seen) << b.x0 << "," << b.y0 << " colour " << std::hex << b.colour;
}

}  // namespace
