// Vertex buffers: the table, the vertex_* builtins with their checked and fast writers,
// submission through the vertex batch and freezing into device buffers. See
// vertex_buffer.h.
#include "draw/vertex_buffer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/builtins.h"
#include "core/console.h"
#include "core/error.h"
#include "core/memory.h"
#include "core/rvalue.h"
#include "draw/draw_textures.h"
#include "draw/vertex_format.h"
#include "files/buffer.h"
#include "files/buffer_table.h"
#include "gfx/draw_colour.h"
#include "gfx/gr_batch.h"
#include "gfx/shader.h"

namespace {

// A script's buffer id is an index into this table. A null entry is a free slot that
// VertexBuffer_Create may hand out again, and the table owns the buffers it points to.
std::vector<VertexBuffer*> g_buffers;
// The writers, vertex_submit and vertex_freeze check their arguments and the buffer's state
// unless release mode turned the checks off (SetVertexWriterFunctions).
bool g_CheckedWriters = true;

// A submit larger than this goes to the batch in runs.
constexpr int64_t kRunBytes = 0x90000;
// Both limits apply, and the vertex size decides which bites first: 0x90000 bytes hold 24576
// vertices of 24 bytes, so 16384 wins; at 48 bytes they hold 12288, so the byte limit wins.
constexpr int32_t kRunVertices = 0x4000;
constexpr uint32_t kDefaultCapacity = 32768;
// The floor for vertex_create_buffer_ext and vertex_create_buffer_from_buffer. The from_buffer_ext
// form sizes its buffer exactly and does not use it.
constexpr uint32_t kMinimumCapacity = 256;

// Every error of the vertex buffers stops the game unless the player ignores it.
void Fatal(const char* text) { Error_Report(text, true); }

// Room for `need` bytes: the capacity grows by half plus a vertex until it holds them.
bool Reserve(VertexBuffer* vb, uint64_t need, uint32_t stride) {
  if (need <= vb->capacity) return true;
  // Reckoned in 64 bits so the growth cannot wrap before it is compared with the 32-bit limit.
  uint64_t capacity = vb->capacity;
  do {
    // The added vertex, at least one byte, keeps the loop moving from a capacity of 0, where half
    // is nothing. With 32768 bytes and a stride of 24 the first step gives 32768 + 16384 + 24 =
    // 49176.
    capacity += capacity / 2 + std::max<uint32_t>(stride, 1);
  } while (capacity < need);
  // Refused before the reallocation, so the buffer keeps its old data and capacity.
  if (capacity > UINT32_MAX) {
    Fatal("VERTEX BUILDER: vertex buffer too large");
    return false;
  }
  // Growing may move the data, so a pointer into the old block must not be kept across a call to
  // Reserve.
  vb->data = static_cast<uint8_t*>(VX_REALLOC(vb->data, size_t(capacity)));
  vb->capacity = uint32_t(capacity);
  return vb->data != nullptr;
}

// Clearing the pointer makes a second call harmless, which Destroy relies on after
// VertexBuffer_FreeDeviceBuffers has run.
void FreeDevice(VertexBuffer* vb) {
  if (!vb->device) return;
  vb->device->Release();
  delete vb->device;
  vb->device = nullptr;
}

// The table slot is not touched here; the caller must null it, or VertexBuffer_Get would return a
// freed buffer.
void Destroy(VertexBuffer* vb) {
  FreeDevice(vb);
  VX_FREE(vb->data);
  delete vb;
}

// ---- the element writers ------------------------------------------------------------------------
struct Writer {
  const char* name;
  int32_t argc;      // registered argument count, the index included
  int32_t usage;     // 0: found by type alone
  int32_t type;
  // The fast writers advance by this amount, so it must equal what the matching Put function
  // stores.
  int32_t bytes;
};

constexpr Writer kPosition{"vertex_position", 3, VEU_POSITION, VET_FLOAT2, 8};
constexpr Writer kPosition3D{"vertex_position_3d", 4, VEU_POSITION, VET_FLOAT3, 12};
// vertex_colour and vertex_argb fill the same kind of element with one 4-byte word. They differ in
// arguments: a colour plus an alpha here, a finished word there.
constexpr Writer kColour{"vertex_colour", 3, VEU_COLOUR, VET_COLOUR, 4};
constexpr Writer kArgb{"vertex_argb", 2, VEU_COLOUR, VET_COLOUR, 4};
constexpr Writer kTexcoord{"vertex_texcoord", 3, VEU_TEXCOORD, VET_FLOAT2, 8};
constexpr Writer kNormal{"vertex_normal", 4, VEU_NORMAL, VET_FLOAT3, 12};
// With usage 0, the float and ubyte writers take any element of their type: vertex_float2 can fill
// a texture coordinate as well as a custom FLOAT2.
constexpr Writer kFloat1{"vertex_float1", 2, 0, VET_FLOAT1, 4};
constexpr Writer kFloat2{"vertex_float2", 3, 0, VET_FLOAT2, 8};
constexpr Writer kFloat3{"vertex_float3", 4, 0, VET_FLOAT3, 12};
constexpr Writer kFloat4{"vertex_float4", 5, 0, VET_FLOAT4, 16};
constexpr Writer kUbyte4{"vertex_ubyte4", 5, 0, VET_UBYTE4, 4};

// The checked writers' search: the first element of the format in declaration order that
// matches and is not written yet; `written` tells whether a match was passed over because
// it was.
const VertexElement* FindElement(const VertexFormat* f, const Writer& w, uint32_t mask, bool* written) {
  *written = false;
  for (const VertexElement& e : f->elements) {
    if (e.type != w.type || (w.usage && e.usage != w.usage)) continue;
    // Passing over written elements lets repeated calls fill repeated elements: with two FLOAT2
    // texture coordinates, the first vertex_texcoord of a vertex takes the first and the second
    // call takes the second. `written` matters to the caller only when nothing is returned.
    if (e.bit & mask) {
      *written = true;
      continue;
    }
    return &e;
  }
  return nullptr;
}

// Where a checked writer stores its values, or null after the report.
uint8_t* CheckedElement(RValue& result, int argc, RValue* arg, const Writer& w) {
  RValue_MakeReal(&result, 0.0);
  if (argc != w.argc) {
    Fatal("VERTEX BUILDER: Illegal argument count");
    return nullptr;
  }
  VertexBuffer* vb = VertexBuffer_Get(VXGI32(arg, 0));
  // A frozen buffer has given up its memory, so there is nowhere to write.
  if (!vb || vb->frozen) {
    Fatal("VERTEX BUILDER: Illegal vertex buffer specified.");
    return nullptr;
  }
  if (vb->buildingFormat == -1) {
    Fatal("VERTEX BUILDER: Must use vertex_begin() before writing to buffer");
    return nullptr;
  }
  const VertexFormat* f = VertexFormat_Get(vb->buildingFormat);
  if (!f) {
    Fatal("VERTEX BUILDER: vertex format invalid\n\n");
    return nullptr;
  }
  // An empty mask means a new vertex is starting. Room for the whole stride is made at that point,
  // so the vertex's later elements need no check of their own.
  if (vb->writtenMask == 0 && !Reserve(vb, uint64_t(vb->used) + uint32_t(f->stride), uint32_t(f->stride)))
    return nullptr;
  bool written = false;
  const VertexElement* e = FindElement(f, w, vb->writtenMask, &written);
  if (!e) {
    Fatal(written ? "VERTEX BUILDER: element already written, must write the whole vertex first\n\n"
                  : "VERTEX BUILDER: Vertex format does not contain selected type.\n\n");
    return nullptr;
  }
  vb->writtenMask |= e->bit;
  // The write is accepted whatever the order, since each element goes to its own offset; this only
  // warns, once per earlier bit still missing. If a format's bits are 1, 2 and 4, writing 4 first
  // gives two lines. Elements found by type alone do not warn.
  if (w.usage)
    for (uint32_t b = 1; b && b < e->bit; b <<= 1)
      if (!(vb->writtenMask & b))
        DebugConsole->Output(
            "warning - %s - vertex buffer is being filled out of order, should be filled in same order as format "
            "declaration\n",
            w.name);
  // Taken before `used` advances below, so the element that completes a vertex still lands in that
  // vertex and not in the next one.
  uint8_t* at = vb->data + vb->used + e->offset;
  // The vertex counts only once every element of the format is written; then the mask is cleared
  // for the next one.
  if (vb->writtenMask == f->bitMask) {
    vb->writtenMask = 0;
    ++vb->vertexCount;
    vb->used += uint32_t(f->stride);
  }
  return at;
}

// Where a fast writer stores its values: the next bytes, whatever the element; null
// without a buffer or an open vertex_begin.
uint8_t* FastElement(RValue& result, int argc, RValue* arg, const Writer& w) {
  RValue_MakeReal(&result, 0.0);
  // A call with too few arguments has nothing to write (and none may be read past them).
  if (argc < w.argc) return nullptr;
  VertexBuffer* vb = VertexBuffer_Get(VXGI32(arg, 0));
  // This also stops writes to a frozen buffer: the freeze builtins require the builder to be
  // closed, and vertex_begin refuses to reopen a frozen buffer.
  if (!vb || vb->buildingFormat == -1) return nullptr;
  // The element may be larger than the format's vertex: room for whichever is more.
  const uint32_t room = std::max<uint32_t>(uint32_t(vb->buildingStride), uint32_t(w.bytes));
  // Checked for each element, unlike the checked path, because nothing here ties the bytes written
  // to the start of a vertex.
  if (vb->capacity < uint64_t(vb->used) + room && !Reserve(vb, uint64_t(vb->used) + room, room)) return nullptr;
  uint8_t* at = vb->data + vb->used;
  // Values are packed in call order with no look at the format's offsets, so scripts must write
  // the elements in declaration order for the vertices to come out right.
  vb->used += uint32_t(w.bytes);
  // Vertices are counted by calls, not bytes: with three elements, every third call completes one.
  // DrawableCount later checks that count against the bytes.
  if (++vb->elementIndex >= vb->elementCount) {
    ++vb->vertexCount;
    vb->elementIndex = 0;
  }
  return at;
}

void PutFloats(uint8_t* at, RValue* arg, int n) {
  // Four is the most any writer passes as n. The values start at argument 1, after the buffer
  // index, and are copied as bytes so the destination needs no alignment.
  float v[4];
  for (int i = 0; i < n; ++i) v[i] = VXGF(arg, 1 + i);
  std::memcpy(at, v, size_t(n) * 4);
}
void PutFloat1(uint8_t* at, RValue* arg) { PutFloats(at, arg, 1); }
void PutFloat2(uint8_t* at, RValue* arg) { PutFloats(at, arg, 2); }
void PutFloat3(uint8_t* at, RValue* arg) { PutFloats(at, arg, 3); }
void PutFloat4(uint8_t* at, RValue* arg) { PutFloats(at, arg, 4); }
void PutColour(uint8_t* at, RValue* arg) {
  const uint32_t word = Colour_WithAlpha(VXGU32(arg, 1), VXGF(arg, 2));
  std::memcpy(at, &word, 4);
}
void PutArgb(uint8_t* at, RValue* arg) {
  const uint32_t word = VXGU32(arg, 1);
  std::memcpy(at, &word, 4);
}
void PutUbyte4(uint8_t* at, RValue* arg) {
  // Only the low eight bits of each value are kept: 300 is stored as 44.
  for (int i = 0; i < 4; ++i) at[i] = uint8_t(VXGU32(arg, 1 + i));
}

// Each writer: checked, or fast once release mode turned the checks off.
#define VERTEX_WRITER(Name, desc, put)                                                    \
  BUILTIN(F_Vertex##Name) {                                                               \
    uint8_t* at = g_CheckedWriters ? CheckedElement(result, argc, arg, desc) : FastElement(result, argc, arg, desc); \
    if (at) put(at, arg);                                                                 \
  }
// Each line pairs a descriptor with a Put function of the same size, here 8 bytes and two floats.
// The checking mode is read on every call, so a switch reaches functions that are already
// registered.
VERTEX_WRITER(Position, kPosition, PutFloat2)
VERTEX_WRITER(Position3D, kPosition3D, PutFloat3)
VERTEX_WRITER(Colour, kColour, PutColour)
VERTEX_WRITER(Argb, kArgb, PutArgb)
VERTEX_WRITER(Texcoord, kTexcoord, PutFloat2)
VERTEX_WRITER(Normal, kNormal, PutFloat3)
VERTEX_WRITER(Float1, kFloat1, PutFloat1)
VERTEX_WRITER(Float2, kFloat2, PutFloat2)
VERTEX_WRITER(Float3, kFloat3, PutFloat3)
VERTEX_WRITER(Float4, kFloat4, PutFloat4)
VERTEX_WRITER(Ubyte4, kUbyte4, PutUbyte4)
#undef VERTEX_WRITER

// ---- submitting and freezing --------------------------------------------------------------------
BUILTIN(F_CheckedVertexSubmit) {
  // The result is -1 on success as well as on failure; a script learns of a failure through the
  // report.
  RValue_MakeReal(&result, -1.0);
  if (argc != 3) return Fatal("vertex_submit: Illegal argument count");
  VertexBuffer* vb = VertexBuffer_Get(VXGI32(arg, 0));
  if (!vb) return Fatal("vertex_submit: Illegal vertex buffer specified.");
  if (vb->format == -1) return Fatal("vertex_submit: Must finish with vertex_end() before submitting.");
  const int32_t kind = VXGI32(arg, 1);
  // Fans are refused for frozen buffers because VertexBuffer_Submit cannot draw them from a device
  // buffer; there they would be dropped without a report.
  if (kind < PR_POINTLIST || kind > PR_TRIANGLEFAN || (kind == PR_TRIANGLEFAN && vb->frozen))
    return Fatal("vertex_submit: Primitive type error.");
  VertexBuffer_Submit(vb, kind, VXGPtr(arg, 2));
}

BUILTIN(F_FastVertexSubmit) {
  RValue_MakeReal(&result, -1.0);
  if (argc < 3) return;
  if (VertexBuffer* vb = VertexBuffer_Get(VXGI32(arg, 0))) VertexBuffer_Submit(vb, VXGI32(arg, 1), VXGPtr(arg, 2));
}

BUILTIN(F_CheckedVertexFreeze) {
  RValue_MakeReal(&result, -1.0);
  if (argc != 1) return Fatal("vertex_freeze: Illegal argument count");
  VertexBuffer* vb = VertexBuffer_Get(VXGI32(arg, 0));
  if (!vb || vb->frozen) return Fatal("vertex_freeze: Illegal vertex buffer specified.");
  if (vb->buildingFormat != -1) return Fatal("vertex_freeze: must end the vertex builder first");
  VertexBuffer_Freeze(vb);
}

// A missing or already frozen buffer is left alone, as is one whose builder is open (its
// bytes are not a finished run of vertices).
BUILTIN(F_FastVertexFreeze) {
  RValue_MakeReal(&result, -1.0);
  if (argc < 1) return;
  VertexBuffer* vb = VertexBuffer_Get(VXGI32(arg, 0));
  if (vb && !vb->frozen && vb->buildingFormat == -1) VertexBuffer_Freeze(vb);
}

// Chosen at each call, like the element writers. Both variants end in VertexBuffer_Submit, which
// still checks the texture and the format.
BUILTIN(F_VertexSubmit) {
  if (g_CheckedWriters) {
    F_CheckedVertexSubmit(result, self, other, argc, arg);
  } else {
    F_FastVertexSubmit(result, self, other, argc, arg);
  }
}
BUILTIN(F_VertexFreeze) {
  if (g_CheckedWriters) {
    F_CheckedVertexFreeze(result, self, other, argc, arg);
  } else {
    F_FastVertexFreeze(result, self, other, argc, arg);
  }
}

// ---- the buffer builtins --------------------------------------------------------------------------
BUILTIN(F_VertexCreateBuffer) {
  RValue_MakeReal(&result, -1.0);
  if (argc != 0) return Fatal("vertex_create_buffer: Illegal argument count");
  RValue_MakeReal(&result, VertexBuffer_Create(kDefaultCapacity));
}

BUILTIN(F_VertexCreateBufferExt) {
  // A request for 100 bytes gets 256.
  RValue_MakeReal(&result, VertexBuffer_Create(std::max(VXGU32(arg, 0), kMinimumCapacity)));
}

BUILTIN(F_VertexDeleteBuffer) {
  RValue_MakeReal(&result, -1.0);
  if (argc != 1) return Fatal("vertex_delete_buffer: Illegal argument count");
  const int32_t index = int32_t(VXGU32(arg, 0));
  VertexBuffer* vb = VertexBuffer_Get(index);
  if (!vb) return Fatal("vertex_delete_buffer: Invalid vertex buffer specified");
  Destroy(vb);
  // Emptying the slot makes the index free again, so the next created buffer may get it; an id a
  // script kept after deletion can then name another buffer.
  g_buffers[size_t(index)] = nullptr;
}

BUILTIN(F_VertexBegin) {
  VertexBuffer* vb = VertexBuffer_Get(VXGI32(arg, 0));
  if (!vb || vb->frozen) return Fatal("Illegal vertex buffer specified");
  const int32_t id = VXGI32(arg, 1);
  const VertexFormat* f = VertexFormat_Get(id);
  if (!f) return Fatal("Illegal vertex format specified");
  // The earlier contents are discarded; their memory stays.
  vb->writtenMask = 0;
  // Setting this opens the builder: the writers refuse a buffer where it is -1, and vertex_end
  // sets it back.
  vb->buildingFormat = id;
  // The stride and the element count are copied here so the fast writers need no format lookup for
  // each element.
  vb->buildingStride = f->stride;
  vb->reserved = 0;
  vb->used = 0;
  vb->vertexCount = 0;
  vb->elementIndex = 0;
  vb->elementCount = f->ElementCount();
}

BUILTIN(F_VertexEnd) {
  VertexBuffer* vb = VertexBuffer_Get(VXGI32(arg, 0));
  if (!vb || vb->frozen) return Fatal("Illegal vertex buffer specified.");
  // Only the checked writers set mask bits. The fast ones leave it at 0, so an incomplete vertex
  // written by them passes here and is left out of the vertex count.
  if (vb->writtenMask != 0) return Fatal("Must finish writing vertex before end.");
  // Submitting and freezing look at `format`, not `buildingFormat`, so the new contents take on
  // their format here.
  vb->format = vb->buildingFormat;
  vb->buildingFormat = -1;
}

BUILTIN(F_VertexGetNumber) {
  RValue_MakeReal(&result, 0.0);
  if (argc != 1) return Fatal("vertex_get_number: Illegal argument count");
  const VertexBuffer* vb = VertexBuffer_Get(VXGI32(arg, 0));
  if (!vb) return Fatal("vertex_get_number: specified vertex buffer doesn't exists");
  RValue_MakeReal(&result, vb->vertexCount);
}

BUILTIN(F_VertexGetBufferSize) {
  const VertexBuffer* vb = VertexBuffer_Get(VXGI32(arg, 0));
  if (!vb) {
    RValue_MakeReal(&result, -1.0);
    return Fatal("Vertex Buffer index is out of range");
  }
  // This is the room allocated, not the bytes written: a new default buffer answers 32768 while
  // still empty.
  RValue_MakeReal(&result, vb->capacity);
}

// A new finished buffer in `format` holding `bytes` bytes of `source` from `offset`; its
// slot, or -1 after the report.
int32_t FromBytes(const char* prefix, IBuffer* source, const VertexFormat* f, int64_t offset, int64_t bytes,
                  uint32_t capacity) {
  const int32_t index = VertexBuffer_Create(capacity);
  VertexBuffer* vb = VertexBuffer_Get(index);
  // A null data pointer is a failure only when bytes were asked for; a capacity of 0 rightly has
  // none.
  if (!vb || (capacity > 0 && !vb->data)) {
    char text[128];
    std::snprintf(text, sizeof text, "%scould not create vertex buffer", prefix);
    Fatal(text);
    return -1;
  }
  if (bytes > 0)
    Memory_CopyWrapped(vb->data, int(capacity), source->data, source->size, int(offset), int(bytes), 0, false,
                       source->type == buffer_wrap);
  vb->used = uint32_t(bytes);
  // Only whole vertices count: 100 bytes at a stride of 24 make 4 vertices, with `used` still 100.
  vb->vertexCount = f->stride > 0 ? int32_t(bytes / f->stride) : 0;
  // Setting the format marks the buffer as finished, so it can be submitted or frozen without
  // vertex_begin and vertex_end.
  vb->format = f->id;
  vb->elementCount = f->ElementCount();
  return index;
}

// The checks both creations from a binary buffer share; the format, or null after the
// report.
const VertexFormat* FromBufferChecks(const char* prefix, int argc, int wanted, RValue* arg, IBuffer** source) {
  char text[128];
  const char* error = nullptr;
  const VertexFormat* f = nullptr;
  // The chain stops at the first failure, so with a wrong count no argument is read, and `source`
  // is set only once the count is right.
  if (argc != wanted) {
    error = "Illegal argument count";
  } else if (!(*source = Buffer_Lookup(VXGI32(arg, 0)))) {
    error = "specified buffer doesn't exists";
  } else if (!(f = VertexFormat_Get(VXGI32(arg, 1)))) {
    error = "specified vertex format doesn't exist";
  }
  if (!error) return f;
  std::snprintf(text, sizeof text, "%s%s", prefix, error);
  Fatal(text);
  return nullptr;
}

BUILTIN(F_VertexCreateBufferFromBuffer) {
  static const char* kPrefix = "vertex_create_buffer_from_buffer: ";
  RValue_MakeReal(&result, -1.0);
  IBuffer* source = nullptr;
  const VertexFormat* f = FromBufferChecks(kPrefix, argc, 2, arg, &source);
  if (!f) return;
  // The used size is held between 0 and the source's size, so the copy stays within the source's
  // data.
  const int64_t bytes = std::clamp<int64_t>(source->usedSize, 0, source->size);
  const uint32_t capacity = uint32_t(std::max<int64_t>(bytes, kMinimumCapacity));
  RValue_MakeReal(&result, FromBytes(kPrefix, source, f, 0, bytes, capacity));
}

// The vertex count is at least 0 and no more than the source holds from the offset (a wrap
// buffer holds its size whatever the offset); sizes are reckoned in 64 bits.
BUILTIN(F_VertexCreateBufferFromBufferExt) {
  static const char* kPrefix = "vertex_create_buffer_from_buffer_ext: ";
  RValue_MakeReal(&result, -1.0);
  IBuffer* source = nullptr;
  const VertexFormat* f = FromBufferChecks(kPrefix, argc, 4, arg, &source);
  if (!f) return;
  int64_t offset = VXGI32(arg, 2), count = std::max<int32_t>(VXGI32(arg, 3), 0);
  const int64_t size = std::max(source->size, 0);
  // A wrap buffer keeps its offset as given, since the copy wraps around its end; for the others
  // the offset is held inside the data.
  if (source->type != buffer_wrap) offset = std::clamp<int64_t>(offset, 0, size);
  const int64_t available = source->type == buffer_wrap ? size : size - offset;
  // With 100 bytes, an offset of 40 and a stride of 12, 60 bytes are left, so at most 5 vertices
  // are taken.
  if (f->stride > 0) count = std::min<int64_t>(count, available / f->stride);
  const int64_t bytes = f->stride > 0 ? count * f->stride : 0;
  // The capacity is exactly the bytes copied. A count of 0 gives a valid buffer with no memory and
  // no vertices.
  RValue_MakeReal(&result, FromBytes(kPrefix, source, f, offset, bytes, uint32_t(bytes)));
}

// The fourteen rows that follow release mode, with their registered argument counts.
struct SwitchedRow {
  const char* name;
  int32_t argc;
  BuiltinFunction function;
};
// The counts come from the Writer descriptors, so the registered number and the one CheckedElement
// insists on cannot drift apart.
const SwitchedRow kSwitched[] = {
    {"vertex_position", kPosition.argc, F_VertexPosition},
    {"vertex_position_3d", kPosition3D.argc, F_VertexPosition3D},
    {"vertex_colour", kColour.argc, F_VertexColour},
    {"vertex_color", kColour.argc, F_VertexColour},
    {"vertex_argb", kArgb.argc, F_VertexArgb},
    {"vertex_texcoord", kTexcoord.argc, F_VertexTexcoord},
    {"vertex_normal", kNormal.argc, F_VertexNormal},
    {"vertex_float1", kFloat1.argc, F_VertexFloat1},
    {"vertex_float2", kFloat2.argc, F_VertexFloat2},
    {"vertex_float3", kFloat3.argc, F_VertexFloat3},
    {"vertex_float4", kFloat4.argc, F_VertexFloat4},
    {"vertex_ubyte4", kUbyte4.argc, F_VertexUbyte4},
    {"vertex_submit", 3, F_VertexSubmit},
    {"vertex_freeze", 1, F_VertexFreeze},
};

}  // namespace

