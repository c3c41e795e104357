// The buffer_* builtins. Game code names buffers by table index; every builtin whose
// first argument is an index stops with the fatal "Illegal Buffer Index %d" for a dead one.
#include "files/buffer_builtins.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "core/builtins.h"
#include "core/console.h"
#include "core/rvalue.h"
#include "data/math_builtin_args.h"
#include "files/buffer.h"
#include "files/buffer_groups.h"
#include "files/buffer_table.h"
#include "files/files_memory.h"
#include "files/files_report.h"
#include "files/files_services.h"

namespace {

// Rebinds arg to an array of at least n values, with padded_ as the storage for a short call. It
// has to be a macro, because padded_ must live in the builtin's own frame for as long as arg is
// read. It comes before the first use of arg, and n must cover the highest argument index the
// builtin reads.
#define NEED_ARGS(n)  \
  RValue padded_[n];  \
  arg = Args_AtLeast(argc, arg, n, padded_)

// The message must hold exactly one %d, which gets the index. Control comes back here after the
// fatal error, so each caller has to test for null before it touches the buffer.
IBuffer* Live(int index, const char* message = "Illegal Buffer Index %d") {
  IBuffer* b = Buffer_Lookup(index);
  if (!b) Files_FatalError(message, index);
  return b;
}

// The buffer of argument 0, or null after the fatal error.
IBuffer* BufferArg(RValue* arg) { return Live(VXGI32(arg, 0)); }

// buffer_exists and the getters that answer -1 take only the kinds an index can be.
bool IndexArg(const RValue* v, int* index) {
  // Converts by kind instead of through VXGI32, so an argument of an unsuitable kind becomes a
  // plain false and *index keeps its old value.
  switch (v->Kind()) {
    case VALUE_NUMBER:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
      *index = RValue_ToInt32(v);
      return true;
    case VALUE_STRING: {
      // A string counts when it parses as a number, and the fraction is cut off: "2.9" gives index
      // 2. Text that does not parse is no index at all.
      double d = 0;
      if (!String_ParseReal(RValue_GetCString(v), &d)) return false;
      *index = int(d);
      return true;
    }
    default:
      return false;
  }
}

// The counterpart of BufferArg without a report: a value that is no index and an index without a
// buffer both come back as null, and the caller picks the answer.
IBuffer* QuietBufferArg(RValue* arg) {
  int index = -1;
  return IndexArg(&arg[0], &index) ? Buffer_Lookup(index) : nullptr;
}

// Takes over a block made by Compress or Decompress. With no block or no bytes it leaves result
// alone, so the caller must have stored its failure value there first. Otherwise the block goes on
// to Buffer_CreateFromMemory and must not be freed here as well.
void NewBufferFromBlock(RValue& result, uint8_t* block, int size) {
  if (!block || size <= 0) {
    Files_Free(block);
    return;
  }
  RValue_SetReal(&result, Buffer_CreateFromMemory(block, size, true));
}

}  // namespace

BUILTIN(F_buffer_create) {
  NEED_ARGS(3);
  // Stored before the checks, so both early returns below answer -1.
  RValue_SetReal(&result, -1.0);
  int size = VXGI32(arg, 0), type = VXGI32(arg, 1), alignment = VXGI32(arg, 2);
  // Size 0 is accepted, and so is kBufferMaxSize itself.
  if (size < 0 || size > kBufferMaxSize) {
    Files_FatalError("buffer_create: Illegal size %d", size);
    return;
  }
  // Only the range 1 to 1024 is tested, not for a power of two: 3 passes, 0 and 1025 do not.
  if (alignment < 1 || alignment > 1024) {
    Files_FatalError("buffer_create: Illegal alignment size %d", alignment);
    return;
  }
  RValue_SetReal(&result, Buffer_Create(size, type, alignment));
}

