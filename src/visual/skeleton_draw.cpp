// Drawing skeletons: the attachment renderer (regions and meshes as triangle lists, slot
// blend modes, the black tint uniform, clipping), the outlines of bounding polygons, the
// draw builtins' variants, and the slots under a point.
#include <cmath>

#include "core/instance.h"
#include "data/ds.h"
#include "data/ds_types.h"
#include "core/rvalue.h"
#include "gfx/draw_colour.h"
#include "gfx/gpu_state.h"
#include "gfx/gr_batch.h"
#include "gfx/matrix_transform.h"
#include "gfx/shader.h"
#include "gfx/shader_device.h"
#include "gfx/texture.h"
#include "skeleton/skeleton_kit.h"
#include "visual/skeleton_sprite.h"
#include "visual/sprite.h"

namespace {

// The skeleton draw's state.
struct SkeletonDrawState {
  // The shader the tint uniform was looked up in, its handle (-1: none), and the values
  // last sent (-1: none yet); the tinted draw refreshes them when the shader changes.
  const Shader* tintShader = nullptr;
  int tintUniform = -1;
  float tintSent[4] = {-1, -1, -1, -1};
  // World vertices of the attachment being drawn, reused from draw to draw.
  std::vector<float> scratch;
};
SkeletonDrawState g_skeletonDraw;
constexpr uint32_t kAddressWrap = 0, kAddressClamp = 1;  // sampler address states

uint32_t Byte(float v) {
  const float c = v * 255.0f;
  return c <= 0 ? 0u : (c >= 255.0f ? 255u : uint32_t(c));
}

// Colour and alpha take the same pair of factors, so RenderSkeleton has to save and restore all
// four states.
void SetBlend(uint32_t source, uint32_t destination) {
  GR_State_SetRenderState(RS_SRCBLEND, source);
  GR_State_SetRenderState(RS_DESTBLEND, destination);
  GR_State_SetRenderState(RS_SRCBLENDALPHA, source);
  GR_State_SetRenderState(RS_DESTBLENDALPHA, destination);
}

// Premultiplied pages change just the source factor of the normal and additive modes; multiply and
// screen use one pair for both kinds. A mode outside the four blends like normal without
// premultiplication.
void BlendFor(int mode, bool premultiplied) {
  switch (mode) {
    case skel::BLEND_NORMAL: return premultiplied ? SetBlend(2, 6) : SetBlend(5, 6);
    case skel::BLEND_ADDITIVE: return premultiplied ? SetBlend(2, 2) : SetBlend(5, 2);
    case skel::BLEND_MULTIPLY: return SetBlend(9, 6);
    case skel::BLEND_SCREEN: return SetBlend(2, 4);
    default: return SetBlend(5, 6);
  }
}

// Expands the index list into separate vertices, since the batch takes a plain triangle list: a
// region's 6 indices over 4 corners become 6 vertices. A vertex is u, v, colour, x, y, z, six
// 4-byte values, hence 24. Nothing is drawn when the texture has no device object or the batch
// gives no room.
void DrawTriangles(int texture, const float* vertices, const float* uvs, const uint16_t* indices, int indexCount,
                   uint32_t colour) {
  if (indexCount <= 0) return;
  D3DTexture* t = GR_Texture_GetD3D(texture);
  if (!t) return;
  const float z = GR_GetDepth();
  auto* v = static_cast<GRVertexTextured*>(GR_Batch_Alloc(PR_TRIANGLELIST, t, 24, indexCount));
  if (!v) return;
  for (int i = 0; i < indexCount; ++i) {
    const int k = indices[i];
    v[i] = {uvs[2 * k], uvs[2 * k + 1], colour, vertices[2 * k], vertices[2 * k + 1], z};
  }
}

// Untextured, so the vertex is just x, y, z and colour, 16 bytes, and the batch gets a null
// texture.
void Line(float x1, float y1, float x2, float y2, uint32_t colour) {
  const float z = GR_GetDepth();
  auto* v = static_cast<GRVertexColour*>(GR_Batch_Alloc(PR_LINELIST, nullptr, 16, 2));
  if (!v) return;
  v[0] = {x1, y1, z, colour};
  v[1] = {x2, y2, z, colour};
}

// A temporary state for drawing without an instance's own.
struct TemporaryState {
  explicit TemporaryState(CSkeletonSprite* sprite) : state(new CSkeletonInstance(sprite)) {}
  ~TemporaryState() { delete state; }
  CSkeletonInstance* state;
};

// Changes only what differs, because SetAnimation puts the frame back to 0 and SetSkin puts the
// slots back to their setup pose; doing either on each draw would restart the animation or drop
// attachments the game had set. A null animation selects the first one again each time, and a null
// skin selects the default skin.
void ChooseAnimationAndSkin(CSkeletonInstance* s, const char* animation, const char* skin) {
  if (!s->skeleton) return;
  const std::string current = s->GetTrackAnimationName(0);
  if (!animation || current.empty() || current != animation) s->SetAnimation(animation);
  if (!skin || s->GetSkinName() != skin) s->SetSkin(skin);
}

}  // namespace

