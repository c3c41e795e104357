// Game shaders: the SHDR table, pending and current shader, built-in uniforms, and the
// shader builtins. See shader.h.
#include "gfx/shader.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/builtins.h"
#include "core/console.h"
#include "core/error.h"
#include "core/rvalue.h"
#include "gamedata/chunk_reader.h"
#include "gamedata/game_data.h"
#include "gfx/gfx_services.h"
#include "gfx/gr_batch.h"
#include "gfx/gr_device_state.h"
#include "gfx/matrix.h"
#include "gfx/shader_device.h"

// Reads the game's shaders from their chunk and tracks which one is in use. Shader_Load builds
// each Shader, hands it to Shader_Compile and stores it in the table; scripts then name shaders by
// table index. A choice goes into `pending` first, and Shader_Apply flushes the batch, makes it
// `current` and uploads the built-in uniforms. Uniform writes land in `current`, so a pending
// change has to be applied before them. g_ShaderState is shared with the device side, and the
// table owns its Shader objects.
ShaderState g_ShaderState;

namespace {

// A clear of the batch puts the pending shader aside while it draws.
[[maybe_unused]] const bool kClearHooks =
    (g_GRBatchHooks.suspendShader = Shader_Suspend, g_GRBatchHooks.resumeShader = Shader_Resume, true);

// Chunk-bounded word of the entry at file offset `at`.
bool EntryU32(const DataImage& image, const Chunk& chunk, uint64_t at, uint32_t* out) {
  // `at` is 64 bits wide, so adding 4 to an offset near the 32-bit limit cannot wrap past the
  // check.
  if (at < chunk.offset || at + 4 > chunk.End()) return false;
  return image.U32(uint32_t(at), out);
}

}  // namespace

// Puts the pending shader, not the current one, into `suspended`. There is one slot, so suspend
// and resume come in pairs and do not nest.
void Shader_Suspend() {
  g_ShaderState.suspended = g_ShaderState.pending;
  Shader_SetPending(nullptr);
  if (g_ShaderState.changed) Shader_Apply();
}

void Shader_Resume() {
  Shader_SetPending(g_ShaderState.suspended);
  g_ShaderState.suspended = nullptr;
  if (g_ShaderState.changed) Shader_Apply();
}