BUILTIN(F_buffer_delete) {
  NEED_ARGS(1);
  int index = VXGI32(arg, 0);
  IBuffer* b = Buffer_Lookup(index);
  // An index without a buffer is ignored here, with no error, unlike in the builtins that go
  // through BufferArg.
  if (!b) return;
  // buffer_load_async raises inUseCount for its target and the finished request lowers it again.
  // Freeing the slot in between would leave the pending load without its buffer; with two loads
  // queued for one buffer, the message reports 2.
  if (b->inUseCount > 0) {
    Files_FatalError("Cannot delete buffer, it's in use by %d others", b->inUseCount);
    return;
  }
  Buffer_FreeSlot(index);
}

BUILTIN(F_buffer_write) {
  NEED_ARGS(3);
  RValue_SetReal(&result, -1.0);
  // Game code gets the code that Write returns; the -1 stored above remains only when there is no
  // buffer.
  if (IBuffer* b = BufferArg(arg)) RValue_SetReal(&result, b->Write(VXGI32(arg, 1), &arg[2]));
}

BUILTIN(F_buffer_read) {
  NEED_ARGS(2);
  RValue_SetReal(&result, 0.0);
  IBuffer* b = BufferArg(arg);
  if (!b) return;
  int rc = b->Read(VXGI32(arg, 1), &result);
  // Both the return code and the value are tested. A stored -3 that was read successfully comes
  // with BUFFER_OK and is passed on unchanged; only a failed read that left -3 in result is
  // reported and turned into 0.
  if (rc != BUFFER_OK && result.Kind() == VALUE_NUMBER && result.real == -3.0) {
    Files_FatalError("Attempting to read from outside the buffer, returning 0");
    RValue_SetReal(&result, 0.0);
  }
}

BUILTIN(F_buffer_poke) {
  NEED_ARGS(4);
  if (IBuffer* b = BufferArg(arg)) b->Poke(VXGI32(arg, 1), VXGI32(arg, 2), &arg[3]);
}

BUILTIN(F_buffer_peek) {
  NEED_ARGS(3);
  IBuffer* b = BufferArg(arg);
  if (!b) return;
  // Set before Peek, so a peek that stores nothing gives undefined rather than a leftover value.
  RValue_SetUndefined(&result);
  b->Peek(VXGI32(arg, 1), VXGI32(arg, 2), &result);
}

BUILTIN(F_buffer_seek) {
  NEED_ARGS(3);
  RValue_SetReal(&result, -1.0);
  if (IBuffer* b = BufferArg(arg)) RValue_SetReal(&result, b->Seek(VXGI32(arg, 1), VXGI32(arg, 2)));
}

// A write that failed (a full disk, a refused name) gives -1.
BUILTIN(F_buffer_save) {
  NEED_ARGS(2);
  if (IBuffer* b = BufferArg(arg)) RValue_SetReal(&result, b->Save(VXGS(arg, 1), 0, -1) ? 0.0 : -1.0);
}

BUILTIN(F_buffer_save_ext) {
  NEED_ARGS(4);
  // Only a failed save writes result; after a successful one it stays as it was on entry, where
  // buffer_save stores 0.
  if (IBuffer* b = BufferArg(arg))
    if (!b->Save(VXGS(arg, 1), VXGI32(arg, 2), VXGI32(arg, 3))) RValue_SetReal(&result, -1.0);
}

BUILTIN(F_buffer_load) {
  NEED_ARGS(1);
  RValue_SetReal(&result, -1.0);
  const char* name = VXGS(arg, 0);
  // The buffer is filled before it gets a table slot, so a failed load uses up no index. Until
  // Buffer_Store takes it, this function owns it and has to delete it on failure.
  auto* b = new Buffer_Standard();
  if (!b->Load(name, 0, -1, 0)) {
    delete b;
    DebugConsole->Output("ERROR!!! :: Failed to open file: %s for buffer_load()\n", name);
    return;
  }
  RValue_SetReal(&result, Buffer_Store(b));
}

BUILTIN(F_buffer_load_ext) {
  NEED_ARGS(3);
  if (IBuffer* b = BufferArg(arg)) b->Load(VXGS(arg, 1), 0, -1, VXGI32(arg, 2));
}