// The smaller of the counted vertices and those the written bytes cover. Three fast vertex_float1
// calls in a three-element format with a 24-byte stride count one vertex but write 12 bytes, so
// none is drawable and nothing past the written data is read.
int32_t VertexBuffer::DrawableCount(int32_t stride) const {
  if (stride <= 0) return 0;
  return int32_t(std::min<int64_t>(vertexCount, used / uint32_t(stride)));
}

VertexBuffer* VertexBuffer_Get(int32_t index) {
  return index >= 0 && size_t(index) < g_buffers.size() ? g_buffers[size_t(index)] : nullptr;
}

int32_t VertexBuffer_Create(uint32_t capacity) {
  size_t slot = 0;
  while (slot < g_buffers.size() && g_buffers[slot]) ++slot;
  // A full table starts at 32 slots and then doubles, so the 33rd live buffer grows it to 64.
  // `slot` is the old size, which is the first new, empty entry.
  if (slot == g_buffers.size()) g_buffers.resize(g_buffers.empty() ? 32 : g_buffers.size() * 2, nullptr);
  auto* vb = new VertexBuffer;
  vb->data = capacity ? static_cast<uint8_t*>(VX_ALLOC_CLEAR(capacity)) : nullptr;
  // A failed allocation leaves the capacity at 0, so Reserve will try again before anything is
  // written.
  vb->capacity = vb->data ? capacity : 0;
  g_buffers[slot] = vb;
  return int32_t(slot);
}

