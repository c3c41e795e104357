// Skeleton JSON through json-c. Every reference by name is resolved and every index and
// count is checked against what the text really holds: a skeleton that does not add up
// is refused with the reason, never read half.
#include <json-c/json.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "skeleton/skeleton_kit.h"

namespace skel {

namespace {

// Carries the reason for a refusal out of whichever reader finds it, however deeply nested.
// ReadSkeletonJson catches it and turns it into the caller's error text, so the readers only
// return normally when what they read was accepted.
struct Fail {
  std::string text;
};

// Gives a borrowed pointer: looking a member up takes no reference, so callers never release it
// and it lives as long as the root object. json-c holds a JSON null as a null pointer, so a null
// member reads like an absent one. A null or non-object `o` also gives null, which lets lookups be
// chained without checks.
json_object* Member(json_object* o, const char* key) {
  json_object* v = nullptr;
  if (!o || !json_object_is_type(o, json_type_object) || !json_object_object_get_ex(o, key, &v)) return nullptr;
  return v;
}

// The type is tested first because json-c would otherwise convert strings and booleans to numbers.
// Here a member of the wrong type counts as absent and takes the fallback.
float Float(json_object* o, const char* key, float fallback) {
  json_object* v = Member(o, key);
  if (!v) return fallback;
  if (!json_object_is_type(v, json_type_double) && !json_object_is_type(v, json_type_int)) return fallback;
  return float(json_object_get_double(v));
}

// A number with a fraction is accepted and cut towards zero, so 3.9 reads as 3.
int Int(json_object* o, const char* key, int fallback) {
  json_object* v = Member(o, key);
  if (!v || (!json_object_is_type(v, json_type_double) && !json_object_is_type(v, json_type_int))) return fallback;
  return int(json_object_get_int(v));
}

// The text is copied into the returned string, because json-c owns the buffer and frees it with
// the object.
std::string String(json_object* o, const char* key, const std::string& fallback = "") {
  json_object* v = Member(o, key);
  if (!v || !json_object_is_type(v, json_type_string)) return fallback;
  return json_object_get_string(v);
}

bool Bool(json_object* o, const char* key, bool fallback) {
  json_object* v = Member(o, key);
  if (!v || !json_object_is_type(v, json_type_boolean)) return fallback;
  return json_object_get_boolean(v) != 0;
}

// Lets a caller tell a string that was given from a fallback, which String alone cannot show.
bool HasString(json_object* o, const char* key) {
  json_object* v = Member(o, key);
  return v && json_object_is_type(v, json_type_string);
}

// "rrggbbaa" or "rrggbb" hex.
Colour ParseColour(const std::string& hex, bool* ok) {
  Colour c;
  *ok = hex.size() == 8 || hex.size() == 6;
  if (!*ok) return c;
  // Each character is checked because strtol takes signs and leading blanks and stops quietly at
  // the first bad digit, so a malformed colour would otherwise pass as some other one.
  for (char ch : hex)
    if (!std::isxdigit(static_cast<unsigned char>(ch))) {
      *ok = false;
      return c;
    }
  // Turns the two digits at `at` into 0 to 1. For "ff8000" the channels are 255/255 = 1, 128/255 =
  // about 0.502 and 0, and with no fourth pair the alpha is 1.
  auto byte = [&](size_t at) { return float(std::strtol(hex.substr(at, 2).c_str(), nullptr, 16)) / 255.0f; };
  c.r = byte(0);
  c.g = byte(2);
  c.b = byte(4);
  c.a = hex.size() == 8 ? byte(6) : 1.0f;
  return c;
}

// An absent colour, or one that is not a string, takes the fallback, but a string that does not
// parse refuses the whole skeleton.
Colour ColourOf(json_object* o, const char* key, const Colour& fallback) {
  if (!HasString(o, key)) return fallback;
  bool ok = false;
  const Colour c = ParseColour(String(o, key), &ok);
  if (!ok) throw Fail{std::string("bad colour \"") + String(o, key) + "\""};
  return c;
}

// An absent member or one that is not an array gives an empty vector, so callers judge the result
// by its size alone.
std::vector<float> FloatArray(json_object* o, const char* key) {
  std::vector<float> out;
  json_object* a = Member(o, key);
  if (!a || !json_object_is_type(a, json_type_array)) return out;
  const size_t n = json_object_array_length(a);
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) out.push_back(float(json_object_get_double(json_object_array_get_idx(a, i))));
  return out;
}

// Null and non-array values count as length 0, which lets the reading loops run over an optional
// list without testing for it first.
size_t ArrayLength(json_object* a) {
  return a && json_object_is_type(a, json_type_array) ? json_object_array_length(a) : 0;
}

// An unknown blend name falls back to normal and is not refused, unlike an unknown bone transform
// mode or path mode.
int BlendOf(const std::string& s) {
  if (s == "additive") return BLEND_ADDITIVE;
  if (s == "multiply") return BLEND_MULTIPLY;
  if (s == "screen") return BLEND_SCREEN;
  return BLEND_NORMAL;
}

// `count` vertices: plain (x, y) pairs when the array holds exactly those, else weighted
// runs of {bone count n, then n times (bone, x, y, weight)} that must use the array up
// exactly and name bones that exist.
void ReadVertices(const SkeletonData& data, Attachment& at, size_t count, const std::string& where) {
  at.vertexCount = int(count);
  // The two forms cannot be confused: a weighted vertex takes at least five numbers (a count and
  // one bone of four), so a weighted array is always longer than two per vertex. Plain vertices
  // stay as they are and `weightBones` gets nothing.
  if (at.vertices.size() == count * 2) return;
  const std::vector<float> runs = std::move(at.vertices);
  at.vertices.clear();
  auto bad = [&](const char* reason) {
    return Fail{std::string("vertex count does not match the vertices: ") + reason + where};
  };
  size_t i = 0;
  for (size_t v = 0; v < count; ++v) {
    if (i >= runs.size()) throw bad("weighted vertices end early");
    const float n = runs[i++];
    // The range is tested before the cast, since converting a float that does not fit an int is
    // undefined. Writing it as a negated "in range" also refuses NaN, and the round trip through
    // int refuses fractions such as 1.5.
    if (!(n >= 1 && n <= float(data.bones.size())) || float(int(n)) != n)
      throw bad("weighted vertex with a bad bone count");
    // `i` never passes the end here, so the subtraction cannot wrap. The check covers the whole
    // run, which lets the loop below read four numbers per bone without testing again.
    if (runs.size() - i < size_t(n) * 4) throw bad("weighted vertices end early");
    at.weightBones.push_back(int(n));
    for (int k = 0; k < int(n); ++k, i += 4) {
      const float bone = runs[i];
      if (!(bone >= 0 && bone < float(data.bones.size())) || float(int(bone)) != bone)
        throw bad("weighted vertex names no bone");
      at.weightBones.push_back(int(bone));
      at.vertices.insert(at.vertices.end(), {runs[i + 1], runs[i + 2], runs[i + 3]});
    }
  }
  // Numbers left after the last vertex mean that the count and the array disagree, even though
  // each run was well formed.
  if (i != runs.size()) throw bad("vertices left over");
}

// Fills one attachment according to its type and stores it only at the end, so a refusal part way
// leaves nothing of it in the skin. Region and mesh attachments need an atlas that holds their
// path; the other types never look at it.
void ReadAttachment(SkeletonData& data, const Atlas* atlas, int slot, const std::string& name, json_object* a,
                    Skin& skin) {
  Attachment at;
  // The names fall back in a chain: the key in the skin gives the name, and the name gives the
  // atlas path. With key "hand" and neither member present, both are "hand".
  at.name = String(a, "name", name);
  at.path = String(a, "path", at.name);
  const std::string type = String(a, "type", "region");
  at.colour = ColourOf(a, "color", Colour{});
  const std::string where = " (attachment " + name + " of slot " + data.slots[size_t(slot)].name + ")";
  auto region = [&]() -> const AtlasRegion* {
    const AtlasRegion* r = atlas ? atlas->FindRegion(at.path) : nullptr;
    if (!r) throw Fail{"region not found in atlas: " + at.path + where};
    return r;
  };
  // Copies the page's repeat flags into the attachment and returns its texture. A page index
  // outside the atlas gives -1 and leaves the flags untouched.
  auto page = [&](const AtlasRegion* r) {
    if (!atlas || size_t(r->page) >= atlas->pages.size()) return -1;
    const AtlasPage& p = atlas->pages[size_t(r->page)];
    at.repeatX = p.repeatX;
    at.repeatY = p.repeatY;
    return p.texture;
  };
  auto points = [&]() {
    at.vertices = FloatArray(a, "vertices");
    // The default count suits plain pairs only: 8 numbers give 4 vertices. Weighted vertices need
    // an explicit "vertexCount", since the length of their array does not tell how many there are.
    const int count = Int(a, "vertexCount", int(at.vertices.size() / 2));
    if (count < 0 || count > 65535) throw Fail{"vertex count out of range" + where};
    ReadVertices(data, at, size_t(count), where);
  };
  if (type == "region") {
    at.type = AttachmentType::Region;
    at.x = Float(a, "x", 0);
    at.y = Float(a, "y", 0);
    at.rotation = Float(a, "rotation", 0);
    at.scaleX = Float(a, "scaleX", 1);
    at.scaleY = Float(a, "scaleY", 1);
    at.width = Float(a, "width", 32);
    at.height = Float(a, "height", 32);
    at.region = region();
    at.texture = page(at.region);
    // Comes last, once the placement, the size and the region have been filled in.
    at.UpdateOffset();
  } else if (type == "mesh") {
    at.type = AttachmentType::Mesh;
    at.regionUVs = FloatArray(a, "uvs");
    at.vertices = FloatArray(a, "vertices");
    // A mesh has as many vertices as it has uv pairs. The limit keeps each vertex index within the
    // uint16_t used for triangles: with 65535 vertices the highest index is 65534.
    if (at.regionUVs.size() % 2 != 0 || at.regionUVs.size() / 2 > 65535)
      throw Fail{"mesh uvs and vertices do not match" + where};
    ReadVertices(data, at, at.regionUVs.size() / 2, where);
    json_object* t = Member(a, "triangles");
    const size_t n = ArrayLength(t);
    if (n % 3 != 0) throw Fail{"mesh triangle list is not whole triangles" + where};
    for (size_t i = 0; i < n; ++i) {
      const int v = json_object_get_int(json_object_array_get_idx(t, i));
      // Checked while the index is still an int. After the narrowing to uint16_t a negative or too
      // large index would look like a valid one.
      if (v < 0 || v >= at.vertexCount) throw Fail{"mesh triangle index out of range" + where};
      at.triangles.push_back(uint16_t(v));
    }
    at.region = region();
    at.texture = page(at.region);
    at.UpdateMeshUVs();
  } else if (type == "boundingbox") {
    at.type = AttachmentType::BoundingBox;
    points();
  } else if (type == "clipping") {
    at.type = AttachmentType::Clipping;
    points();
    const std::string end = String(a, "end");
    // With no end slot named, -1 is stored. A name that is given has to resolve, so -1 never
    // stands for a misspelt slot.
    at.endSlot = end.empty() ? -1 : data.FindSlot(end);
    if (!end.empty() && at.endSlot < 0) throw Fail{"clipping end slot not found: " + end + where};
  } else if (type == "point") {
    at.type = AttachmentType::Point;
    at.x = Float(a, "x", 0);
    at.y = Float(a, "y", 0);
    at.rotation = Float(a, "rotation", 0);
  } else if (type == "path") {
    at.type = AttachmentType::Path;
    points();
    at.closed = Bool(a, "closed", false);
    // Each point of the path is (in handle, point, out handle).
    if (at.vertexCount % 3 != 0 || at.vertexCount < 6) throw Fail{"path is not whole points of three" + where};
  } else {
    throw Fail{"unknown attachment type: " + type + where};
  }
  // The key is the slot with the name used in the skin, not `at.name`, which the "name" member may
  // have changed. Lookups in the skin therefore have to use the skin's own name for it.
  skin.attachments[{slot, name}] = std::move(at);
}

// The slots must have been read already, because each slot name is resolved to its index here and
// an unknown one is refused.
void ReadSkinAttachments(SkeletonData& data, const Atlas* atlas, json_object* attachments, Skin& skin) {
  if (!attachments) return;
  json_object_object_foreach(attachments, slotName, slotMap) {
    const int slot = data.FindSlot(slotName);
    if (slot < 0) throw Fail{std::string("skin slot not found: ") + slotName};
    json_object_object_foreach(slotMap, attachmentName, a) ReadAttachment(data, atlas, slot, attachmentName, a, skin);
  }
}

// Takes both layouts: an array of objects with "name" and "attachments", or an object that maps
// each skin name straight to its attachments.
void ReadSkins(SkeletonData& data, const Atlas* atlas, json_object* skins) {
  if (!skins) return;
  if (json_object_is_type(skins, json_type_array)) {
    for (size_t i = 0; i < ArrayLength(skins); ++i) {
      json_object* s = json_object_array_get_idx(skins, i);
      auto skin = std::make_unique<Skin>();
      skin->name = String(s, "name");
      ReadSkinAttachments(data, atlas, Member(s, "attachments"), *skin);
      data.skins.push_back(std::move(skin));
    }
  } else if (json_object_is_type(skins, json_type_object)) {
    json_object_object_foreach(skins, skinName, s) {
      auto skin = std::make_unique<Skin>();
      skin->name = skinName;
      ReadSkinAttachments(data, atlas, s, *skin);
      data.skins.push_back(std::move(skin));
    }
  }
  // The skins are held by unique_ptr, so this plain pointer stays good if the vector grows. It is
  // owned by `data.skins` and must not outlive it. With no skin of that name, `defaultSkin` is
  // left as it was.
  for (auto& s : data.skins)
    if (s->name == "default") data.defaultSkin = s.get();
}

bool IsNumber(json_object* v) {
  return v && (json_object_is_type(v, json_type_double) || json_object_is_type(v, json_type_int));
}

// The samples of the Bezier curve from (0, 0) to (1, 1) with control points (cx1, cy1) and
// (cx2, cy2), at evenly spaced points of its parameter between the ends.
void SampleCurve(float cx1, float cy1, float cx2, float cy2, std::vector<float>& out) {
  for (int i = 1; i <= kCurveSamples; ++i) {
    const float u = float(i) / float(kCurveSamples + 1), v = 1 - u;
    const float w1 = 3 * v * v * u, w2 = 3 * v * u * u, w3 = u * u * u;
    out.push_back(w1 * cx1 + w2 * cx2 + w3);
    out.push_back(w1 * cy1 + w2 * cy2 + w3);
  }
}

// A key's curve to the next key: none or "linear", "stepped", or a Bezier curve given as
// [cx1, cy1, cx2, cy2] or as "curve": cx1 with "c2": cy1, "c3": cx2, "c4": cy2.
void ReadCurve(json_object* k, Timeline& t, const Animation& anim) {
  json_object* c = Member(k, "curve");
  const auto bad = [&]() { return Fail{"bad key curve in animation " + anim.name}; };
  // Both entries are pushed before anything else is decided, so `stepped` and `curve` keep one
  // entry per key, in step with `times`. As pushed they stand for a linear key.
  t.stepped.push_back(0);
  t.curve.push_back(-1);
  if (!c) return;
  if (json_object_is_type(c, json_type_string)) {
    const std::string kind = json_object_get_string(c);
    if (kind == "stepped") t.stepped.back() = 1;
    else if (kind != "linear") throw bad();
    return;
  }
  float p[4];
  if (json_object_is_type(c, json_type_array)) {
    if (json_object_array_length(c) != 4) throw bad();
    for (size_t i = 0; i < 4; ++i) {
      json_object* v = json_object_array_get_idx(c, i);
      if (!IsNumber(v)) throw bad();
      p[i] = float(json_object_get_double(v));
    }
  } else if (IsNumber(c)) {
    p[0] = float(json_object_get_double(c));
    // In the spread-out form the missing parts have defaults, so "curve": 0.25 alone gives the
    // control points (0.25, 0) and (1, 1).
    p[1] = Float(k, "c2", 0);
    p[2] = Float(k, "c3", 1);
    p[3] = Float(k, "c4", 1);
  } else {
    throw bad();
  }
  // A number that is finite as a double can still overflow to infinity as a float, and such a
  // value would spoil every sample.
  for (float v : p)
    if (!std::isfinite(v)) throw bad();
  // The offset is taken before the samples are added, so it points at this key's first float in
  // the shared `curves`. The first curved key of a timeline gets 0 and the second gets 2 *
  // kCurveSamples, whatever linear or stepped keys lie between.
  t.curve.back() = int32_t(t.curves.size());
  SampleCurve(p[0], p[1], p[2], p[3], t.curves);
}

// Keys of one timeline: their times (ascending), curves, and the values `read` takes from each.
template <typename ReadKey>
void ReadKeys(json_object* keys, Timeline& t, Animation& anim, ReadKey read) {
  float last = -1;
  for (size_t i = 0; i < ArrayLength(keys); ++i) {
    json_object* k = json_object_array_get_idx(keys, i);
    const float time = Float(k, "time", 0);
    // Equal times are allowed, so several keys may share one moment; only a step backwards is
    // refused.
    if (time < last) throw Fail{"timeline keys out of order in animation " + anim.name};
    last = time;
    t.times.push_back(time);
    ReadCurve(k, t, anim);
    // Runs after the time has been pushed, because the event reader takes its time from
    // `t.times.back()`.
    read(k);
    // The duration is the latest key time over all timelines of the animation, as each call can
    // only raise it.
    anim.duration = std::max(anim.duration, time);
  }
}

// A draw-order key: the slots named in "offsets" (in slot order) move by their offsets,
// the others keep their order in the places left. No offsets: the setup order (empty).
std::vector<int> ReadDrawOrder(const SkeletonData& data, json_object* key, const Animation& anim) {
  json_object* offsets = Member(key, "offsets");
  const size_t n = ArrayLength(offsets), slots = data.slots.size();
  if (n == 0) return {};
  const std::string where = " (draw order of animation " + anim.name + ")";
  if (n > slots) throw Fail{"more draw-order offsets than slots" + where};
  std::vector<int> order(slots, -1), unchanged;
  size_t original = 0;
  for (size_t i = 0; i < n; ++i) {
    json_object* o = json_object_array_get_idx(offsets, i);
    const int slot = data.FindSlot(String(o, "slot"));
    if (slot < 0) throw Fail{"draw-order slot not found: " + String(o, "slot") + where};
    // `original` is one past the last slot handled, so this refuses a slot named twice as well as
    // slots out of order.
    if (size_t(slot) < original) throw Fail{"draw-order offsets out of slot order" + where};
    while (original != size_t(slot)) unchanged.push_back(int(original++));
    // `original` equals the slot's own index by now, so the offset counts from its setup place. It
    // is added as a long and tested for being negative before the cast to size_t.
    const long place = long(original) + Int(o, "offset", 0);
    if (place < 0 || size_t(place) >= slots || order[size_t(place)] != -1)
      throw Fail{"draw-order offset out of range" + where};
    order[size_t(place)] = int(original++);
  }
  while (original < slots) unchanged.push_back(int(original++));
  // Goes from the last place to the first because `unchanged` is used up from its back, which
  // keeps those slots in their rising order.
  for (size_t i = slots; i-- > 0;)
    if (order[i] == -1) {
      if (unchanged.empty()) throw Fail{"draw-order offsets do not add up" + where};
      order[i] = unchanged.back();
      unchanged.pop_back();
    }
  return order;
}

// The index of the constraint an animation names; refused when there is none.
template <typename ConstraintData>
int ConstraintNamed(const std::vector<ConstraintData>& list, const std::string& name, const char* kind) {
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].name == name) return int(i);
  throw Fail{std::string("animation ") + kind + " constraint not found: " + name};
}