bool Shader_Load(const DataImage& image, const Chunk& chunk) {
  Shaders_Free();
  uint32_t count = 0;
  // The chunk starts with a count, then one 32-bit file offset per shader. Shaders loaded before a
  // damaged entry stay in the table when this returns.
  if (!chunk.U32(image, 0, &count)) return Chunk_Damaged(chunk, "no shader count");
  if (uint64_t(count) * 4 > chunk.size - 4) return Chunk_Damaged(chunk, "shader table runs past the chunk");
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t entry = 0;
    chunk.U32(image, 4 + 4 * i, &entry);
    // A zero offset is skipped without using a table slot, so ids number the shaders loaded, not
    // the file's entries.
    if (entry == 0) continue;
    uint32_t w[12];
    for (int k = 0; k < 11; ++k)
      if (!EntryU32(image, chunk, uint64_t(entry) + 4 * k, &w[k])) return Chunk_Damaged(chunk, "shader entry runs past the chunk");
    const uint32_t attributeCount = w[10];
    if (uint64_t(attributeCount) * 4 > chunk.size) return Chunk_Damaged(chunk, "shader attribute count");
    auto* s = new Shader;
    const char* name = nullptr;
    if (!image.String(w[0], &name)) {
      delete s;
      return Chunk_Damaged(chunk, "shader name");
    }
    s->name = name ? name : "";
    // The top bit of the type word says extra data follows the attribute names; the rest is the
    // type. 0x80000001 gives extended with type 1.
    const bool extended = (w[1] & 0x80000000u) != 0;
    s->type = int32_t(w[1] & 0x7fffffffu);
    for (int t = 0; t < 8; ++t) {
      const uint32_t off = w[2 + t];
      if (off == 0) continue;
      if (off >= image.size) {
        delete s;
        return Chunk_Damaged(chunk, "shader program offset");
      }
      s->texts[t] = image.data + off;
      // Room is counted to the end of the whole image, not of the chunk; the blob parser uses it
      // as its limit.
      s->textAvailable[t] = image.size - off;
    }
    // The eleven words just read take 44 bytes, so the attribute name references start there. The
    // loop leaves `at` on the word after the last one.
    uint64_t at = uint64_t(entry) + 44;
    for (uint32_t a = 0; a < attributeCount; ++a, at += 4) {
      uint32_t ref = 0;
      const char* text = nullptr;
      if (!EntryU32(image, chunk, at, &ref) || !image.String(ref, &text)) {
        delete s;
        return Chunk_Damaged(chunk, "shader attribute name");
      }
      s->attributes.push_back(text ? text : "");
    }
    if (extended) {
      uint32_t version = 0;
      if (EntryU32(image, chunk, at, &version)) {
        uint32_t v = 0;
        if (version >= 1)
          for (int k = 0; k < 4; ++k) {
            if (EntryU32(image, chunk, at + 4 + 8 * k, &v)) s->extraBlobs[k] = v;
            if (EntryU32(image, chunk, at + 8 + 8 * k, &v)) s->extraSizes[k] = int32_t(v);
          }
        if (version >= 2) {
          if (EntryU32(image, chunk, at + 36, &v)) s->extraBlobs[4] = v;
          if (EntryU32(image, chunk, at + 44, &v)) s->extraBlobs[5] = v;
        }
      }
    }
    s->index = int32_t(g_ShaderState.table.size());
    g_ShaderState.table.push_back(s);
    // A shader that fails to compile keeps its slot, so later ids do not shift. Shader_Compile
    // sets no error text when both programs it needs are absent, and that case gets the general
    // text here.
    if (!Shader_Compile(s) && !s->hasError) {
      WarningConsole->Output("Invalid shader (is it marked as incompatible type for this target?) \"%s\":\n", s->name.c_str());
      s->hasError = true;
      s->errorText = "Invalid shader";
    }
    // The image pointers are only good while the chunk is read.
    std::memset(s->texts, 0, sizeof s->texts);
    std::memset(s->textAvailable, 0, sizeof s->textAvailable);
  }
  return true;
}

void Shaders_RegisterChunkLoader() {
  ChunkLoader_Register(ChunkTag("SHDR"), &Shader_Load);
  // The shaders are made from the file: they go when it is freed.
  GameData_AddReleaseHook(Shaders_Free);
}

void Shaders_Free() {
  for (Shader* s : g_ShaderState.table) delete s;
  g_ShaderState.table.clear();
  g_ShaderState.current = g_ShaderState.pending = g_ShaderState.suspended = nullptr;
  g_ShaderState.changed = false;
  g_ShaderState.baseSampler = 0;
  // Device shaders go together with the table, because each Shader holds an index into the device
  // list.
  GR_D3D_FreeShaders();
}

Shader* Shader_Get(int32_t id) {
  return id >= 0 && id < int32_t(g_ShaderState.table.size()) ? g_ShaderState.table[id] : nullptr;
}
bool Shader_Exists(int32_t id) { return Shader_Get(id) != nullptr; }
int32_t Shader_Count() { return int32_t(g_ShaderState.table.size()); }

int32_t Shader_Find(const char* name) {
  if (!name) return -1;
  for (Shader* s : g_ShaderState.table)
    if (s && s->name == name) return s->index;
  return -1;
}

Shader* Shader_Current() { return g_ShaderState.current; }
Shader* Shader_Pending() { return g_ShaderState.pending; }

void Shader_SetPending(Shader* shader) {
  // `changed` compares with the current shader, so asking for B and then for A again while A is
  // current leaves nothing to apply.
  if (shader == g_ShaderState.pending) return;
  g_ShaderState.pending = shader;
  g_ShaderState.changed = shader != g_ShaderState.current;
}