// Walks the slots in draw order and sends each region or mesh to the batch, with clipping
// attachments switching the clipper on for the slots that follow. World vertices are built from
// the bones as they stand, so the skeleton must have been posed and its world transforms updated
// first. The blend and sampler states it changes are put back at the end.
void CSkeletonSprite::RenderSkeleton(skel::Skeleton* skeleton, uint32_t colour, float alpha) {
  if (!skeleton) return;
  uint32_t saved[4] = {};
  const bool blendModes = g_DrawSwitches.skeletonBlendModes;
  if (blendModes) {
    saved[0] = GR_State_GetRenderState(RS_SRCBLEND);
    saved[1] = GR_State_GetRenderState(RS_DESTBLEND);
    saved[2] = GR_State_GetRenderState(RS_SRCBLENDALPHA);
    saved[3] = GR_State_GetRenderState(RS_DESTBLENDALPHA);
  }
  // Each page wraps its coordinates on the axes it repeats and stops at its edges on the
  // others; the caller's addressing is put back after.
  const uint32_t savedAddress[2] = {GR_State_GetSamplerState(0, SS_CLAMPU), GR_State_GetSamplerState(0, SS_CLAMPV)};
  // The colour word holds red in its lowest byte: 0x0000FF gives tr = 1, tg = 0, tb = 0. The
  // factors scale both the vertex colour and the dark tint.
  const float tr = float(colour & 0xFF) / 255.0f, tg = float((colour >> 8) & 0xFF) / 255.0f,
              tb = float((colour >> 16) & 0xFF) / 255.0f;
  const Shader* shader = Shader_Current();
  bool shaderChanged = false;
  // The uniform is looked up once per change of shader, not per slot. The flag forces the first
  // tinted slot to send its values even if they equal the last ones, since those went to another
  // shader.
  if (shader != g_skeletonDraw.tintShader) {
    g_skeletonDraw.tintShader = shader;
    g_skeletonDraw.tintUniform = shader ? Shader_GetUniform(shader, "tw_SpineTintBlackColour") : -1;
    shaderChanged = true;
  }
  for (size_t order = 0; order < skeleton->drawOrder.size(); ++order) {
    const int slotIndex = skeleton->drawOrder[order];
    const skel::Slot& slot = skeleton->slots[size_t(slotIndex)];
    const skel::Attachment* a = slot.attachment;
    if (!a) continue;
    if (blendModes) BlendFor(slot.data->blendMode, premultipliedAlpha);
    const skel::Colour white;
    const skel::Colour& ac =
        a->type == skel::AttachmentType::Region || a->type == skel::AttachmentType::Mesh ? a->colour : white;
    const skel::Colour& sk = skeleton->colour;
    // Four factors multiply per channel: skeleton, slot, attachment and the caller's colour or
    // alpha. The result is packed as alpha, blue, green, red from the top byte down, the same
    // red-lowest order as the incoming colour.
    const uint32_t word = (Byte(sk.a * slot.colour.a * ac.a * alpha) << 24) |
                          (Byte(sk.b * slot.colour.b * ac.b * tb) << 16) |
                          (Byte(sk.g * slot.colour.g * ac.g * tg) << 8) | Byte(sk.r * slot.colour.r * ac.r * tr);
    if (g_skeletonDraw.tintUniform >= 0) {
      // A slot without a dark colour sends black, which also replaces the value left by an earlier
      // slot that had one.
      const skel::Colour dark = slot.data->hasDark ? slot.dark : skel::Colour{0, 0, 0, 1};
      const float tint[4] = {dark.r * tr, dark.g * tg, dark.b * tb, alpha};
      const float* sent = g_skeletonDraw.tintSent;
      if (shaderChanged || tint[0] != sent[0] || tint[1] != sent[1] || tint[2] != sent[2] || tint[3] != sent[3]) {
        // Vertices already batched belong to slots with the previous tint, so they must reach the
        // device before the uniform changes. Comparing with the last values sent avoids this flush
        // between slots that share a tint.
        GR_Batch_Flush();
        GR_D3D_SetUniformF(g_skeletonDraw.tintUniform, 4, tint[0], tint[1], tint[2], tint[3]);
        for (int k = 0; k < 4; ++k) g_skeletonDraw.tintSent[k] = tint[k];
        shaderChanged = false;
      }
    }
    // Two triangles over the four corners of a region: 0-1-2 and 2-3-0.
    static const uint16_t kQuad[6] = {0, 1, 2, 2, 3, 0};
    const float* uvs = nullptr;
    const uint16_t* triangles = nullptr;
    int indexCount = 0;
    switch (a->type) {
      case skel::AttachmentType::Region:
        a->WorldVertices(skeleton->bones, slot.bone, g_skeletonDraw.scratch);
        uvs = a->uvs;
        triangles = kQuad;
        indexCount = 6;
        break;
      case skel::AttachmentType::Mesh:
        a->WorldVertices(skeleton->bones, slot.bone, g_skeletonDraw.scratch);
        uvs = a->meshUVs.data();
        triangles = a->triangles.data();
        indexCount = int(a->triangles.size());
        break;
      case skel::AttachmentType::Clipping:
        // Made at the first clipping attachment and kept for later draws, so sprites that never
        // clip carry no clipper.
        if (!clipper) clipper = std::make_unique<skel::SkeletonClipping>();
        clipper->Start(slot, *a, skeleton->bones);
        // Leaves without calling EndSlot, so the clipping just started stays on for the next slots
        // in the draw order.
        continue;
      default:
        // Attachments that are not drawn still report their slot, since the clipping may be due to
        // end at it.
        if (clipper) clipper->EndSlot(slotIndex);
        continue;
    }
    // Set per attachment because neighbouring slots can use pages with different repeat flags.
    GR_State_SetSamplerState(0, SS_CLAMPU, a->repeatX ? kAddressWrap : kAddressClamp);
    GR_State_SetSamplerState(0, SS_CLAMPV, a->repeatY ? kAddressWrap : kAddressClamp);
    if (clipper && clipper->Active()) {
      // The clipper takes a count of triangles, not of indices: a region passes 6 / 3 = 2. Its
      // output has its own vertices, coordinates and indices, so the draw below must not mix them
      // with the attachment's arrays.
      clipper->Clip(g_skeletonDraw.scratch.data(), uvs, triangles, indexCount / 3);
      DrawTriangles(a->texture, clipper->outVertices.data(), clipper->outUVs.data(), clipper->outTriangles.data(),
                    int(clipper->outTriangles.size()), word);
    } else {
      DrawTriangles(a->texture, g_skeletonDraw.scratch.data(), uvs, triangles, indexCount, word);
    }
    if (clipper) clipper->EndSlot(slotIndex);
  }
  // The clipper outlives this draw; ending it here keeps a clip whose end slot was not reached
  // from cutting the next skeleton.
  if (clipper) clipper->End();
  GR_State_SetSamplerState(0, SS_CLAMPU, savedAddress[0]);
  GR_State_SetSamplerState(0, SS_CLAMPV, savedAddress[1]);
  if (blendModes) {
    GR_State_SetRenderState(RS_SRCBLEND, saved[0]);
    GR_State_SetRenderState(RS_DESTBLEND, saved[1]);
    GR_State_SetRenderState(RS_SRCBLENDALPHA, saved[2]);
    GR_State_SetRenderState(RS_DESTBLENDALPHA, saved[3]);
  }
}