BUILTIN(F_buffer_load_partial) {
  NEED_ARGS(5);
  // The same Load call as in buffer_load_ext, but arguments 2 and 3 replace its fixed 0 and -1,
  // and the last value comes from argument 4 instead of 2.
  if (IBuffer* b = BufferArg(arg)) b->Load(VXGS(arg, 1), VXGI32(arg, 2), VXGI32(arg, 3), VXGI32(arg, 4));
}

BUILTIN(F_buffer_copy) {
  NEED_ARGS(5);
  // The destination index is argument 3, behind the source's two range values, and its offset
  // follows as argument 4.
  int src = VXGI32(arg, 0), dst = VXGI32(arg, 3);
  IBuffer* s = Live(src, "Illegal Source Buffer Index %d");
  if (!s) return;
  IBuffer* d = Live(dst, "Illegal Destination Buffer Index %d");
  if (!d) return;
  // Compared only after both lookups, so a dead index used for both is reported as an illegal
  // source and not as a clash.
  if (src == dst) {
    Files_FatalError("Source and Destination buffers can't be the same");
    return;
  }
  s->Copy(VXGI32(arg, 1), VXGI32(arg, 2), d, VXGI32(arg, 4));
  RValue_SetReal(&result, 0.0);
}

BUILTIN(F_buffer_exists) {
  NEED_ARGS(1);
  RValue_SetBool(&result, QuietBufferArg(arg) != nullptr);
}

BUILTIN(F_buffer_get_type) {
  NEED_ARGS(1);
  IBuffer* b = QuietBufferArg(arg);
  RValue_SetReal(&result, b ? b->type : -1);
}

BUILTIN(F_buffer_get_alignment) {
  NEED_ARGS(1);
  IBuffer* b = QuietBufferArg(arg);
  RValue_SetReal(&result, b ? b->alignment : -1);
}

BUILTIN(F_buffer_fill) {
  NEED_ARGS(5);
  // The order changes on the way: Fill takes argument 4 ahead of argument 2. The fill value is
  // handed over as an RValue, not converted here.
  if (IBuffer* b = BufferArg(arg)) b->Fill(VXGI32(arg, 1), VXGI32(arg, 4), VXGI32(arg, 2), &arg[3], -1, true);
}

BUILTIN(F_buffer_get_size) {
  NEED_ARGS(1);
  RValue_SetReal(&result, -1.0);
  if (IBuffer* b = BufferArg(arg)) RValue_SetReal(&result, b->size);
}

BUILTIN(F_buffer_tell) {
  NEED_ARGS(1);
  RValue_SetReal(&result, -1.0);
  if (IBuffer* b = BufferArg(arg)) RValue_SetReal(&result, b->position);
}

BUILTIN(F_buffer_resize) {
  NEED_ARGS(2);
  IBuffer* b = BufferArg(arg);
  if (!b) return;
  const int size = VXGI32(arg, 1);
  if (size > kBufferMaxSize) {
    Files_FatalError("buffer_resize: Illegal size %d", size);
    return;
  }
  b->Resize(size);
}

BUILTIN(F_buffer_sizeof) {
  NEED_ARGS(1);
  // Argument 0 is a data type here, not a buffer index, so no buffer is looked up.
  RValue_SetReal(&result, Buffer_TypeSize(VXGI32(arg, 0)));
}

BUILTIN(F_buffer_get_address) {
  NEED_ARGS(1);
  if (IBuffer* b = BufferArg(arg)) RValue_SetPtr(&result, b->data);
}

namespace {

// The buffer of argument 0 when argument 1 names an existing surface (fatal otherwise).
IBuffer* BufferAndSurface(RValue* arg) {
  IBuffer* b = BufferArg(arg);
  if (!b) return nullptr;
  const int32_t surface = VXGI32(arg, 1);
  // The service needs somewhere to write the size, but only its return value matters here.
  int32_t w = 0, h = 0;
  if (!Files_GetServices().surfaceSize(surface, &w, &h)) {
    Files_FatalError("surface does not exist %d", surface);
    return nullptr;
  }
  return b;
}

}  // namespace

