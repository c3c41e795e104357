// Drawing particle systems: the shape textures, a system's particles as sprites, the data
// file's shape images or the built-in shape textures, and the depth queries of rooms
// without layers (scene/particle.h).
#include <cmath>
#include <cstdint>
#include <vector>

#include "gamedata/game_data.h"
#include "gfx/embedded_image.h"
#include "gfx/gpu_state.h"
#include "gfx/image.h"
#include "gfx/quad.h"
#include "gfx/texture.h"
#include "scene/particle.h"
#include "visual/sprite.h"

namespace {

constexpr const char* kShapeNames[kParticleShapeCount] = {
    "pt_shape_pixel", "pt_shape_disk",  "pt_shape_square",    "pt_shape_line",  "pt_shape_star",
    "pt_shape_circle", "pt_shape_ring", "pt_shape_sphere",    "pt_shape_flare", "pt_shape_spark",
    "pt_shape_explosion", "pt_shape_cloud", "pt_shape_smoke", "pt_shape_snow"};

constexpr float kDegToRad = 0.017453292f;
constexpr float kNoDepth = -1e9f;

// A texture made at start-up: its id and the device texture it had, so that a table freed
// meanwhile (and an id reused) is never freed twice.
struct OwnTexture {
  int id = -1;
  D3DTexture* texture = nullptr;
};

OwnTexture g_shapes[kParticleShapeCount];
OwnTexture g_extra[2];  // built-in image 16 and a white 64 x 64 texture, made but never drawn
TexturePageEntry* g_embedded[kParticleShapeCount] = {};
// Start-up asked for the built-in shapes' textures and they are not made yet: drawing the
// runner's images and making their textures waits for the first particle that needs one,
// so a game that never draws a built-in shape never pays for them.
bool g_shapesPending = false;

OwnTexture Make(int id) { return OwnTexture{id, id >= 0 ? GR_Texture_GetD3D(id) : nullptr}; }

void Release(OwnTexture& t) {
  if (t.id >= 0 && GR_Texture_Exists(t.id) && GR_Texture_GetD3D(t.id) == t.texture) GR_Texture_Free(t.id);
  t = OwnTexture{};
}

void ForgetEmbedded() {
  for (TexturePageEntry*& e : g_embedded) e = nullptr;
}

float Wave(int32_t p, int32_t m) {
  const float t = float(p % m) / (float(m) / 4.0f);
  return (t > 2.0f ? 4.0f - t : t) - 1.0f;
}

uint32_t AlphaWord(uint32_t colour, float alpha) {
  const float a = alpha * 255.0f;
  const uint32_t byte = !(a > 0.0f) ? 0u : a >= 255.0f ? 255u : uint32_t(a);
  return (colour & 0xFFFFFFu) | byte << 24;
}

// The built-in shape: a 64 x 64 quad centred on the whole-pixel position.
void DrawShapeQuad(D3DTexture* texture, float x, float y, float xscale, float yscale, float angle, uint32_t word) {
  const float cx = float(int32_t(x)), cy = float(int32_t(y));
  const float hw = 32.0f * xscale, hh = 32.0f * yscale;
  float dx[4] = {-hw, hw, hw, -hw}, dy[4] = {-hh, -hh, hh, hh};
  if (std::fabs(angle) >= 0.0001f) {
    const float a = angle * kDegToRad, c = std::cos(a), s = std::sin(a);
    for (int k = 0; k < 4; ++k) {
      const float ox = dx[k], oy = dy[k];
      dx[k] = c * ox + s * oy;
      dy[k] = -s * ox + c * oy;
    }
  }
  GR_Texture_EmitQuad(texture, cx + dx[0], cy + dy[0], cx + dx[1], cy + dy[1], cx + dx[2], cy + dy[2], cx + dx[3],
                      cy + dy[3], 0.0f, 0.0f, 1.0f, 1.0f, word, word, word, word);
}

void MakeShapeTextures() {
  g_shapesPending = false;
  for (int k = 0; k < kParticleShapeCount; ++k) {
    Release(g_shapes[k]);
    const uint8_t* data = nullptr;
    int size = 0;
    if (BuiltinImage_Get(k + 1, &data, &size)) g_shapes[k] = Make(GR_Texture_LoadBlock(data, uint32_t(size)));
  }
  for (OwnTexture& t : g_extra) Release(t);
  const uint8_t* data = nullptr;
  int size = 0;
  if (BuiltinImage_Get(16, &data, &size)) g_extra[0] = Make(GR_Texture_LoadBlock(data, uint32_t(size)));
  const std::vector<uint32_t> white(64 * 64, 0xFFFFFFFFu);
  g_extra[1] = Make(GR_Texture_Create(64, 64, white.data(), white.size() * 4));
}

void DrawParticle(const CParticleSystem& ps, const CParticle& p, const CParticleType& t, bool& additive) {
  if (p.life <= 0 || t.shape < 0 || t.shape >= kParticleShapeCount) return;
  CSprite* sprite = Sprite_Get(t.sprite);
  if (sprite && sprite->frameCount <= 0) return;
  if (t.additive != additive) {
    additive = t.additive;
    GR_State_SetBlendMode(additive ? 1 : 0);
  }
  float angle = p.orientation + (t.orientationRelative ? p.direction : 0.0f);
  if (t.orientation.wiggle != 0.0f) angle += t.orientation.wiggle * Wave(p.age + 2 * p.seed, 16);
  float size = p.size;
  if (t.size.wiggle != 0.0f) size += t.size.wiggle * Wave(p.age + p.seed, 16);
  const float x = p.x + ps.x, y = p.y + ps.y;
  const float xscale = t.xscale * size, yscale = t.yscale * size;
  if (sprite) {
    int32_t frame = p.frameStart;
    if (t.animate) frame += t.stretch ? int32_t(int64_t(p.age) * sprite->frameCount / p.life) : p.age;
    sprite->SpriteDraw(float(frame), x, y, xscale, yscale, angle, p.colour, p.alpha);
  } else if (TexturePageEntry* e = g_embedded[t.shape]) {
    GR_TPE_Draw(e, 32.0f, 32.0f, x, y, xscale, yscale, angle * kDegToRad, p.colour, p.alpha);
  } else {
    if (g_shapesPending) MakeShapeTextures();
    if (!g_shapes[t.shape].texture) return;
    DrawShapeQuad(g_shapes[t.shape].texture, x, y, xscale, yscale, angle, AlphaWord(p.colour, p.alpha));
  }
}

}  // namespace

