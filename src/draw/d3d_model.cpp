// Legacy 3D models: the table, recording, the text form, and the cached draw. See d3d_model.h.
#include "draw/d3d_model.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/builtins.h"
#include "core/console.h"
#include "core/error.h"
#include "core/rvalue.h"
#include "draw/d3d_primitive.h"
#include "draw/draw_textures.h"
#include "files/buffer.h"
#include "files/buffer_table.h"
#include "files/loadsave.h"
#include "gfx/draw_colour.h"
#include "gfx/gpu_state.h"
#include "gfx/gr_batch.h"
#include "gfx/gr_frame.h"
#include "gfx/graphics_recorder.h"
#include "gfx/matrix.h"

namespace {

// First line of the text form. D3DModel_ToText writes it and D3DModel_FromText accepts nothing
// else.
constexpr int kFormat = 100;
// Fixed width of a command in memory and in the text form. Calls with fewer arguments leave the
// rest at zero, and those zeros are saved too.
constexpr int kFields = 10;

// One recorded call: its type (0 begin, 1 end, 2..9 the vertex calls, 10..15 the shapes)
// and ten fields, each a float or, where IsIntField says so, an int32.
struct Command {
  // Not limited to the known types: a value read from text is kept, so it survives a save.
  uint32_t type = 0;
  // Both members share the same four bytes and nothing in the command tells which was stored.
  // Writers and readers must agree through IsIntField and the type; reading a colour through `f`
  // would give a meaningless number.
  union Field {
    float f;
    int32_t i;
  } f[kFields] = {};
};

// The int fields: the colour of the coloured vertices, the closed flag and steps of the
// cylinder and cone, the steps of the ellipsoid.
bool IsIntField(uint32_t type, int k) {
  // For the coloured vertices the index is the number of floats before the colour: 3 after a
  // position, 5 with texture coordinates, 6 with a normal, 8 with both.
  switch (type) {
    case 3: return k == 3;
    case 5: return k == 5;
    case 7: return k == 6;
    case 9: return k == 8;
    case 11:
    case 12: return k == 8 || k == 9;
    case 13: return k == 8;
    default: return false;
  }
}

// A float into an int as a truncating conversion would, clamped where none is defined.
int32_t Truncate(double v) {
  // Has to come first: NaN fails both comparisons below and would reach the cast, which is
  // undefined for it.
  if (std::isnan(v)) return 0;
  // Both limits are exact in a double, so whatever passes these tests fits an int32 after
  // truncation: 3.9 gives 3 and -3.9 gives -3, while 3e9 gives 2147483647.
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return int32_t(v);
}

// Geometry built by Replay for one texture value, kept so that later draws with that value skip
// the replay.
struct CachedBatch {
  intptr_t key = -1;  // the texture value the model was drawn with
  std::unique_ptr<RecordedBatch> batch;
};

// The commands are what is recorded, loaded and saved; the batches are derived from them by Draw
// and can be rebuilt.
struct Model {
  std::vector<Command> commands;
  std::vector<CachedBatch> batches;
  // Batches go together with the commands; otherwise a reloaded model would still draw its former
  // geometry.
  void Clear() {
    commands.clear();
    batches.clear();
  }
};

// The position in this table is the model number scripts hold. Destroyed models leave a null slot
// so that the other numbers stay valid, and the separate allocation keeps a model's address fixed
// when the table grows.
std::vector<std::unique_ptr<Model>> g_models;

// Null for a negative number, one past the table and a destroyed model alike. The sign is tested
// before the cast, which would turn -1 into a huge index.
Model* Get(int32_t index) {
  if (index < 0 || size_t(index) >= g_models.size()) return nullptr;
  return g_models[size_t(index)].get();
}

// ---- recording -------------------------------------------------------------------------------------
// The call's arguments after the model: `floats` floats, the rest as the type's int fields
// say (colour and steps as int32, closed as 0 or 1).
void Record(RValue* arg, uint32_t type, int fields) {
  // An unknown model makes the recording call do nothing, without an error.
  Model* m = Get(VXGI32(arg, 0));
  if (!m) return;
  Command c;
  c.type = type;
  for (int k = 0; k < fields; ++k) {
    // Field k comes from argument k + 1, as argument 0 is the model. For a coloured vertex (type
    // 3, five fields) arguments 1 to 3 become floats, argument 4 the integer colour in field 3,
    // and argument 5 the float in field 4.
    if (!IsIntField(type, k)) c.f[k].f = VXGF(arg, k + 1);
    else if ((type == 11 || type == 12) && k == 8) c.f[k].i = VXGB(arg, k + 1) ? 1 : 0;
    else c.f[k].i = VXGI32(arg, k + 1);
  }
  m->commands.push_back(c);
}

// ---- the text form ---------------------------------------------------------------------------------
double FieldValue(const Command& c, int k) { return IsIntField(c.type, k) ? double(float(c.f[k].i)) : c.f[k].f; }

// Lines are separated by CR, LF and NUL; an empty line is none.
class LineReader {
public:
  // Keeps pointers into the caller's bytes and copies nothing, so the data must outlive the
  // reader. It need not end in NUL.
  LineReader(const char* data, size_t size) : p_(data), end_(data + size) {}
  bool Next(std::string* line) {
    while (p_ < end_ && IsSeparator(*p_)) ++p_;
    // Separators are skipped before this test, so a CR LF pair counts as one break and trailing
    // separators do not yield a last empty line.
    if (p_ >= end_) return false;
    const char* start = p_;
    while (p_ < end_ && !IsSeparator(*p_)) ++p_;
    line->assign(start, size_t(p_ - start));
    return true;
  }

private:
  // NUL counts because the buffer form ends each line with LF and NUL.
  static bool IsSeparator(char c) { return c == '\r' || c == '\n' || c == '\0'; }
  const char* p_;
  const char* end_;
};

// One command line: the type, then up to ten numbers. Values a short line lacks keep the
// previous line's (`type` and `values` carry over).
void ParseCommand(const std::string& line, long* type, float (&values)[kFields]) {
  const char* p = line.c_str();
  char* next = nullptr;
  // strtol sets errno on overflow but does not reset it on success, so an old ERANGE would be
  // mistaken for one of its own.
  errno = 0;
  const long t = std::strtol(p, &next, 10);
  // No leading number: type and values all stay, and the caller appends a repeat of the previous
  // command.
  if (next == p) return;
  *type = errno == ERANGE ? (t < 0 ? LONG_MIN : LONG_MAX) : t;
  p = next;
  for (float& v : values) {
    // strtof skips leading blanks, so the padded columns of the file form and the single spaces of
    // the buffer form parse alike.
    const float f = std::strtof(p, &next);
    // Stops at the first thing that is not a number; fields already read keep their new values,
    // later ones the previous line's.
    if (next == p) return;
    v = f;
    p = next;
  }
}

// The type must be set before the loop, as it decides which fields are integers. With type 3 and
// 255.0 in field 3 the command holds the integer 255; in field 2 the same number stays a float.
Command FromValues(long type, const float (&values)[kFields]) {
  Command c;
  c.type = uint32_t(type);
  for (int k = 0; k < kFields; ++k) {
    if (IsIntField(c.type, k)) c.f[k].i = Truncate(values[k]);
    else c.f[k].f = values[k];
  }
  return c;
}

// ---- drawing ---------------------------------------------------------------------------------------
// Replays the commands into `batch`; false when none of them took the draw colour.
bool Replay(const Model& m, intptr_t texture, RecordedBatch* batch) {
  // From here until the recorder is reset below, the GR_3D calls go into `batch`. Leaving the loop
  // early without that reset would leave the recorder aimed at a batch the model owns and may
  // free.
  GR_3D_SetRecorder(batch);
  bool drawColour = false;
  for (const Command& c : m.commands) {
    const Command::Field* f = c.f;
    const GR3DBox box{f[0].f, f[1].f, f[2].f, f[3].f, f[4].f, f[5].f};
    // These vertex forms and the shapes carry no colour of their own. A single one is enough to
    // make the whole batch count as using the draw colour.
    if (c.type == 2 || c.type == 4 || c.type == 6 || c.type == 8 || (c.type >= 10 && c.type <= 15)) drawColour = true;
    switch (c.type) {
      // The primitive kind is recorded as a float, since type 0 has no integer fields, and is
      // converted only here. The texture is the one given at draw time; models store none.
      case 0: GR_3D_PrimitiveBegin(Truncate(f[0].f), texture); break;
      case 1: GR_3D_PrimitiveEnd(); break;
      case 2: GR_3D_Vertex(f[0].f, f[1].f, f[2].f); break;
      case 3: GR_3D_VertexColour(f[0].f, f[1].f, f[2].f, f[3].i, f[4].f); break;
      case 4: GR_3D_VertexTexture(f[0].f, f[1].f, f[2].f, f[3].f, f[4].f); break;
      case 5: GR_3D_VertexTextureColour(f[0].f, f[1].f, f[2].f, f[3].f, f[4].f, f[5].i, f[6].f); break;
      case 6: GR_3D_VertexNormal(f[0].f, f[1].f, f[2].f, f[3].f, f[4].f, f[5].f); break;
      case 7: GR_3D_VertexNormalColour(f[0].f, f[1].f, f[2].f, f[3].f, f[4].f, f[5].f, f[6].i, f[7].f); break;
      case 8: GR_3D_VertexNormalTexture(f[0].f, f[1].f, f[2].f, f[3].f, f[4].f, f[5].f, f[6].f, f[7].f); break;
      case 9:
        GR_3D_VertexNormalTextureColour(f[0].f, f[1].f, f[2].f, f[3].f, f[4].f, f[5].f, f[6].f, f[7].f, f[8].i,
                                        f[9].f);
        break;
      case 10: GR_3D_DrawBlock(box, texture, f[6].f, f[7].f); break;
      case 11: GR_3D_DrawCylinder(box, texture, f[6].f, f[7].f, f[8].i != 0, f[9].i); break;
      case 12: GR_3D_DrawCone(box, texture, f[6].f, f[7].f, f[8].i != 0, f[9].i); break;
      case 13: GR_3D_DrawEllipsoid(box, texture, f[6].f, f[7].f, f[8].i); break;
      case 14: GR_3D_DrawWall(box, texture, f[6].f, f[7].f); break;
      case 15: GR_3D_DrawFloor(box, texture, f[6].f, f[7].f); break;
      default: break;  // unknown types stay in the model and draw nothing
    }
  }
  GR_3D_SetRecorder(nullptr);
  return drawColour;
}

// Finds or builds the batch for this texture value, then draws it with the world matrix moved by
// x, y, z. The matrix and the repeat setting are put back afterwards, so a draw leaves both as it
// found them.
void Draw(Model& m, float x, float y, float z, intptr_t texture) {
  const DrawTextureRef ref = DrawTexture_Resolve(texture);
  // The lowest bit is dropped before the colour is stored or compared, so 0xFFFFFF is held as
  // 0xFFFFFE and two colours differing only in that bit do not cause a recolouring.
  const uint32_t colour = GR_Draw_GetColour() & ~1u;
  CachedBatch* cached = nullptr;
  // There is at most one batch per texture value, so the search ends at the first match. That also
  // makes the erase below harmless to the loop.
  for (size_t i = 0; i < m.batches.size(); ++i) {
    if (m.batches[i].key != texture) continue;
    // A texture value that no longer names the texture the batch was built with forces a
    // rebuild.
    if (ref.kind != DrawTextureRef::Illegal && ref.texture == m.batches[i].batch->texture) {
      cached = &m.batches[i];
    } else {
      m.batches.erase(m.batches.begin() + std::ptrdiff_t(i));
    }
    break;
  }
  if (!cached) {
    // Comes after the search, so a batch kept under a value that has become illegal is already
    // gone. Nothing has touched the matrices yet, so returning here needs no cleanup.
    if (ref.kind == DrawTextureRef::Illegal) return Error_Report("Illegal texture supplied.", true);
    CachedBatch b;
    b.key = texture;
    b.batch = std::make_unique<RecordedBatch>();
    b.batch->colour = colour;
    b.batch->texture = ref.texture;
    // Also the case for a model without commands: nothing took the draw colour, so the batch is
    // marked as having its own.
    if (!Replay(m, texture, b.batch.get())) b.batch->colour = RecordedBatch::kOwnColours;
    m.batches.push_back(std::move(b));
    // Taken after the push, which may move the elements of the vector.
    cached = &m.batches.back();
  } else if (cached->batch->colour != colour) {
    // A new draw colour alone does not need a replay; the existing batch is recoloured in place.
    cached->batch->SetColour(colour);  // nothing for a batch of its own colours
  }
  Matrix world, moved, translate;
  GR_GetMatrix(MATRIX_WORLD, &world);
  Matrix_SetTranslation(&translate, x, y, z);
  // The offset is combined with the current world matrix instead of replacing it, so transforms
  // the script has set still apply to the model.
  Matrix_Multiply(&moved, &translate, &world);
  GR_SetMatrix(MATRIX_WORLD, &moved);
  // Called after each of the two changes of the world matrix, here and after restoring it.
  GR_InvalidateCullBounds();
  // Remembered because the draw forces texture repeat on, whatever the script had chosen.
  const bool repeat = GR_State_GetRepeat();
  GR_State_SetRepeat(true);
  cached->batch->Draw();
  GR_State_SetRepeat(repeat);
  GR_SetMatrix(MATRIX_WORLD, &world);
  GR_InvalidateCullBounds();
}

// ---- builtins ----------------------------------------------------------------------------------------
BUILTIN(F_ModelCreate) {
  // Takes the lowest free slot, so numbers are reused: with models 0, 1 and 2, destroying 1 makes
  // the next create return 1.
  size_t slot = 0;
  while (slot < g_models.size() && g_models[slot]) ++slot;
  if (slot == g_models.size()) {
    // Grows the table by 16 slots at a time.
    if (g_models.size() == g_models.capacity()) g_models.reserve(g_models.size() + 16);
    g_models.emplace_back();
  }
  g_models[slot] = std::make_unique<Model>();
  RValue_MakeReal(&result, double(slot));
}

BUILTIN(F_ModelDestroy) {
  const int32_t index = VXGI32(arg, 0);
  // Frees the model with its batches but leaves the slot in place, ready for the next create.
  if (Get(index)) g_models[size_t(index)].reset();
}

BUILTIN(F_ModelClear) {
  if (Model* m = Get(VXGI32(arg, 0))) m->Clear();
}

BUILTIN(F_ModelLoad) {
  const int32_t index = VXGI32(arg, 0);
  const char* name = VXGS(arg, 1);
  Model* m = Get(index);
  if (!m) return;
  std::vector<uint8_t> bytes;
  // The model is not cleared until the file has been read, so a missing file gives 0 and leaves
  // the old contents.
  if (!LoadSave_ReadFileAnywhere(name, bytes)) {
    DebugConsole->Output("d3d_model_load - unable to find file %s\n", name);
    RValue_MakeReal(&result, 0.0);
    return;
  }
  D3DModel_FromText(index, reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // 1 reports that the file was read, not that its text was accepted.
  RValue_MakeReal(&result, 1.0);
}

BUILTIN(F_ModelSave) {
  const int32_t index = VXGI32(arg, 0);
  const char* name = VXGS(arg, 1);
  if (!Get(index)) return;
  // A file that cannot be written is left as it was.
  const std::string text = D3DModel_ToText(index, true);
  // The writer takes its length as an int, so a longer text is not written.
  if (text.size() <= size_t(INT_MAX)) LoadSave_WriteFile(name, text.data(), int(text.size()));
}

BUILTIN(F_ModelLoadBuffer) {
  const int32_t index = VXGI32(arg, 0);
  const int32_t buffer = VXGI32(arg, 1);
  Model* m = Get(index);
  if (!m) return;
  DebugConsole->Output("Calling d3d_model_load_buffer");
  // Cleared before the buffer is looked up: unlike the file form, a missing buffer leaves the
  // model empty.
  m->Clear();
  const IBuffer* b = Buffer_Lookup(buffer);
  if (!b || !b->data) return;
  // Holds the used size within 0 and the buffer's size; 300 used bytes in a buffer of 256 read as
  // 256.
  const int used = b->usedSize < 0 ? 0 : (b->usedSize > b->size ? b->size : b->usedSize);
  D3DModel_FromText(index, reinterpret_cast<const char*>(b->data), size_t(used));
}

BUILTIN(F_ModelSaveBuffer) {
  const int32_t index = VXGI32(arg, 0);
  IBuffer* b = Buffer_Lookup(VXGI32(arg, 1));
  if (!Get(index) || !b) return;
  // Each line is written as a text of its own, so each ends in LF and a NUL byte.
  const std::string text = D3DModel_ToText(index, false);
  size_t start = 0;
  while (start < text.size()) {
    // D3DModel_ToText ends every line with LF, so this search succeeds, and the + 1 below keeps
    // the LF in the piece.
    const size_t end = text.find('\n', start);
    const std::string line = text.substr(start, end - start + 1);
    b->WriteString(line.c_str());
    start = end + 1;
  }
  // Rewinds the buffer to its beginning once the whole text is written.
  b->Seek(buffer_seek_start, 0);
}

BUILTIN(F_ModelDraw) {
  Model* m = Get(VXGI32(arg, 0));
  if (!m) return;
  Draw(*m, VXGF(arg, 1), VXGF(arg, 2), VXGF(arg, 3), VXGPtr(arg, 4));
}

// The last number is how many arguments after the model are recorded, so it must be one less than
// the registered count.
BUILTIN(F_ModelPrimitiveBegin) { Record(arg, 0, 1); }
BUILTIN(F_ModelPrimitiveEnd) { Record(arg, 1, 0); }
BUILTIN(F_ModelVertex) { Record(arg, 2, 3); }
BUILTIN(F_ModelVertexColour) { Record(arg, 3, 5); }
BUILTIN(F_ModelVertexTexture) { Record(arg, 4, 5); }
BUILTIN(F_ModelVertexTextureColour) { Record(arg, 5, 7); }
BUILTIN(F_ModelVertexNormal) { Record(arg, 6, 6); }
BUILTIN(F_ModelVertexNormalColour) { Record(arg, 7, 8); }
BUILTIN(F_ModelVertexNormalTexture) { Record(arg, 8, 8); }
BUILTIN(F_ModelVertexNormalTextureColour) { Record(arg, 9, 10); }
// Six box values and two floats. The texture of d3d_draw_block has no counterpart here, which puts
// the later fields one place earlier than in the direct call.
BUILTIN(F_ModelBlock) { Record(arg, 10, 8); }
BUILTIN(F_ModelCylinder) { Record(arg, 11, 10); }
BUILTIN(F_ModelCone) { Record(arg, 12, 10); }
BUILTIN(F_ModelEllipsoid) { Record(arg, 13, 9); }
BUILTIN(F_ModelWall) { Record(arg, 14, 8); }
BUILTIN(F_ModelFloor) { Record(arg, 15, 8); }

}  // namespace

// Writes the format number, the command count, then one line per command with its type and ten
// fields. An unknown model gives an empty text, whereas an empty model still gives the first two
// lines.
std::string D3DModel_ToText(int32_t index, bool forFile) {
  const Model* m = Get(index);
  if (!m) return "";
  // Written with CR LF explicitly: the file form is the same on every platform.
  const char* eol = forFile ? "\r\n" : "\n";
  std::string out = std::to_string(kFormat) + eol + std::to_string(m->commands.size()) + eol;
  // Large enough for the longest finite float: blank, sign, 39 digits, point, four decimals and
  // NUL come to 47 bytes.
  char field[64];
  for (const Command& c : m->commands) {
    out += std::to_string(c.type);
    for (int k = 0; k < kFields; ++k) {
      // Integer fields are printed as decimals too, so 255 becomes 255.0000 and is truncated back
      // on loading. Four decimals bound the precision: 0.00004 is saved as 0.0000.
      std::snprintf(field, sizeof field, forFile ? " %10.4f" : " %.4f", FieldValue(c, k));
      out += field;
    }
    out += eol;
  }
  return out;
}

// Replaces the model's contents. False means an unknown model or a wrong first line; in the latter
// case the model has already been emptied.
bool D3DModel_FromText(int32_t index, const char* data, size_t size) {
  Model* m = Get(index);
  if (!m) return false;
  m->Clear();
  LineReader lines(data, size);
  std::string line;
  // Compared as text, so even a leading blank before the number is refused.
  if (!lines.Next(&line) || line != std::to_string(kFormat)) return false;
  long count = 0;
  // Without a count line the count stays 0, and like a zero or negative count that gives an empty
  // model and true.
  if (lines.Next(&line)) count = std::strtol(line.c_str(), nullptr, 10);
  // The count announces the lines; only lines really present become commands.
  long type = 0;
  // Declared outside the loop, with the type, because short lines take over what the line before
  // left; the first line starts from zeros.
  float values[kFields] = {};
  for (long n = 0; n < count && lines.Next(&line); ++n) {
    ParseCommand(line, &type, values);
    m->commands.push_back(FromValues(type, values));
  }
  return true;
}

// -1 tells an unknown model from an existing one without commands.
int32_t D3DModel_CommandCount(int32_t index) {
  const Model* m = Get(index);
  return m ? int32_t(m->commands.size()) : -1;
}

// The number of texture values with a cached batch, or -1 for an unknown model.
int32_t D3DModel_BatchCount(int32_t index) {
  const Model* m = Get(index);
  return m ? int32_t(m->batches.size()) : -1;
}

// Frees the models and their batches and empties the table, so numbering starts at 0 again.
void D3DModel_FreeAll() { g_models.clear(); }

// Each recording builtin's count is its field count in Record plus one for the model: the cylinder
// records 10 and registers 11. Both spellings of colour share one function.
void D3DModel_RegisterBuiltins() {
  Function_Add("d3d_model_create", F_ModelCreate, 0);
  Function_Add("d3d_model_destroy", F_ModelDestroy, 1);
  Function_Add("d3d_model_clear", F_ModelClear, 1);
  Function_Add("d3d_model_load", F_ModelLoad, 2);
  Function_Add("d3d_model_save", F_ModelSave, 2);
  Function_Add("d3d_model_load_buffer", F_ModelLoadBuffer, 2);
  Function_Add("d3d_model_save_buffer", F_ModelSaveBuffer, 2);
  Function_Add("d3d_model_draw", F_ModelDraw, 5);
  Function_Add("d3d_model_primitive_begin", F_ModelPrimitiveBegin, 2);
  Function_Add("d3d_model_primitive_end", F_ModelPrimitiveEnd, 1);
  Function_Add("d3d_model_vertex", F_ModelVertex, 4);
  Function_Add("d3d_model_vertex_color", F_ModelVertexColour, 6);
  Function_Add("d3d_model_vertex_colour", F_ModelVertexColour, 6);
  Function_Add("d3d_model_vertex_texture", F_ModelVertexTexture, 6);
  Function_Add("d3d_model_vertex_texture_color", F_ModelVertexTextureColour, 8);
  Function_Add("d3d_model_vertex_texture_colour", F_ModelVertexTextureColour, 8);
  Function_Add("d3d_model_vertex_normal", F_ModelVertexNormal, 7);
  Function_Add("d3d_model_vertex_normal_color", F_ModelVertexNormalColour, 9);
  Function_Add("d3d_model_vertex_normal_colour", F_ModelVertexNormalColour, 9);
  Function_Add("d3d_model_vertex_normal_texture", F_ModelVertexNormalTexture, 9);
  Function_Add("d3d_model_vertex_normal_texture_color", F_ModelVertexNormalTextureColour, 11);
  Function_Add("d3d_model_vertex_normal_texture_colour", F_ModelVertexNormalTextureColour, 11);
  Function_Add("d3d_model_block", F_ModelBlock, 9);
  Function_Add("d3d_model_cylinder", F_ModelCylinder, 11);
  Function_Add("d3d_model_cone", F_ModelCone, 11);
  Function_Add("d3d_model_ellipsoid", F_ModelEllipsoid, 10);
  Function_Add("d3d_model_wall", F_ModelWall, 9);
  Function_Add("d3d_model_floor", F_ModelFloor, 9);
}