BUILTIN(F_buffer_get_surface) {
  NEED_ARGS(5);
  if (IBuffer* b = BufferAndSurface(arg)) b->GetSurface(VXGI32(arg, 1), VXGI32(arg, 2), VXGI32(arg, 3), VXGI32(arg, 4));
}

BUILTIN(F_buffer_set_surface) {
  NEED_ARGS(5);
  if (IBuffer* b = BufferAndSurface(arg)) b->SetSurface(VXGI32(arg, 1), VXGI32(arg, 3), VXGI32(arg, 4));
}

// ---- from vertex buffers ------------------------------------------------------------------------
// The vertex buffer of argument 0 as the creations and the copy read it; false after the
// report of the first check it fails (none, frozen, no finished vertices). `prefix` names
// the builtin in the reports.
bool VertexSource(RValue* arg, const char* prefix, const char* noneText, const char* verb, FilesVertexBuffer* vb) {
  char text[160];
  const char* error = nullptr;
  // The order of the tests matters: the fields of vb are read only once the service has reported
  // that the vertex buffer exists.
  if (!Files_GetServices().vertexBuffer(VXGI32(arg, 0), vb)) error = noneText;
  else if (vb->frozen) error = "Can't %s from frozen vertex buffer.";
  else if (!vb->finished || vb->vertexCount <= 0) error = "Can't %s from empty vertex buffer.";
  if (!error) return true;
  char what[96];
  // The chosen text serves as the format. The frozen and empty texts take the verb at %s, so
  // "copy" gives "Can't copy from frozen vertex buffer."; noneText has no %s and the extra
  // argument is ignored, so a new noneText must not contain a percent sign.
  std::snprintf(what, sizeof what, error, verb);
  std::snprintf(text, sizeof text, "%s: %s", prefix, what);
  Files_ReportError(text);
  return false;
}

void ReportVertex(const char* prefix, const char* what) {
  char text[160];
  // snprintf cuts a longer report to 159 characters and still ends it with a 0 byte.
  std::snprintf(text, sizeof text, "%s: %s", prefix, what);
  Files_ReportError(text);
}

// A vertex range [start, start + count) of the source, the count cut to the vertices there;
// false after the report when the count or the start is out of range or the format is gone.
bool VertexRange(const char* prefix, const FilesVertexBuffer& vb, int32_t start, int32_t* count) {
  if (*count <= 0) {
    ReportVertex(prefix, "Specified number of verts invalid.");
    return false;
  }
  // With start below vertexCount, the cut that follows leaves at least one vertex: of 100
  // vertices, start 90 and count 50 give 10. Taking the remainder also avoids adding start and
  // count, which could overflow.
  if (start < 0 || start >= vb.vertexCount) {
    ReportVertex(prefix, "Specified start vertex out of range.");
    return false;
  }
  *count = std::min(*count, vb.vertexCount - start);
  // Tested last, so a bad count or start is reported first. Callers multiply by vertexSize
  // afterwards and rely on it being positive.
  if (vb.vertexSize <= 0) {
    ReportVertex(prefix, "vertex format is invalid.");
    return false;
  }
  return true;
}

// A new buffer of `type` holding the vertices [start, start + count); -1 after a report.
int NewBufferOfVertices(const FilesVertexBuffer& vb, int32_t start, int32_t count, int type, int alignment) {
  // Multiplied in 64 bits because the product can exceed an int: 24 bytes times 100,000,000
  // vertices is 2,400,000,000, above INT32_MAX.
  const int64_t bytes = int64_t(vb.vertexSize) * count;
  if (bytes > INT32_MAX) {
    Files_ReportError("buffer_create_from_vertex_buffer: Error occurred created buffer");
    return -1;
  }
  const int index = Buffer_Create(int(bytes), type, alignment);
  IBuffer* b = Buffer_Lookup(index);
  if (!b) {
    Files_ReportError("buffer_create_from_vertex_buffer: Error occurred created buffer");
    return index;
  }
  // The source pointer is already moved to the first wanted vertex, so the source offset is 0 and
  // the block length equals the bytes to copy. Start 10 with 24-byte vertices skips 240 bytes. The
  // new buffer was requested at exactly this size, so neither growing nor wrapping is asked for.
  Buffer_CopyFromMemory(b, vb.data + int64_t(start) * vb.vertexSize, int(bytes), 0, int(bytes), 0, false, false,
                        false);
  return index;
}

