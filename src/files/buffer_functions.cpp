// The digest and Base64 builtins of the buffer family.
#include <cstring>

#include "core/builtins.h"
#include "core/rvalue.h"
#include "data/math_builtin_args.h"
#include "files/buffer.h"
#include "files/buffer_table.h"
#include "files/files_report.h"

namespace {

// The VM does not hold game code to the registered count: a short call gets undefined values.
#define NEED_ARGS(n)  \
  RValue padded_[n];  \
  arg = Args_AtLeast(argc, arg, n, padded_)

// The buffer of argument 0, or null after the fatal "Illegal Buffer Index %d".
IBuffer* BufferArg(RValue* arg) {
  int index = VXGI32(arg, 0);
  IBuffer* b = Buffer_Lookup(index);
  if (!b) Files_FatalError("Illegal Buffer Index %d", index);
  return b;
}

}  // namespace

void F_buffer_md5(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  NEED_ARGS(3);
  if (IBuffer* b = BufferArg(arg)) b->MD5(&Result, VXGI32(arg, 1), VXGI32(arg, 2));
}

void F_buffer_sha1(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  NEED_ARGS(3);
  if (IBuffer* b = BufferArg(arg)) b->SHA1(&Result, VXGI32(arg, 1), VXGI32(arg, 2));
}

void F_buffer_base64_encode(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  NEED_ARGS(3);
  if (IBuffer* b = BufferArg(arg)) b->Base64Encode(&Result, VXGI32(arg, 1), VXGI32(arg, 2));
}

void F_buffer_base64_decode(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  NEED_ARGS(1);
  RValue_SetReal(&Result, -1.0);
  const char* text = VXGS(arg, 0);
  auto* b = new Buffer_Standard();
  if (!b->Base64Decode(text, 0, -1)) {
    delete b;
    return;
  }
  RValue_SetReal(&Result, Buffer_Store(b));
}

void F_buffer_base64_decode_ext(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  NEED_ARGS(3);
  if (IBuffer* b = BufferArg(arg)) b->Base64Decode(VXGS(arg, 1), VXGI32(arg, 2), -1);
}

void InitBufferDigestFunctions() {
  Function_Add("buffer_md5", F_buffer_md5, 3);
  Function_Add("buffer_sha1", F_buffer_sha1, 3);
  Function_Add("buffer_base64_encode", F_buffer_base64_encode, 3);
  Function_Add("buffer_base64_decode", F_buffer_base64_decode, 1);
  Function_Add("buffer_base64_decode_ext", F_buffer_base64_decode_ext, 3);
}
