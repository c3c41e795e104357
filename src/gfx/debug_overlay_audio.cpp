// The audio panels of the debug overlay, laid out from what the audio layers report.
#include "gfx/debug_overlay_audio.h"

#include <climits>
#include <cstdarg>
#include <cstdio>

#include "audio/al.h"
#include "gfx/debug_overlay_draw.h"

namespace {

constexpr float kLeft = 10.0f, kTop = 100.0f;
constexpr uint32_t kWhite = 0xFFFFFFFFu, kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu;
constexpr uint32_t kOutline = 0x0FF00000u;  // a faint outline: the text itself stays plain
constexpr float kBarWidth = 100.0f, kBarStep = 105.0f;

// Items are kept in the order they are pushed, and DebugOverlay_DrawItems draws them in that
// order, so whatever should lie on top has to be added last.
struct Panel {
  std::vector<OverlayItem> items;
  // The hidden object argument counts as parameter 1 in the attribute, which makes the format
  // number 6 and its first value number 7. Text is cut to 511 characters by the buffer.
  void Text(float x, float y, uint32_t colour, uint32_t outline, const char* format, ...)
      __attribute__((format(printf, 6, 7))) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    OverlayItem item;
    item.text = true;
    item.x = x;
    item.y = y;
    item.colour = colour;
    item.outline = outline;
    item.string = text;
    items.push_back(std::move(item));
  }
  void Rect(float x, float y, float width, float height, uint32_t colour) {
    OverlayItem item;
    item.x = x;
    item.y = y;
    item.width = width;
    item.height = height;
    item.colour = colour;
    items.push_back(std::move(item));
  }
  // A bar per queued buffer from x, 100 wide and 105 apart, one line high; `marked`
  // (a buffer id, 0 for none) gets a one-pixel marker at `position` of its frames.
  void Bars(float x, float y, float height, const std::vector<AudioDebugBuffer>& queue, uint32_t colour,
            int marked, uint32_t position, uint32_t markerColour, bool ids) {
    // Each bar pushes its rectangle first, then the id and the marker, so that both are drawn
    // after the fill.
    for (const AudioDebugBuffer& b : queue) {
      Rect(x, y, kBarWidth, height, colour);
      if (ids) Text(x + 40.0f, y, kRed, 0, "%d", b.id);
      // The frames test also keeps the division from seeing zero. With position 512 in a buffer of
      // 2048 frames the marker goes 512 * 100 / 2048 = 25 pixels right of the bar's left edge.
      if (b.id == marked && b.frames > 0)
        Rect(x + float(double(position) * kBarWidth / b.frames), y, 1.0f, height, markerColour);
      x += kBarStep;
    }
  }
};

// INT_MAX sets no limit of its own: the measuring loop stops at the string's terminating zero.
float Width(const char* text) { return DebugOverlay_TextWidth(text, INT_MAX); }

// Playing and initial sources share white, as does any state not tested here.
uint32_t StateColour(int state) {
  if (state == AL_PAUSED) return 0xFF00FFFFu;
  if (state == AL_STOPPED) return kBlue;
  return kWhite;
}

// Answers a pointer into the caller's vector, so it holds only while that vector is left
// unchanged. Null when no source has the id.
const AudioDebugSource* SourceNamed(const std::vector<AudioDebugSource>& sources, int id) {
  for (const AudioDebugSource& s : sources)
    if (s.id == id) return &s;
  return nullptr;
}

}  // namespace

std::vector<OverlayItem> DebugOverlay_AudioSourceItems(const std::vector<AudioDebugSource>& sources) {
  // Columns are placed by multiples of the width of "M" and not by the printed values, so they
  // line up from row to row whatever the numbers are.
  const float w3 = Width("MMM"), w5 = Width("MMMMM"), w8 = Width("MMMMMMMM");
  const float line = float(DebugOverlay_LineHeight());
  Panel p;
  p.Text(kLeft, kTop, kWhite, kOutline, "Audio Debug!");
  p.Text(kLeft, kTop + line, kWhite, kOutline, "Active Sources");
  float y = kTop + 2 * line;
  for (const AudioDebugSource& s : sources) {
    const uint32_t colour = StateColour(s.state);
    p.Text(kLeft, y, colour, kOutline, "%d", s.id);
    p.Text(kLeft + w3, y, colour, kOutline, "%d", s.buffer);
    p.Text(kLeft + 2 * w3, y, colour, kOutline, "%d", s.processed);
    p.Text(kLeft + 3 * w3, y, colour, kOutline, "%d", s.queued);
    // The gain is printed as a whole number in 1/65536 steps: 1.0 shows as 65536 and 0.5 as 32768.
    p.Text(kLeft + 4 * w3, y, colour, kOutline, "%d", int(s.gain * 65536.0f));
    p.Text(kLeft + 4 * w3 + w5, y, colour, kOutline, "%-10s", s.bufferName.c_str());
    p.Text(kLeft + 4 * w3 + w5 + 2 * w8, y, colour, kOutline, "%08x", s.position);
    // The row's own state colour fills its bars, and the buffer being played gets a red marker at
    // the play position. Ids are switched on here, unlike in the sync-group panel.
    p.Bars(kLeft + 4 * w3 + w5 + 3 * w8, y, line, s.queue, colour, s.currentBuffer, s.position, kRed, true);
    y += line;
  }
  return p.items;
}