void VertexBuffer_Submit(VertexBuffer* vb, int32_t kind, intptr_t texture) {
  const DrawTextureRef ref = DrawTexture_Resolve(texture);
  if (ref.kind == DrawTextureRef::Illegal) return Fatal("Illegal texture supplied.");
  if (vb->frozen) {
    // Fans cannot be drawn from a device buffer.
    if (kind == PR_TRIANGLEFAN) return;
    // Batched drawing must come out first, because the device buffer is drawn directly and would
    // otherwise overtake earlier draws.
    GR_Batch_Flush();
    GR_DrawVertexBuffer(kind, vb->vertexCount, 0, vb->format, ref.texture, vb->device);
    return;
  }
  const VertexFormat* f = VertexFormat_Get(vb->format);
  if (!f) return Fatal("vertex_submit: vertex format invalid");
  // With no game shader current, the fixed-function path must be able to handle the format's
  // elements, so this test depends on the state at the time of submission.
  if (!Shader_GameShaderCurrent() && !GR_VertexFormat_FixedFunctionOK(int(f->usageMask)))
    return Fatal(
        "vertex_submit: vertex format not supported by fixed function emulation (at a minimum you need position and "
        "colour)");
  const int32_t stride = f->stride;
  const int32_t n = vb->DrawableCount(stride);
  if (n <= 0) return;
  if (int64_t(n) * stride < kRunBytes && n < kRunVertices) {
    void* to = GR_Batch_Alloc(kind, ref.texture, vb->format, n);
    // The vertices are copied into the batch, so a script may refill the buffer straight after
    // submitting it.
    std::memcpy(to, vb->data, size_t(n) * size_t(stride));
    return;
  }
  // Only lists can be cut into runs; larger strips and fans draw nothing.
  const int32_t per = kind == PR_POINTLIST ? 1 : kind == PR_LINELIST ? 2 : kind == PR_TRIANGLELIST ? 3 : 0;
  if (!per) return;
  int32_t run = int32_t(std::min<int64_t>(kRunBytes / stride, kRunVertices));
  // Cut down to whole primitives so that no line or triangle is split between runs. For triangles
  // at a stride of 24, 16384 becomes 16383, and 40000 vertices go out as 16383, 16383 and 7234.
  run -= run % per;
  // A stride larger than the byte limit gives a run of 0, with which the loop below would not
  // advance.
  if (run <= 0) return;
  for (int32_t first = 0; first < n; first += run) {
    const int32_t count = std::min(run, n - first);
    void* to = GR_Batch_Alloc(kind, ref.texture, vb->format, count);
    std::memcpy(to, vb->data + size_t(first) * size_t(stride), size_t(count) * size_t(stride));
  }
}