// The same limits as in buffer_create, but reported through Files_ReportError under the caller's
// name instead of as a fatal error.
bool AlignmentOK(const char* prefix, int alignment) {
  if (alignment >= 1 && alignment <= 1024) return true;
  ReportVertex(prefix, "Illegal alignment size");
  return false;
}

BUILTIN(F_buffer_create_from_vertex_buffer) {
  static const char* kName = "buffer_create_from_vertex_buffer";
  NEED_ARGS(3);
  RValue_SetReal(&result, -1.0);
  FilesVertexBuffer vb;
  if (!VertexSource(arg, kName, "Specified vertex buffer doesn't exist.", "create buffer", &vb)) return;
  const int type = VXGI32(arg, 1), alignment = VXGI32(arg, 2);
  if (!AlignmentOK(kName, alignment)) return;
  // A vertex buffer whose format is gone has no vertex size to copy by: it counts as empty.
  if (vb.vertexSize <= 0) return ReportVertex(kName, "Can't create buffer from empty vertex buffer.");
  // No VertexRange call is needed for the whole buffer: VertexSource has already refused a
  // vertexCount of 0 or less.
  RValue_SetReal(&result, NewBufferOfVertices(vb, 0, vb.vertexCount, type, alignment));
}

BUILTIN(F_buffer_create_from_vertex_buffer_ext) {
  static const char* kName = "buffer_create_from_vertex_buffer_ext";
  NEED_ARGS(5);
  RValue_SetReal(&result, -1.0);
  FilesVertexBuffer vb;
  if (!VertexSource(arg, kName, "Specified vertex buffer doesn't exist.", "create buffer", &vb)) return;
  const int type = VXGI32(arg, 1), alignment = VXGI32(arg, 2);
  if (!AlignmentOK(kName, alignment)) return;
  const int32_t start = VXGI32(arg, 3);
  int32_t count = VXGI32(arg, 4);
  // May lower count, so the size of the new buffer has to be worked out after this call.
  if (!VertexRange(kName, vb, start, &count)) return;
  RValue_SetReal(&result, NewBufferOfVertices(vb, start, count, type, alignment));
}

BUILTIN(F_buffer_copy_from_vertex_buffer) {
  static const char* kName = "buffer_copy_from_vertex_buffer";
  NEED_ARGS(5);
  FilesVertexBuffer vb;
  if (!VertexSource(arg, kName, "Illegal Vertex Buffer Index", "copy", &vb)) return;
  const int32_t start = VXGI32(arg, 1);
  int32_t count = VXGI32(arg, 2);
  if (!VertexRange(kName, vb, start, &count)) return;
  // The destination is looked up after the source and range checks, so when several arguments are
  // bad, the source's error is the one reported.
  IBuffer* dest = Buffer_Lookup(VXGI32(arg, 3));
  if (!dest) return ReportVertex(kName, "Illegal Destination Buffer Index");
  // Once the total fits an int, so do the int products below, because start and count are both no
  // larger than vertexCount.
  const int64_t total = int64_t(vb.vertexSize) * vb.vertexCount;
  if (total > INT32_MAX) return;
  // The whole vertex block is passed, with the range given as byte offset and length: start 2 and
  // count 3 at 20 bytes give 40 and 60. An empty destination gets the same growth flag as a
  // buffer_grow one, whatever its type.
  Buffer_CopyFromMemory(dest, vb.data, int(total), start * vb.vertexSize, count * vb.vertexSize, VXGI32(arg, 4),
                        dest->type == buffer_grow || dest->size == 0, dest->type == buffer_wrap, false);
}