// Gives one of three results: an empty list when no group is chosen (shown below 0), the count
// line alone when the chosen group does not exist, or the full panel with the queue's bars and a
// line per member.
std::vector<OverlayItem> DebugOverlay_SyncGroupItems(const AudioDebugSyncGroup& g,
                                                     const std::vector<AudioDebugSource>& sources) {
  Panel p;
  if (g.shown < 0) return p.items;
  if (!g.exists) {
    p.Text(kLeft, kTop, kWhite, kOutline, "Audio Sync Count %d", g.used);
    return p.items;
  }
  const float line = float(DebugOverlay_LineHeight());
  float y = kTop;
  p.Text(kLeft, y, kWhite, kOutline, "Audio Sync Count %d Debug %d, %d channels, %d fails", g.used, g.shown,
         g.soundsAdded, g.restarts);
  y += line;
  const AudioDebugSource* source = SourceNamed(sources, g.source);
  // Stands in for the queue when the group's source is not in the list. Both arms of the choice
  // below are then const vectors, so the reference binds without a copy; the panel shows no bars
  // and "0 buffers queued".
  const std::vector<AudioDebugBuffer> none;
  const std::vector<AudioDebugBuffer>& queue = source ? source->queue : none;
  // The marker sits on the first queued buffer, at the source's offset into it.
  p.Bars(kLeft, y, line, queue, kWhite, queue.empty() ? 0 : queue.front().id, source ? source->position : 0, kBlue,
         false);
  y += line;
  p.Text(kLeft, y, kWhite, kOutline, "%d buffers queued", int(queue.size()));
  y += line;
  // Until the source has one of these states the "bytes" figure of each member prints as 0, while
  // its synclen is printed regardless.
  const bool started = g.sourceState == AL_PLAYING || g.sourceState == AL_PAUSED || g.sourceState == AL_STOPPED;
  for (size_t i = 0; i < g.members.size(); ++i) {
    const AudioDebugMember& m = g.members[i];
    // Gain decides between green and blue, but the states tested below override it, so the gain
    // colour is what a playing group shows.
    uint32_t colour = m.gain > 0.01f ? 0xFF00FF00u : kBlue;
    if (g.sourceState == AL_INITIAL) colour = 0xFF00FFFFu;
    else if (g.sourceState == AL_PAUSED) colour = kRed;
    else if (g.sourceState == AL_STOPPED) colour = 0xFFFF00FFu;
    // Zero or negative lengths become 0, which the remainder below tests before dividing. The
    // figure in brackets is how far the queued frames reach into the member's current pass: 10000
    // queued with a length of 4096 gives 1808.
    const long long length = m.frames > 0 ? (long long)m.frames : 0;
    p.Text(kLeft, y, colour, kOutline, "Channel %d : %s : %lld bytes %d channels %d hz synclen %lld (%lld)", int(i),
           m.name.c_str(), started ? length : 0LL, m.channels, m.rate, length,
           length > 0 ? (long long)(g.framesQueued % length) : 0LL);
    y += line;
  }
  return p.items;
}

// Strings go through "%s" because they can hold buffer and member names, where a percent sign must
// not be read as a format. PrintOutlined takes the outline colour before the text colour.
void DebugOverlay_DrawItems(const std::vector<OverlayItem>& items) {
  for (const OverlayItem& item : items) {
    if (item.text) DebugOverlay_PrintOutlined(item.x, item.y, item.outline, item.colour, "%s", item.string.c_str());
    else DebugOverlay_DrawRect(item.x, item.y, item.width, item.height, item.colour);
  }
}

void DebugOverlay_DrawAudio() {
  std::vector<AudioDebugSource> sources;
  if (!Audio_DebugSources(&sources)) return;  // no audio context: nothing to show
  DebugOverlay_DrawItems(DebugOverlay_AudioSourceItems(sources));
}

void DebugOverlay_DrawSyncGroup() {
  const AudioDebugSyncGroup group = Audio_DebugSyncGroup();
  std::vector<AudioDebugSource> sources;
  // The sources serve to find the group's queue, which the layout does not look up for a missing
  // group, so the empty list is enough then.
  if (group.exists) Audio_DebugSources(&sources);
  DebugOverlay_DrawItems(DebugOverlay_SyncGroupItems(group, sources));
}
