// Vertex formats: the record, the registry and the vertex_format_* builtins. See
// vertex_format.h.
#include "draw/vertex_format.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "core/builtins.h"
#include "core/error.h"
#include "core/rvalue.h"
#include "gfx/gr_batch.h"

namespace {

// The registry: slot k holds the format of id k | GR_VERTEX_FORMAT_BIT (null once deleted),
// so the counter is the slot count and lookups are one index.
struct Registry {
  // Owns the finished formats. A deleted format leaves a null slot instead of being erased, so the
  // size keeps growing and the next id is a fresh one.
  std::vector<VertexFormat*> formats;
  // Owned here between begin and end; vertex_format_end hands the pointer over to formats. Null
  // means no format is open.
  VertexFormat* building = nullptr;
  // The mask bit for the next element: 1 after begin, doubled by each add. It is 0 when no format
  // is open and again once 32 elements have used up the bits.
  uint32_t nextBit = 0;
};
Registry R;

constexpr int32_t kIdMask = GR_VERTEX_FORMAT_BIT - 1;

VertexFormat* Lookup(int32_t id) {
  if (!(id & GR_VERTEX_FORMAT_BIT)) return nullptr;
  const int32_t slot = id & kIdMask;
  // Rebuilding the id rejects stray high bits: 0x3000001 masks to slot 1, but slot 1 belongs to
  // 0x1000001, so the result is null. Negative ids fail the same way, and the masked slot can't be
  // negative.
  if (id != (slot | GR_VERTEX_FORMAT_BIT) || slot >= int32_t(R.formats.size())) return nullptr;
  return R.formats[size_t(slot)];
}

void Report(const char* text) { Error_Report(text, false); }

// The five fixed adds: a format must be open and have a bit left for the element.
void AddFixed(const char* name, int32_t type, int32_t usage) {
  char text[96];
  if (!R.building) {
    std::snprintf(text, sizeof text, "%s(): haven't started a new format.", name);
    Report(text);
    return;
  }
  if (R.nextBit == 0) {
    std::snprintf(text, sizeof text, "%s(): Too many elements", name);
    Report(text);
    return;
  }
  R.building->AddElement(type, usage, R.nextBit);
  // The 32nd element takes bit 0x80000000; this shift then gives 0, which makes the next fixed add
  // report too many elements.
  R.nextBit <<= 1;
}

BUILTIN(F_VertexFormatBegin) {
  // Set before the checks and not changed on success either: the id is only known at
  // vertex_format_end.
  RValue_MakeReal(&result, -1.0);
  if (argc != 0) {
    Report("vertex_format_begin(): Illegal argument count");
    return;
  }
  if (R.building) {
    Report("vertex_format_begin(): Can't start a new format, still creating another one.");
    return;
  }
  R.building = new VertexFormat;
  R.nextBit = 1;
}

BUILTIN(F_VertexFormatAddPosition) { AddFixed("vertex_format_add_position", VET_FLOAT2, VEU_POSITION); }
BUILTIN(F_VertexFormatAddPosition3D) { AddFixed("vertex_format_add_position_3d", VET_FLOAT3, VEU_POSITION); }
BUILTIN(F_VertexFormatAddColour) { AddFixed("vertex_format_add_colour", VET_COLOUR, VEU_COLOUR); }
BUILTIN(F_VertexFormatAddNormal) { AddFixed("vertex_format_add_normal", VET_FLOAT3, VEU_NORMAL); }
BUILTIN(F_VertexFormatAddTexcoord) { AddFixed("vertex_format_add_textcoord", VET_FLOAT2, VEU_TEXCOORD); }

// Checks only its own arguments: outside a format it adds nothing, and past 32 elements it
// keeps adding elements without a bit (they count in the stride, not in the mask).
BUILTIN(F_VertexFormatAddCustom) {
  const int32_t type = VXGI32(arg, 0), usage = VXGI32(arg, 1);
  if (type < 1 || type > 6) {
    Report("vertex_format_add_custom(): illegal types");
    return;
  }
  // Staying below 16 gives each usage its own bit in usageMask and its own counter in
  // VertexFormat_Describe, which indexes by usage & 15.
  if (usage < 1 || usage > 14) {
    Report("vertex_format_add_custom(): illegal usage");
    return;
  }
  if (!R.building) return;
  // Blend weights and indices travel as texture coordinates.
  R.building->AddElement(type, usage == 5 || usage == 6 ? VEU_TEXCOORD : usage, R.nextBit);
  R.nextBit <<= 1;
}

BUILTIN(F_VertexFormatEnd) {
  if (!R.building) {
    Report("vertex_format_end(): Can't end format, you haven't started one yet.");
    return;
  }
  VertexFormat* f = R.building;
  // The slot number has to be taken before push_back. The first format gets 0x1000000, the third
  // 0x1000002, whether or not earlier ones were deleted.
  f->id = int32_t(R.formats.size()) | GR_VERTEX_FORMAT_BIT;
  R.formats.push_back(f);
  R.building = nullptr;
  R.nextBit = 0;
  RValue_MakeReal(&result, double(f->id));
}

BUILTIN(F_VertexFormatDelete) {
  const int32_t id = int32_t(VXGU32(arg, 0));
  // Batched vertices may still refer to the format by id, so they are drawn before the record
  // goes. The flush happens even when the id turns out to be unknown.
  GR_Batch_Flush();
  VertexFormat* f = Lookup(id);
  if (!f) return;
  GR_VertexFormat_FreeNative(id);
  // Only nulls the slot: erasing it would shift later formats onto other ids and let the next
  // vertex_format_end repeat an id.
  R.formats[size_t(id & kIdMask)] = nullptr;
  delete f;
}

}  // namespace