// Draws the enclosing box as four lines, then the polygons themselves, in the current draw colour
// rather than the skeleton's. The bounds must already match the pose.
void CSkeletonSprite::DrawBounds(const skel::SkeletonBounds& b) {
  const uint32_t c = GR_Draw_GetColour();
  Line(b.minX, b.minY, b.minX, b.maxY, c);
  Line(b.minX, b.maxY, b.maxX, b.maxY, c);
  Line(b.maxX, b.maxY, b.maxX, b.minY, c);
  Line(b.maxX, b.minY, b.minX, b.minY, c);
  for (const auto& p : b.polygons) {
    const size_t n = p.size() / 2;
    for (size_t i = 0; i < n; ++i) {
      // The modulo closes the outline: with 4 points the last edge runs from 3 back to 0.
      const size_t j = (i + 1) % n;
      Line(p[2 * i], p[2 * i + 1], p[2 * j], p[2 * j + 1], c);
    }
  }
}

// Uses the persistent state of the instance now drawing its sprite and passes that instance to
// Pose, so its skeleton event is sent and a changed pose marks its box dirty. With no such state
// it falls through to a temporary one at the first animation and default skin.
void CSkeletonSprite::Draw(float frame, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                           float alpha) {
  skel::g_Skeleton.yDown = true;
  CInstance* instance = g_Visual.spriteDrawingInstance;
  CSkeletonInstance* s = instance ? Skeleton_InstanceState(instance) : nullptr;
  if (s && s->skeleton) {
    s->Pose(frame, x, y, xscale, yscale, angle, instance, nullptr);
    RenderSkeleton(s->skeleton.get(), colour, alpha);
    if (s->drawCollision) DrawBounds(*s->bounds);
    return;
  }
  DrawWithAnimation(nullptr, nullptr, frame, x, y, xscale, yscale, angle, colour, alpha, nullptr);
}