// Builds the animation aside and adds it to the data at the end. Bones, slots, events and
// constraints must be read beforehand, since names are resolved here to indices or pointers. An
// unknown target is refused, while an unknown kind of bone, slot or path timeline is skipped.
void ReadAnimation(SkeletonData& data, const char* name, json_object* a) {
  Animation anim;
  anim.name = name;
  if (json_object* bones = Member(a, "bones")) {
    json_object_object_foreach(bones, boneName, timelines) {
      const int bone = data.FindBone(boneName);
      if (bone < 0) throw Fail{std::string("animation bone not found: ") + boneName};
      json_object_object_foreach(timelines, kind, keys) {
        Timeline t;
        t.target = bone;
        const std::string k = kind;
        if (k == "rotate") {
          t.type = TimelineType::Rotate;
          // "angle" is preferred and "value" is the second choice; with neither, the key holds 0.
          ReadKeys(keys, t, anim, [&](json_object* key) { t.values.push_back(Float(key, "angle", Float(key, "value", 0))); });
        } else if (k == "translate" || k == "scale" || k == "shear") {
          t.type = k == "translate" ? TimelineType::Translate
                   : k == "scale"   ? TimelineType::Scale
                                    : TimelineType::Shear;
          // A missing axis must leave the bone unchanged, which means 1 for a scale and 0 for a
          // translation or shear.
          const float fallback = k == "scale" ? 1.0f : 0.0f;
          ReadKeys(keys, t, anim, [&](json_object* key) {
            t.values.push_back(Float(key, "x", fallback));
            t.values.push_back(Float(key, "y", fallback));
          });
        } else {
          continue;  // a bone timeline of a kind this runtime does not know
        }
        anim.timelines.push_back(std::move(t));
      }
    }
  }
  if (json_object* slots = Member(a, "slots")) {
    json_object_object_foreach(slots, slotName, timelines) {
      const int slot = data.FindSlot(slotName);
      if (slot < 0) throw Fail{std::string("animation slot not found: ") + slotName};
      json_object_object_foreach(timelines, kind, keys) {
        Timeline t;
        t.target = slot;
        const std::string k = kind;
        if (k == "attachment") {
          t.type = TimelineType::Attachment;
          ReadKeys(keys, t, anim, [&](json_object* key) { t.names.push_back(String(key, "name")); });
        } else if (k == "color") {
          t.type = TimelineType::Colour;
          ReadKeys(keys, t, anim, [&](json_object* key) {
            const Colour c = ColourOf(key, "color", Colour{});
            // Four floats per key, in the order r, g, b, a.
            t.values.insert(t.values.end(), {c.r, c.g, c.b, c.a});
          });
        } else {
          continue;
        }
        anim.timelines.push_back(std::move(t));
      }
    }
  }
  if (json_object* events = Member(a, "events")) {
    Timeline t;
    t.type = TimelineType::Event;
    ReadKeys(events, t, anim, [&](json_object* key) {
      const std::string eventName = String(key, "name");
      const EventData* e = data.FindEvent(eventName);
      if (!e) throw Fail{"animation event not found: " + eventName};
      Event ev;
      // Points into `data.events`, so that vector must not grow or be reordered once animations
      // have been read.
      ev.data = e;
      ev.time = t.times.back();
      // The event's own definition supplies whatever the key leaves out, and `hasString` records
      // whether the string came from the key itself.
      ev.intValue = Int(key, "int", e->intValue);
      ev.floatValue = Float(key, "float", e->floatValue);
      ev.hasString = HasString(key, "string");
      ev.stringValue = ev.hasString ? String(key, "string") : e->stringValue;
      t.events.push_back(ev);
    });
    anim.timelines.push_back(std::move(t));
  }
  json_object* drawOrder = Member(a, "drawOrder");
  // Both spellings of the member are accepted, the camel-case one first.
  if (!drawOrder) drawOrder = Member(a, "draworder");
  if (drawOrder) {
    Timeline t;
    t.type = TimelineType::DrawOrder;
    ReadKeys(drawOrder, t, anim, [&](json_object* key) { t.orders.push_back(ReadDrawOrder(data, key, anim)); });
    anim.timelines.push_back(std::move(t));
  }
  if (json_object* ik = Member(a, "ik")) {
    json_object_object_foreach(ik, constraintName, keys) {
      Timeline t;
      t.type = TimelineType::IkMix;
      t.target = ConstraintNamed(data.ik, constraintName, "IK");
      ReadKeys(keys, t, anim, [&](json_object* key) {
        // Five floats per key: mix, softness, bend direction as +1 or -1, then compress and
        // stretch as 1 or 0. The flags are stored as floats so that they fit in the same array.
        t.values.insert(t.values.end(), {Float(key, "mix", 1), Float(key, "softness", 0),
                                         Bool(key, "bendPositive", true) ? 1.0f : -1.0f,
                                         Bool(key, "compress", false) ? 1.0f : 0.0f,
                                         Bool(key, "stretch", false) ? 1.0f : 0.0f});
      });
      anim.timelines.push_back(std::move(t));
    }
  }
  if (json_object* transforms = Member(a, "transform")) {
    json_object_object_foreach(transforms, constraintName, keys) {
      Timeline t;
      t.type = TimelineType::TransformMix;
      t.target = ConstraintNamed(data.transforms, constraintName, "transform");
      ReadKeys(keys, t, anim, [&](json_object* key) {
        // Four floats per key: rotate, translate, scale and shear mix, each 1 when left out.
        t.values.insert(t.values.end(), {Float(key, "rotateMix", 1), Float(key, "translateMix", 1),
                                         Float(key, "scaleMix", 1), Float(key, "shearMix", 1)});
      });
      anim.timelines.push_back(std::move(t));
    }
  }
  json_object* paths = Member(a, "paths");
  if (!paths) paths = Member(a, "path");
  if (paths) {
    json_object_object_foreach(paths, constraintName, timelines) {
      const int target = ConstraintNamed(data.paths, constraintName, "path");
      json_object_object_foreach(timelines, kind, keys) {
        Timeline t;
        t.target = target;
        const std::string k = kind;
        if (k == "position" || k == "spacing") {
          t.type = k == "position" ? TimelineType::PathPosition : TimelineType::PathSpacing;
          // The value's member has the same name as the timeline, so `kind` serves as the key: a
          // "spacing" timeline reads "spacing" from each key.
          ReadKeys(keys, t, anim, [&](json_object* key) { t.values.push_back(Float(key, kind, 0)); });
        } else if (k == "mix") {
          t.type = TimelineType::PathMix;
          ReadKeys(keys, t, anim, [&](json_object* key) {
            t.values.insert(t.values.end(), {Float(key, "rotateMix", 1), Float(key, "translateMix", 1)});
          });
        } else {
          continue;
        }
        anim.timelines.push_back(std::move(t));
      }
    }
  }
  data.animations.push_back(std::move(anim));
}