void Shader_Apply() {
  // Queued vertices belong to the old shader, so they are drawn before `current` moves.
  GR_Batch_Flush();
  g_ShaderState.changed = false;
  g_ShaderState.current = g_ShaderState.pending;
  // The batch binds the current shader's program at each draw (bindForLayout).
  if (!g_ShaderState.current) {
    g_ShaderState.baseSampler = 0;
    return;
  }
  // From here on the uniform calls write to the new current shader. Handles of built-ins it does
  // not declare are -1, and the device side ignores those.
  Shader_UploadMatrices();
  g_ShaderState.baseSampler = g_ShaderState.current->baseTextureSampler;
  static const GRLightingState kNoLights{};
  const GRLightingState* lights = Gfx_GetServices().lightingState();
  const GRLightingState& L = lights ? *lights : kNoLights;
  // Red is the lowest byte: 0x80FF0000 uploads as 0, 0, 1, 0.502.
  const uint32_t a = L.ambient;
  GR_D3D_SetUniformF(g_ShaderState.current->ambientColourHandle, 4, (a & 0xFF) / 255.0, ((a >> 8) & 0xFF) / 255.0,
                     ((a >> 16) & 0xFF) / 255.0, (a >> 24) / 255.0);
  GR_D3D_SetUniformFArray(g_ShaderState.current->lightsDirectionHandle, 32, &L.direction[0][0]);
  float colours[8][4];
  for (int i = 0; i < 8; ++i) {
    const uint32_t c = L.colour[i];
    // A disabled light keeps its array place but uploads a colour of all zeros, alpha included.
    const float on = L.enabled[i] ? 1.0f : 0.0f;
    colours[i][0] = (c & 0xFF) / 255.0f * on;
    colours[i][1] = ((c >> 8) & 0xFF) / 255.0f * on;
    colours[i][2] = ((c >> 16) & 0xFF) / 255.0f * on;
    colours[i][3] = (c >> 24) / 255.0f * on;
  }
  GR_D3D_SetUniformFArray(g_ShaderState.current->lightsColourHandle, 32, &colours[0][0]);
  GR_D3D_SetUniformFArray(g_ShaderState.current->lightsPosRangeHandle, 32, &L.posRange[0][0]);
  GR_D3D_SetUniformI(g_ShaderState.current->lightingEnabledHandle, 1, L.lightingEnabled ? 1 : 0, 0, 0, 0);
}

void Shader_Set(int32_t id) {
  Shader* s = nullptr;
  // -1 asks for no game shader; another id without a shader is reported and the one in use stays.
  if (id != -1) {
    s = Shader_Get(id);
    if (!s) {
      Error_Report("Illegal shader handle", false);
      return;
    }
  }
  Shader_SetPending(s);
  if (g_ShaderState.changed) Shader_Apply();
}

// A reset while no game shader is set or asked for changes nothing the batch draws with,
// so the batch goes on: pieces that each reset before drawing share one draw. A change
// is flushed by Shader_Apply.
void Shader_Reset() {
  if (g_ShaderState.pending) {
    g_ShaderState.pending = nullptr;
    g_ShaderState.changed = g_ShaderState.current != nullptr;
  }
  if (g_ShaderState.changed) Shader_Apply();
}

namespace {

void ApplyForUniforms() {
  // Flushes even when the shader is unchanged: vertices already queued must draw with the old
  // uniform values.
  GR_Batch_Flush();
  if (g_ShaderState.changed) Shader_Apply();
}

}  // namespace

void Shader_SetUniformF(int argc, RValue* args) {
  ApplyForUniforms();
  if (argc < 1) return;
  double v[4] = {0, 0, 0, 0};
  // Values past the fourth are dropped. With the handle alone the count is 0, which
  // GR_D3D_SetUniformF raises to 1, so one zero is written.
  const int count = std::min(argc - 1, 4);
  for (int i = 0; i < count; ++i) v[i] = RValue_ToReal(&args[i + 1]);
  GR_D3D_SetUniformF(RValue_ToInt32(&args[0]), count, v[0], v[1], v[2], v[3]);
}