// An instance's state, when there is one, is changed and posed in place, so the chosen animation
// and skin stay with it after the draw. Pose gets no instance here, so this draw sends no pose
// event and leaves the instance's box alone.
void CSkeletonSprite::DrawWithAnimation(const char* animation, const char* skin, float frame, float x, float y,
                                        float xscale, float yscale, float angle, uint32_t colour, float alpha,
                                        CInstance* instance) {
  if (!IsValid()) return;
  skel::g_Skeleton.yDown = true;
  CSkeletonInstance* s = instance ? Skeleton_InstanceState(instance) : nullptr;
  std::unique_ptr<TemporaryState> temporary;
  if (!s) {
    temporary = std::make_unique<TemporaryState>(this);
    s = temporary->state;
  }
  ChooseAnimationAndSkin(s, animation, skin);
  s->Pose(frame, x, y, xscale, yscale, angle, nullptr, nullptr);
  RenderSkeleton(s->skeleton.get(), colour, alpha);
}

// The temporary state starts fresh, so animation and skin are set without comparing. The animation
// must come before PoseAtTime, which converts the time with the current animation's duration.
void CSkeletonSprite::DrawAtTime(const char* animation, const char* skin, float time, float x, float y,
                                 float xscale, float yscale, float angle, uint32_t colour, float alpha) {
  if (!IsValid()) return;
  skel::g_Skeleton.yDown = true;
  TemporaryState t(this);
  t.state->SetAnimation(animation);
  t.state->SetSkin(skin);
  t.state->PoseAtTime(time, x, y, xscale, yscale, angle);
  RenderSkeleton(t.state->skeleton.get(), colour, alpha);
}

// Works on a copy so that the source keeps its own animation, skin, frame and pose.
void CSkeletonSprite::DrawForInstance(CSkeletonInstance* source, const char* animation, const char* skin,
                                      float frame, float x, float y, float xscale, float yscale, float angle,
                                      uint32_t colour, float alpha) {
  if (!source || !source->skeleton) return;
  skel::g_Skeleton.yDown = true;
  std::unique_ptr<CSkeletonInstance> copy(CSkeletonInstance::CopyFrom(*source));
  if (!copy->skeleton) return;
  copy->SetAnimation(animation);
  copy->SetSkin(skin);
  copy->Pose(frame, x, y, xscale, yscale, angle, nullptr, nullptr);
  // SetSkin and Pose may have replaced what the slots show. Attachments made from sprites are put
  // back by name, pointing at the copy's own objects; those that come from skins follow the new
  // skin and animation.
  for (size_t i = 0; i < source->skeleton->slots.size(); ++i) {
    const skel::Attachment* shown = source->skeleton->slots[i].attachment;
    if (!shown) continue;
    for (const auto& a : copy->attachments)
      if (a->name == shown->name) copy->skeleton->slots[i].attachment = a.get();
  }
  RenderSkeleton(copy->skeleton.get(), colour, alpha);
}