// The bones a constraint names, each found, none twice; then its target's index.
std::vector<int> ConstraintBones(const SkeletonData& data, json_object* c, const std::string& where) {
  std::vector<int> out;
  json_object* bones = Member(c, "bones");
  for (size_t i = 0; i < ArrayLength(bones); ++i) {
    json_object* b = json_object_array_get_idx(bones, i);
    const char* name = json_object_is_type(b, json_type_string) ? json_object_get_string(b) : "";
    const int bone = data.FindBone(name);
    if (bone < 0) throw Fail{std::string("constraint bone not found: ") + name + where};
    if (std::find(out.begin(), out.end(), bone) != out.end()) throw Fail{"constraint names a bone twice" + where};
    out.push_back(bone);
  }
  if (out.empty()) throw Fail{"constraint without bones" + where};
  return out;
}

// Takes the bones already found by ConstraintBones, so that a constraint whose target is one of
// the bones it drives can be refused.
int ConstraintTargetBone(const SkeletonData& data, json_object* c, const std::vector<int>& bones,
                         const std::string& where) {
  const int target = data.FindBone(String(c, "target"));
  if (target < 0) throw Fail{"constraint target not found: " + String(c, "target") + where};
  if (std::find(bones.begin(), bones.end(), target) != bones.end())
    throw Fail{"constraint targets its own bone" + where};
  return target;
}