BUILTIN(F_buffer_compress) {
  NEED_ARGS(3);
  RValue_SetReal(&result, -1.0);
  // Looked up directly instead of through BufferArg, so a dead index leads to a report and -1
  // rather than the fatal error.
  IBuffer* b = Buffer_Lookup(VXGI32(arg, 0));
  if (!b) {
    Files_ReportError("Error in buffer_compress(): Illegal Buffer Index");
    return;
  }
  int n = 0;
  // The block belongs to this function until NewBufferFromBlock takes it. If that gets no block or
  // a size of 0, the -1 set at the start is the answer.
  uint8_t* block = b->Compress(VXGI32(arg, 1), VXGI32(arg, 2), &n);
  NewBufferFromBlock(result, block, n);
}

BUILTIN(F_buffer_decompress) {
  NEED_ARGS(1);
  RValue_SetReal(&result, -1.0);
  IBuffer* b = Buffer_Lookup(VXGI32(arg, 0));
  if (!b) {
    Files_ReportError("Error in buffer_compress(): Illegal Buffer Index");
    return;
  }
  int n = 0;
  uint8_t* block = b->Decompress(&n);
  NewBufferFromBlock(result, block, n);
}

void InitBufferFunctions() {
  // The count in each row equals the NEED_ARGS number of its builtin. The VM does not enforce it,
  // so a new builtin needs both, and they should be changed together.
  static const struct {
    const char* name;
    BuiltinFunction function;
    int count;
  } kHead[] = {
      {"buffer_create", F_buffer_create, 3}, {"buffer_delete", F_buffer_delete, 1},
      {"buffer_write", F_buffer_write, 3}, {"buffer_read", F_buffer_read, 2},
      {"buffer_poke", F_buffer_poke, 4}, {"buffer_peek", F_buffer_peek, 3},
      {"buffer_seek", F_buffer_seek, 3}, {"buffer_save", F_buffer_save, 2},
      {"buffer_save_ext", F_buffer_save_ext, 4}, {"buffer_load", F_buffer_load, 1},
      {"buffer_load_ext", F_buffer_load_ext, 3}, {"buffer_load_partial", F_buffer_load_partial, 5},
  },
    kMiddle[] = {
      {"buffer_copy", F_buffer_copy, 5}, {"buffer_exists", F_buffer_exists, 1},
      {"buffer_get_type", F_buffer_get_type, 1}, {"buffer_get_alignment", F_buffer_get_alignment, 1},
      {"buffer_fill", F_buffer_fill, 5}, {"buffer_get_size", F_buffer_get_size, 1},
      {"buffer_tell", F_buffer_tell, 1}, {"buffer_resize", F_buffer_resize, 2},
  },
    kTail[] = {
      {"buffer_sizeof", F_buffer_sizeof, 1}, {"buffer_get_address", F_buffer_get_address, 1},
      {"buffer_get_surface", F_buffer_get_surface, 5}, {"buffer_set_surface", F_buffer_set_surface, 5},
      {"buffer_create_from_vertex_buffer", F_buffer_create_from_vertex_buffer, 3},
      {"buffer_create_from_vertex_buffer_ext", F_buffer_create_from_vertex_buffer_ext, 5},
      {"buffer_copy_from_vertex_buffer", F_buffer_copy_from_vertex_buffer, 5},
      {"buffer_compress", F_buffer_compress, 3}, {"buffer_decompress", F_buffer_decompress, 1},
  };
  // The table is split in three so that the group and digest builtins are registered at their
  // places between the parts; moving a row or a call changes the registration order.
  for (const auto& row : kHead) Function_Add(row.name, row.function, row.count);
  InitBufferGroupFunctions();  // the five asynchronous save and load builtins
  for (const auto& row : kMiddle) Function_Add(row.name, row.function, row.count);
  InitBufferDigestFunctions();  // md5, sha1 and the three Base64 builtins
  for (const auto& row : kTail) Function_Add(row.name, row.function, row.count);
}