void CSkeletonSprite::DrawCollision(const char* animation, float frame, float x, float y, float xscale, float yscale,
                                    float angle, CSprite* sprite) {
  if (!IsValid()) return;
  skel::g_Skeleton.yDown = true;
  TemporaryState t(this);
  t.state->SetAnimation(animation);
  t.state->SetSkin(nullptr);
  // The sprite is passed so that frames are converted at its playback rate.
  t.state->Pose(frame, x, y, xscale, yscale, angle, nullptr, sprite);
  DrawBounds(*t.state->bounds);
}

namespace {

// (y_{i+1} - y_i)(px - x_i) - (x_{i+1} - x_i)(py - y_i) for the edge i -> i+1.
float EdgeSide(const float* p, size_t i, size_t j, float px, float py) {
  // For the edge (0,0) to (10,0) and the point (5,5) this is 0 * 5 - 10 * 5 = -50; on the other
  // side, at (5,-5), it is +50. A point on the edge gives 0.
  return (p[2 * j + 1] - p[2 * i + 1]) * (px - p[2 * i]) - (p[2 * j] - p[2 * i]) * (py - p[2 * i + 1]);
}

// A point is inside when it lies strictly on the same side of all edges, so points on an edge do
// not count. Regions and mesh triangles want the negative side, bounding polygons the positive
// one. The slot must have an attachment.
bool SlotContains(const skel::Skeleton& skeleton, const skel::Slot& slot, float px, float py) {
  const skel::Attachment* a = slot.attachment;
  std::vector<float> w;
  a->WorldVertices(skeleton.bones, slot.bone, w);
  const size_t n = w.size() / 2;
  switch (a->type) {
    case skel::AttachmentType::Region:
      for (size_t i = 0; i < 4; ++i)
        if (!(EdgeSide(w.data(), i, (i + 1) % 4, px, py) < 0)) return false;
      return true;
    case skel::AttachmentType::BoundingBox:
      // Without this an empty polygon would skip the loop and count as a hit.
      if (n < 2) return false;
      for (size_t i = 0; i < n; ++i)
        if (!(EdgeSide(w.data(), i, (i + 1) % n, px, py) > 0)) return false;
      return true;
    case skel::AttachmentType::Mesh:
      for (size_t t = 0; t + 2 < a->triangles.size(); t += 3) {
        const uint16_t* k = &a->triangles[t];
        const float tri[6] = {w[2 * k[0]], w[2 * k[0] + 1], w[2 * k[1]], w[2 * k[1] + 1], w[2 * k[2]], w[2 * k[2] + 1]};
        if (EdgeSide(tri, 0, 1, px, py) < 0 && EdgeSide(tri, 1, 2, px, py) < 0 && EdgeSide(tri, 2, 0, px, py) < 0)
          return true;
      }
      return false;
    default:
      return false;
  }
}

}  // namespace

void CSkeletonSprite::FindSlotsAt(CInstance* instance, const char* animation, const char* skin, float frame, float x,
                                  float y, float xscale, float yscale, float angle, float px, float py,
                                  int32_t list) {
  // Cleared before anything can fail, so a caller finds an empty list rather than old results.
  DsList_Clear(list);
  if (!IsValid()) return;
  skel::g_Skeleton.yDown = true;
  CSkeletonInstance* s = instance ? Skeleton_InstanceState(instance) : nullptr;
  std::unique_ptr<TemporaryState> temporary;
  if (s) {
    if (animation) s->SetAnimation(animation);
    if (skin) s->SetSkin(skin);
  } else {
    temporary = std::make_unique<TemporaryState>(this);
    s = temporary->state;
  }
  // Passing the instance sends its skeleton event, so bones moved there are part of what is
  // tested.
  s->Pose(frame, x, y, xscale, yscale, angle, instance, nullptr);
  if (!s->skeleton) return;
  std::vector<std::string> hits;
  for (int slotIndex : s->skeleton->drawOrder) {
    const skel::Slot& slot = s->skeleton->slots[size_t(slotIndex)];
    if (slot.attachment && SlotContains(*s->skeleton, slot, px, py)) hits.push_back(slot.data->name);
  }
  CDS_List* l = DsList_Get(list);
  if (!l) return;
  // Hits were gathered in draw order, where later slots cover earlier ones; going backwards puts
  // the topmost slot first in the list.
  for (auto it = hits.rbegin(); it != hits.rend(); ++it) {
    RValue v;
    RValue_MakeString(&v, it->c_str());
    l->Add(&v);
    RValue_Free(&v);
  }
}