// What every constraint has: a name, an order (by default its place in its list) and
// its bones; `where` names it for the refusals.
template <typename ConstraintData>
ConstraintData ConstraintHead(const SkeletonData& data, json_object* c, size_t index, const char* kind,
                              std::string* where) {
  ConstraintData d;
  d.name = String(c, "name");
  *where = std::string(" (") + kind + " constraint " + d.name + ")";
  // The default is the index within one list, so a third IK constraint and a third transform
  // constraint without an "order" both get 2.
  d.order = Int(c, "order", int(index));
  d.bones = ConstraintBones(data, c, *where);
  return d;
}

// Needs the bones and the slots to be in place: IK and transform constraints target a bone, while
// a path constraint targets a slot.
void ReadConstraints(SkeletonData& data, json_object* root) {
  json_object* ik = Member(root, "ik");
  for (size_t i = 0; i < ArrayLength(ik); ++i) {
    json_object* c = json_object_array_get_idx(ik, i);
    std::string where;
    auto d = ConstraintHead<IkConstraintData>(data, c, i, "IK", &where);
    if (d.bones.size() > 2) throw Fail{"IK constraint of more than two bones" + where};
    // Bone indices are compared, so the first bone must be the direct parent of the second; a
    // grandparent is refused.
    if (d.bones.size() == 2 && data.bones[size_t(d.bones[1])].parent != d.bones[0])
      throw Fail{"IK constraint's second bone is not the first one's child" + where};
    d.target = ConstraintTargetBone(data, c, d.bones, where);
    d.mix = Float(c, "mix", 1);
    d.softness = Float(c, "softness", 0);
    // The negated form refuses NaN as well as negative values.
    if (!(d.softness >= 0)) throw Fail{"IK softness below zero" + where};
    d.bendDirection = Bool(c, "bendPositive", true) ? 1 : -1;
    d.compress = Bool(c, "compress", false);
    d.stretch = Bool(c, "stretch", false);
    d.uniform = Bool(c, "uniform", false);
    data.ik.push_back(d);
  }
  json_object* transforms = Member(root, "transform");
  for (size_t i = 0; i < ArrayLength(transforms); ++i) {
    json_object* c = json_object_array_get_idx(transforms, i);
    std::string where;
    auto d = ConstraintHead<TransformConstraintData>(data, c, i, "transform", &where);
    d.target = ConstraintTargetBone(data, c, d.bones, where);
    d.rotateMix = Float(c, "rotateMix", 1);
    d.translateMix = Float(c, "translateMix", 1);
    d.scaleMix = Float(c, "scaleMix", 1);
    d.shearMix = Float(c, "shearMix", 1);
    d.offsetRotation = Float(c, "rotation", 0);
    d.offsetX = Float(c, "x", 0);
    d.offsetY = Float(c, "y", 0);
    d.offsetScaleX = Float(c, "scaleX", 0);
    d.offsetScaleY = Float(c, "scaleY", 0);
    d.offsetShearY = Float(c, "shearY", 0);
    data.transforms.push_back(d);
  }
  json_object* paths = Member(root, "path");
  for (size_t i = 0; i < ArrayLength(paths); ++i) {
    json_object* c = json_object_array_get_idx(paths, i);
    std::string where;
    auto d = ConstraintHead<PathConstraintData>(data, c, i, "path", &where);
    d.target = data.FindSlot(String(c, "target"));
    if (d.target < 0) throw Fail{"path constraint target slot not found: " + String(c, "target") + where};
    // An absent mode takes its default, but one that is given and not recognised is refused.
    const std::string position = String(c, "positionMode", "percent");
    const std::string spacing = String(c, "spacingMode", "length");
    const std::string rotate = String(c, "rotateMode", "tangent");
    if (position != "percent" && position != "fixed") throw Fail{"unknown path position mode: " + position + where};
    d.percentPosition = position == "percent";
    if (spacing == "length") d.spacingMode = SpacingMode::Length;
    else if (spacing == "fixed") d.spacingMode = SpacingMode::Fixed;
    else if (spacing == "percent") d.spacingMode = SpacingMode::Percent;
    else throw Fail{"unknown path spacing mode: " + spacing + where};
    if (rotate == "tangent") d.rotateMode = RotateMode::Tangent;
    else if (rotate == "chain") d.rotateMode = RotateMode::Chain;
    else if (rotate == "chainScale") d.rotateMode = RotateMode::ChainScale;
    else throw Fail{"unknown path rotate mode: " + rotate + where};
    d.position = Float(c, "position", 0);
    d.spacing = Float(c, "spacing", 0);
    d.rotateMix = Float(c, "rotateMix", 1);
    d.translateMix = Float(c, "translateMix", 1);
    d.offsetRotation = Float(c, "rotation", 0);
    data.paths.push_back(d);
  }
}

}  // namespace