void Particle_CreateTextures() {
  for (OwnTexture& t : g_shapes) Release(t);
  for (OwnTexture& t : g_extra) Release(t);
  g_shapesPending = true;
}

bool Particle_ShapeTexturesMade() { return !g_shapesPending && g_shapes[0].id >= 0; }

void Particle_InitShapes() {
  // The entries lie in the data file's image: they go with it.
  GameData_AddReleaseHook(ForgetEmbedded);
  for (int k = 0; k < kParticleShapeCount; ++k) {
    EmbeddedImage* image = EmbeddedImage_Find(kShapeNames[k], true);
    g_embedded[k] = image ? image->entry : nullptr;
  }
}

void Particle_Shutdown() {
  Particle_ClearAll();
  for (OwnTexture& t : g_shapes) Release(t);
  for (OwnTexture& t : g_extra) Release(t);
  g_shapesPending = false;
  ForgetEmbedded();
}

void ParticleSystem_DrawIt(int32_t s) {
  const CParticleSystem* ps = ParticleSystem_Get(s);
  if (!ps) return;
  bool additive = false;
  const CParticleType* t = nullptr;
  int32_t tIndex = -1;
  const size_t n = ps->particles.size();
  for (size_t k = 0; k < n; ++k) {
    const CParticle& p = ps->particles[ps->oldToNew ? k : n - 1 - k];
    if (p.type != tIndex) {
      tIndex = p.type;
      t = ParticleType_Get(tIndex);
    }
    if (t) DrawParticle(*ps, p, *t, additive);
  }
  GR_State_SetBlendMode(0);
}

void ParticleSystem_DrawIfAutomatic(int32_t s) {
  const CParticleSystem* ps = ParticleSystem_Get(s);
  if (ps && ps->automaticDraw) ParticleSystem_DrawIt(s);
}

void ParticleSystem_DrawAtDepth(float depth) {
  for (int32_t s = 0; s < ParticleSystem_TableSize(); ++s) {
    const CParticleSystem* ps = ParticleSystem_Get(s);
    if (ps && ps->automaticDraw && std::fabs(ps->depth - depth) < 0.01f) ParticleSystem_DrawIt(s);
  }
}

float ParticleSystem_GetMaxDepth() { return ParticleSystem_GetNextDepth(INFINITY); }

float ParticleSystem_GetNextDepth(float d) {
  float best = kNoDepth;
  bool found = false;
  for (int32_t s = 0; s < ParticleSystem_TableSize(); ++s) {
    const CParticleSystem* ps = ParticleSystem_Get(s);
    if (ps && ps->automaticDraw && ps->depth < d && (!found || ps->depth > best)) {
      best = ps->depth;
      found = true;
    }
  }
  return found ? best : kNoDepth;
}