int32_t VertexElement_Size(int32_t type) {
  static const int32_t kSizes[7] = {0, 4, 8, 12, 16, 4, 4};
  return type >= 1 && type <= 6 ? kSizes[type] : 0;
}

// The old stride is the new element's offset, so elements are packed without padding. A two-float
// position, a colour and a two-float texcoord land at 0, 8 and 12, giving stride 20, bitMask 7 and
// usageMask 0x16.
void VertexFormat::AddElement(int32_t type, int32_t usage, uint32_t bit) {
  const int32_t offset = stride;
  elements.push_back(VertexElement{offset, type, usage, bit});
  bitMask |= bit;
  stride = offset + VertexElement_Size(type);
  usageMask |= 1u << (usage & 31);
}

void VertexFormat::SwapEndian(uint8_t* data, int32_t n, int32_t start, int32_t size, bool wrap) const {
  if (!data || n <= 0 || stride <= 0) return;
  if (wrap) {
    if (size <= 0) return;
    // Keeps to whole vertices that fit the ring once, since a component reversed twice would be
    // back in its old order. With size 100 and stride 20, a request for 8 vertices becomes 5.
    if (int64_t(n) * stride > size) n = size / stride;
  } else if (size >= 0 && int64_t(start) + int64_t(n) * stride > size) {
    // Cuts to the whole vertices left after start: size 50, start 10 and stride 12 leave 40 bytes,
    // so 3 vertices. A start at or past the end gives 0.
    n = start < size ? (size - start) / stride : 0;
  }
  auto swap4 = [&](int64_t at) {
    if (wrap) {
      uint8_t* b[4];
      // Each byte is wrapped on its own because a component can straddle the end: at 98 of 100 it
      // occupies bytes 98, 99, 0 and 1.
      for (int k = 0; k < 4; ++k) b[k] = data + (at + k) % size;
      std::swap(*b[0], *b[3]);
      std::swap(*b[1], *b[2]);
    } else {
      std::reverse(data + at, data + at + 4);
    }
  };
  for (int32_t v = 0; v < n; ++v) {
    const int64_t base = int64_t(start) + int64_t(v) * stride;
    // Element sizes are multiples of 4, so the steps cover them exactly; colours and byte quads
    // are reversed as one 4-byte unit too.
    for (const VertexElement& e : elements)
      for (int32_t c = 0; c < VertexElement_Size(e.type); c += 4) swap4(base + e.offset + c);
  }
}

VertexFormat* VertexFormat_Get(int32_t id) { return Lookup(id); }

bool VertexFormat_Describe(int32_t id, GRVertexFormatInfo* out) {
  const VertexFormat* f = VertexFormat_Get(id);
  if (!f) return false;
  *out = GRVertexFormatInfo{};
  // The full stride, even when the element list below is cut to the array's size.
  out->byteSize = f->stride;
  out->elementMask = int(f->usageMask);
  const int32_t n = std::min<int32_t>(f->ElementCount(), int32_t(std::size(out->elements)));
  // Numbers elements that share a usage in the order they were added: two texcoords become 0 and
  // 1. Custom blend weights and indices are stored as texcoords, so they take numbers from the
  // same sequence.
  int usageIndex[16] = {};
  for (int32_t i = 0; i < n; ++i) {
    const VertexElement& e = f->elements[size_t(i)];
    out->elements[i] = {e.offset, e.type, e.usage, usageIndex[e.usage & 15]++};
  }
  out->count = n;
  return true;
}

void InitVertexFormatFunctions() {
  Function_Add("vertex_format_begin", F_VertexFormatBegin, 0);
  Function_Add("vertex_format_add_position", F_VertexFormatAddPosition, 0);
  Function_Add("vertex_format_add_position_3d", F_VertexFormatAddPosition3D, 0);
  Function_Add("vertex_format_add_colour", F_VertexFormatAddColour, 0);
  Function_Add("vertex_format_add_color", F_VertexFormatAddColour, 0);
  Function_Add("vertex_format_add_normal", F_VertexFormatAddNormal, 0);
  Function_Add("vertex_format_add_textcoord", F_VertexFormatAddTexcoord, 0);
  Function_Add("vertex_format_add_texcoord", F_VertexFormatAddTexcoord, 0);
  Function_Add("vertex_format_add_custom", F_VertexFormatAddCustom, 2);
  Function_Add("vertex_format_end", F_VertexFormatEnd, 0);
  Function_Add("vertex_format_delete", F_VertexFormatDelete, 1);
}

// Must run before VertexFormatTable_Free, because the ids to release are read from the records.
// The records themselves stay registered.
void VertexFormats_Free() {
  GR_Batch_Flush();
  for (VertexFormat* f : R.formats)
    if (f) GR_VertexFormat_FreeNative(f->id);
}

void VertexFormatTable_Free() {
  for (VertexFormat* f : R.formats) delete f;
  R.formats.clear();
  R.formats.shrink_to_fit();
  delete R.building;
  R.building = nullptr;
  R.nextBit = 0;
}