// `text` must be a zero-terminated string. The caller owns the result; on failure it is null and
// the reason goes to `error`, which may itself be null. On success `error` is left untouched.
std::unique_ptr<SkeletonData> ReadSkeletonJson(const char* text, const Atlas* atlas, std::string* error) {
  json_tokener* tok = json_tokener_new();
  json_object* root = json_tokener_parse_ex(tok, text, int(std::strlen(text)));
  // The status is read out before the tokener is freed, as it is still needed for the message
  // below.
  const json_tokener_error status = json_tokener_get_error(tok);
  json_tokener_free(tok);
  if (!root || status != json_tokener_success || !json_object_is_type(root, json_type_object)) {
    if (error) *error = std::string("skeleton JSON is not an object: ") + json_tokener_error_desc(status);
    if (root) json_object_put(root);
    return nullptr;
  }
  auto data = std::make_unique<SkeletonData>();
  // The order of the sections matters, because names are resolved against what has been read so
  // far: bones, then slots, constraints, events, skins and animations.
  try {
    json_object* bones = Member(root, "bones");
    for (size_t i = 0; i < ArrayLength(bones); ++i) {
      json_object* b = json_object_array_get_idx(bones, i);
      BoneData bd;
      bd.name = String(b, "name");
      if (bd.name.empty()) throw Fail{"bone without a name"};
      if (HasString(b, "parent")) {
        // The bone itself is not in the list yet, so a parent must come earlier in the file. Every
        // parent index is therefore lower than the bone's own, which rules out cycles and lets a
        // single forward pass meet parents before children.
        bd.parent = data->FindBone(String(b, "parent"));
        if (bd.parent < 0) throw Fail{"parent bone not found: " + String(b, "parent")};
      } else if (i > 0) {
        throw Fail{"bone without a parent after the root: " + bd.name};
      }
      bd.length = Float(b, "length", 0);
      bd.x = Float(b, "x", 0);
      bd.y = Float(b, "y", 0);
      bd.rotation = Float(b, "rotation", 0);
      bd.scaleX = Float(b, "scaleX", 1);
      bd.scaleY = Float(b, "scaleY", 1);
      bd.shearX = Float(b, "shearX", 0);
      bd.shearY = Float(b, "shearY", 0);
      // "transform" wins over "inherit" when both are strings, and with neither the mode is
      // normal.
      const std::string inherit = String(b, "transform", String(b, "inherit", "normal"));
      if (inherit == "normal") bd.inherit = Inherit::Normal;
      else if (inherit == "onlyTranslation") bd.inherit = Inherit::OnlyTranslation;
      else if (inherit == "noRotationOrReflection") bd.inherit = Inherit::NoRotationOrReflection;
      else if (inherit == "noScale") bd.inherit = Inherit::NoScale;
      else if (inherit == "noScaleOrReflection") bd.inherit = Inherit::NoScaleOrReflection;
      else throw Fail{"unknown bone transform mode \"" + inherit + "\" of bone " + bd.name};
      data->bones.push_back(bd);
    }
    if (data->bones.empty()) throw Fail{"skeleton has no bones"};
    json_object* slots = Member(root, "slots");
    for (size_t i = 0; i < ArrayLength(slots); ++i) {
      json_object* s = json_object_array_get_idx(slots, i);
      SlotData sd;
      sd.name = String(s, "name");
      sd.bone = data->FindBone(String(s, "bone"));
      if (sd.bone < 0) throw Fail{"slot bone not found: " + String(s, "bone")};
      sd.colour = ColourOf(s, "color", Colour{});
      // Remembers whether a dark colour was given, since the opaque black fallback looks the same
      // as a black that was asked for.
      sd.hasDark = HasString(s, "dark");
      sd.dark = ColourOf(s, "dark", Colour{0, 0, 0, 1});
      // Kept as a name and not checked, because the skins that hold the attachments are read
      // later.
      sd.attachmentName = String(s, "attachment");
      sd.blendMode = BlendOf(String(s, "blend", "normal"));
      data->slots.push_back(sd);
    }
    ReadConstraints(*data, root);
    if (json_object* events = Member(root, "events")) {
      json_object_object_foreach(events, eventName, e) {
        EventData ed;
        ed.name = eventName;
        // These values are the defaults for animation keys that fire this event without their own.
        ed.intValue = Int(e, "int", 0);
        ed.floatValue = Float(e, "float", 0);
        ed.stringValue = String(e, "string");
        data->events.push_back(ed);
      }
    }
    ReadSkins(*data, atlas, Member(root, "skins"));
    if (json_object* animations = Member(root, "animations")) {
      json_object_object_foreach(animations, animationName, a) ReadAnimation(*data, animationName, a);
    }
  } catch (const Fail& f) {
    if (error) *error = f.text;
    json_object_put(root);
    return nullptr;
  }
  // The tree can go now because names and strings were copied out of it; nothing in `data` points
  // into it.
  json_object_put(root);
  return data;
}

// ---- lookups -------------------------------------------------------------------------------
int SkeletonData::FindBone(const std::string& name) const {
  for (size_t i = 0; i < bones.size(); ++i)
    if (bones[i].name == name) return int(i);
  return -1;
}

int SkeletonData::FindSlot(const std::string& name) const {
  for (size_t i = 0; i < slots.size(); ++i)
    if (slots[i].name == name) return int(i);
  return -1;
}

// The pointer stays valid while the data owns the skin, even if more skins are added, because each
// one is allocated on its own.
Skin* SkeletonData::FindSkin(const std::string& name) const {
  for (const auto& s : skins)
    if (s->name == name) return s.get();
  return nullptr;
}

// The pointer leads into the vector itself, so adding animations later may invalidate it. Null
// means there is no such name.
const Animation* SkeletonData::FindAnimation(const std::string& name) const {
  for (const Animation& a : animations)
    if (a.name == name) return &a;
  return nullptr;
}

const EventData* SkeletonData::FindEvent(const std::string& name) const {
  for (const EventData& e : events)
    if (e.name == name) return &e;
  return nullptr;
}

}  // namespace skel