// Freezing is one-way: the vertices move to a device buffer and the memory copy is freed. Writing,
// vertex_begin and vertex_end refuse the buffer from then on.
void VertexBuffer_Freeze(VertexBuffer* vb) {
  const VertexFormat* f = VertexFormat_Get(vb->format);
  // An unknown format counts as no vertices, so no device buffer is made, but the buffer is still
  // marked frozen.
  const int32_t n = f ? vb->DrawableCount(f->stride) : 0;
  if (n > 0) {
    auto* device = new GRVertexBuffer;
    if (device->Create(vb->format, n, 0)) {
      device->Update(vb->data, n * f->stride);
      vb->device = device;
    } else {
      delete device;
    }
  }
  // The count is lowered to what was uploaded, because the submit of a frozen buffer uses it
  // directly and can no longer check it against the bytes.
  vb->vertexCount = n;
  vb->frozen = true;
  VX_FREE(vb->data);
  vb->data = nullptr;
}

void InitVertexBufferFunctions() {
  Function_Add("vertex_create_buffer", F_VertexCreateBuffer, 0);
  Function_Add("vertex_create_buffer_ext", F_VertexCreateBufferExt, 1);
  Function_Add("vertex_delete_buffer", F_VertexDeleteBuffer, 1);
  Function_Add("vertex_begin", F_VertexBegin, 2);
  Function_Add("vertex_end", F_VertexEnd, 1);
  // These rows point at functions that look up the checking mode themselves, so they are
  // registered once whichever mode is in force.
  for (const SwitchedRow& row : kSwitched) Function_Add(row.name, row.function, row.argc);
  Function_Add("vertex_get_number", F_VertexGetNumber, 1);
  Function_Add("vertex_get_buffer_size", F_VertexGetBufferSize, 1);
  Function_Add("vertex_create_buffer_from_buffer", F_VertexCreateBufferFromBuffer, 2);
  Function_Add("vertex_create_buffer_from_buffer_ext", F_VertexCreateBufferFromBufferExt, 4);
}

void SetVertexWriterFunctions(bool checked) { g_CheckedWriters = checked; }

// Only the device side goes; the table, the indices and the memory of unfrozen buffers stay.
void VertexBuffer_FreeDeviceBuffers() {
  for (VertexBuffer* vb : g_buffers)
    if (vb) FreeDevice(vb);
}

void VertexBuffer_FreeAll() {
  // Taken by reference so that nulling reaches the table itself.
  for (VertexBuffer*& vb : g_buffers) {
    if (vb) Destroy(vb);
    vb = nullptr;
  }
  g_buffers.clear();
  // The table's own memory is given back too; the next VertexBuffer_Create starts again with 32
  // slots and index 0.
  g_buffers.shrink_to_fit();
}
