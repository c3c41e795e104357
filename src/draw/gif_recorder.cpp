#include "draw/gif_recorder.h"

#include <gif_lib.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/builtins.h"
#include "core/error.h"
#include "core/rvalue.h"
#include "draw/neuquant.h"
#include "files/buffer.h"
#include "files/buffer_table.h"
#include "gfx/surface.h"

namespace {

struct GifFrame {
  int32_t delay = 0;                     // hundredths of a second
  std::vector<uint8_t> indices;          // width x height
  std::vector<GifColorType> palette;     // 256 entries; empty: the global fixed palette
};

// A recording: the encoder opened on its output buffer, the frames kept until the end.
struct GifRecording {
  GifFileType* writer = nullptr;
  int32_t buffer = -1;
  int32_t width = 0, height = 0;
  int32_t background = 0;
  std::vector<GifFrame> frames;
};

// The recording table: an entry is live when it holds a recording; the first empty entry
// is reused, and a full table doubles.
std::vector<std::unique_ptr<GifRecording>> g_gifs;

int32_t GifSlot_Alloc() {
  for (size_t i = 0; i < g_gifs.size(); ++i)
    if (!g_gifs[i]) return int32_t(i);
  const size_t first = g_gifs.size();
  g_gifs.resize(first == 0 ? 1 : first * 2);
  return int32_t(first);
}

GifRecording* GifSlot_Get(int32_t index) {
  if (index < 0 || size_t(index) >= g_gifs.size()) return nullptr;
  return g_gifs[size_t(index)].get();
}

// giflib's output: the bytes go to the end of the recording's buffer; all of them are
// reported written (a grow buffer takes whatever comes).
int Gif_WriteToBuffer(GifFileType* writer, const GifByteType* bytes, int length) {
  const int32_t index = static_cast<int32_t>(reinterpret_cast<intptr_t>(writer->UserData));
  if (IBuffer* b = Buffer_Lookup(index)) b->WriteBytes(bytes, 1, length);
  return length;
}

GifColorType FixedPaletteColour(int i) {
  const int r = i >> 5, g = (i >> 2) & 7, b = i & 3;
  GifColorType c;
  c.Red = GifByteType((r * 2 + 1) * 255 / 16);
  c.Green = GifByteType((g * 2 + 1) * 255 / 16);
  c.Blue = GifByteType((b * 2 + 1) * 255 / 8);
  return c;
}

bool PutFrame(GifFileType* w, const GifRecording& rec, const GifFrame& f) {
  // Every frame loops forever and carries its own delay.
  static const GifByteType kNetscape[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
  static const GifByteType kLoop[] = {1, 0, 0};
  if (EGifPutExtensionLeader(w, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR) return false;
  if (EGifPutExtensionBlock(w, sizeof kNetscape, kNetscape) == GIF_ERROR) return false;
  if (EGifPutExtensionBlock(w, sizeof kLoop, kLoop) == GIF_ERROR) return false;
  if (EGifPutExtensionTrailer(w) == GIF_ERROR) return false;
  GraphicsControlBlock gcb;
  gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
  gcb.UserInputFlag = false;
  gcb.DelayTime = f.delay;
  gcb.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType control[4];
  const size_t n = EGifGCBToExtension(&gcb, control);
  if (EGifPutExtension(w, GRAPHICS_EXT_FUNC_CODE, int(n), control) == GIF_ERROR) return false;
  ColorMapObject* local = nullptr;
  if (!f.palette.empty()) local = GifMakeMapObject(256, f.palette.data());
  const bool ok = EGifPutImageDesc(w, 0, 0, rec.width, rec.height, false, local) != GIF_ERROR &&
                  EGifPutLine(w, const_cast<GifPixelType*>(f.indices.data()), rec.width * rec.height) != GIF_ERROR;
  GifFreeMapObject(local);
  return ok;
}

// Writes the whole file into the recording's buffer and closes the encoder; false when
// giflib refused a part (the buffer then holds a partial file).
bool WriteOut(GifRecording& rec) {
  GifFileType* w = rec.writer;
  rec.writer = nullptr;
  std::vector<GifColorType> fixed(256);
  for (int i = 0; i < 256; ++i) fixed[size_t(i)] = FixedPaletteColour(i);
  ColorMapObject* global = GifMakeMapObject(256, fixed.data());
  EGifSetGifVersion(w, true);
  bool ok = EGifPutScreenDesc(w, rec.width, rec.height, 8, rec.background, global) != GIF_ERROR;
  GifFreeMapObject(global);
  for (const GifFrame& f : rec.frames) {
    if (!ok) break;
    ok = PutFrame(w, rec, f);
  }
  rec.frames.clear();
  int error = 0;
  if (EGifCloseFile(w, &error) == GIF_ERROR) ok = false;
  return ok;
}

// Ends a recording: its entry is emptied and its buffer index returned (-1 when the
// encoding failed; the buffer is then gone too).
int32_t Finish(int32_t index) {
  std::unique_ptr<GifRecording> rec = std::move(g_gifs[size_t(index)]);
  if (!WriteOut(*rec)) {
    Buffer_FreeSlot(rec->buffer);
    return -1;
  }
  return rec->buffer;
}

// Calls fn(frame pixel index, source pixel) for each frame pixel whose source pixel, at
// the offsets, lies on the surface.
template <typename Fn>
void ForEachCovered(const GifRecording& rec, const uint8_t* pixels, int w, int h, int dx, int dy, Fn fn) {
  for (int y = 0; y < rec.height; ++y) {
    const int sy = y + dy;
    if (sy < 0 || sy >= h) continue;
    for (int x = 0; x < rec.width; ++x) {
      const int sx = x + dx;
      if (sx < 0 || sx >= w) continue;
      fn(size_t(y) * size_t(rec.width) + size_t(x), pixels + (size_t(sy) * size_t(w) + size_t(sx)) * 4);
    }
  }
}

void FillFixed(GifFrame& frame, const GifRecording& rec, const uint8_t* pixels, int w, int h, int dx, int dy) {
  ForEachCovered(rec, pixels, w, h, dx, dy, [&](size_t at, const uint8_t* p) {
    frame.indices[at] = uint8_t(Gif_FixedPaletteIndex(p[0], p[1], p[2]));
  });
}

bool FillQuantised(GifFrame& frame, const GifRecording& rec, const uint8_t* pixels, int w, int h, int dx, int dy,
                   int sampleFactor) {
  // Pixels without a source stay black with alpha 0.
  std::vector<uint8_t> image(size_t(rec.width) * size_t(rec.height) * 4, 0);
  ForEachCovered(rec, pixels, w, h, dx, dy, [&](size_t at, const uint8_t* p) { memcpy(&image[at * 4], p, 4); });
  NeuQuant quant(sampleFactor);
  if (!quant.Init(image.data(), rec.width, rec.height)) return false;
  quant.Process();
  frame.palette.resize(256);
  for (int i = 0; i < 256; ++i) {
    GifColorType& c = frame.palette[size_t(i)];
    quant.Colour(i, &c.Red, &c.Green, &c.Blue);
  }
  for (size_t i = 0; i < frame.indices.size(); ++i) {
    const uint8_t* p = &image[i * 4];
    frame.indices[i] = uint8_t(quant.InxSearch(p[2], p[1], p[0]));
  }
  return true;
}

BUILTIN(F_GifOpen) {
  RValue_SetReal(&result, -1.0);
  if (argc < 2) {
    Error_Report("gif_open: must specify dimensions for gif", false);
    return;
  }
  const int32_t width = VXGI32(arg, 0), height = VXGI32(arg, 1);
  // giflib keeps sizes in 16 bits.
  if (width <= 0 || height <= 0 || width > 65535 || height > 65535) return;
  const int32_t index = GifSlot_Alloc();
  auto rec = std::make_unique<GifRecording>();
  rec->buffer = Buffer_Create(16384, buffer_grow, 1);
  if (rec->buffer < 0) return;
  int error = 0;
  rec->writer = EGifOpen(reinterpret_cast<void*>(intptr_t(rec->buffer)), Gif_WriteToBuffer, &error);
  if (!rec->writer) {
    Buffer_FreeSlot(rec->buffer);
    return;
  }
  rec->width = width;
  rec->height = height;
  if (argc >= 3) {
    const uint32_t colour = uint32_t(VXGI32(arg, 2));
    rec->background = Gif_FixedPaletteIndex(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
  }
  g_gifs[size_t(index)] = std::move(rec);
  RValue_SetReal(&result, index);
}

BUILTIN(F_GifAddSurface) {
  RValue_SetReal(&result, -1.0);
  if (argc < 3) return;
  const int32_t index = VXGI32(arg, 0), surface = VXGI32(arg, 1), delay = VXGI32(arg, 2);
  int32_t dx = 0, dy = 0, sampleFactor = 10;
  bool fixedPalette = false;
  if (argc > 4) {
    dx = VXGI32(arg, 3);
    dy = VXGI32(arg, 4);
  }
  if (argc >= 6) {
    const int32_t quality = VXGI32(arg, 5);
    fixedPalette = quality == 0;
    sampleFactor = quality == 1 ? 30 : quality == 3 ? 1 : 10;
  }
  GifRecording* rec = GifSlot_Get(index);
  if (!rec || !Surface_Exists(surface)) return;
  const int w = Surface_GetWidth(surface), h = Surface_GetHeight(surface);
  GifFrame frame;
  frame.delay = delay;
  frame.indices.assign(size_t(rec->width) * size_t(rec->height), uint8_t(rec->background));
  std::vector<uint8_t> pixels(size_t(w > 0 ? w : 0) * size_t(h > 0 ? h : 0) * 4);
  if (w <= 0 || h <= 0 || !Surface_ReadPixels(surface, pixels.data())) {
    RValue_SetReal(&result, 0.0);
    return;
  }
  if (fixedPalette)
    FillFixed(frame, *rec, pixels.data(), w, h, dx, dy);
  else if (!FillQuantised(frame, *rec, pixels.data(), w, h, dx, dy, sampleFactor))
    return;
  rec->frames.push_back(std::move(frame));
  RValue_SetReal(&result, 0.0);
}

BUILTIN(F_GifSave) {
  RValue_SetReal(&result, -1.0);
  if (argc < 2) return;
  const int32_t index = VXGI32(arg, 0);
  const char* name = VXGS(arg, 1);
  if (!GifSlot_Get(index)) return;
  const int32_t buffer = Finish(index);
  if (buffer < 0) return;
  IBuffer* b = Buffer_Lookup(buffer);
  // The file goes through the sandbox; a refused or failed write is a failed save.
  const bool saved = b && name && b->Save(name, 0, b->usedSize);
  Buffer_FreeSlot(buffer);
  if (saved) RValue_SetReal(&result, 0.0);
}

BUILTIN(F_GifSaveBuffer) {
  RValue_SetReal(&result, -1.0);
  if (argc < 1) return;
  const int32_t index = VXGI32(arg, 0);
  if (!GifSlot_Get(index)) return;
  RValue_SetReal(&result, Finish(index));
}

}  // namespace

int32_t Gif_FixedPaletteIndex(uint8_t r, uint8_t g, uint8_t b) { return (r >> 5) * 32 + (g >> 5) * 4 + (b >> 6); }

void Gif_RegisterBuiltins() {
  Function_Add("gif_add_surface", F_GifAddSurface, 3);
  Function_Add("gif_save", F_GifSave, 2);
  Function_Add("gif_save_buffer", F_GifSaveBuffer, 1);
  Function_Add("gif_open", F_GifOpen, FUNCTION_ARGS_ANY);
}

void Gif_FreeAll() {
  for (auto& rec : g_gifs) {
    if (!rec) continue;
    int error = 0;
    if (rec->writer) EGifCloseFile(rec->writer, &error);
    Buffer_FreeSlot(rec->buffer);
  }
  g_gifs.clear();
}
