#include "files/buffer_convert.h"

#include "core/builtins.h"
#include "core/rvalue.h"

// The getters take an argument array; a buffer converts one value as argument 0.
namespace {
inline RValue* Arg(const RValue* v) { return const_cast<RValue*>(v); }
}  // namespace

int32_t BufferConv_I32(const RValue* v) { return VXGI32(Arg(v), 0); }
uint32_t BufferConv_U32(const RValue* v) { return VXGU32(Arg(v), 0); }
int64_t BufferConv_I64(const RValue* v) { return RValue_ToInt64(v); }
double BufferConv_Real(const RValue* v) { return VXGR(Arg(v), 0); }
float BufferConv_Float(const RValue* v) { return VXGF(Arg(v), 0); }
bool BufferConv_Bool(const RValue* v) { return VXGB(Arg(v), 0); }

std::string BufferConv_Text(const RValue* v) {
  if (v->Kind() == VALUE_STRING) {
    // Kept whole: a text may carry 0 bytes of its own.
    return v->str && v->str->text ? std::string(v->str->text, static_cast<size_t>(v->str->length))
                                  : std::string();
  }
  const char* text = VXGS(Arg(v), 0);
  return text ? std::string(text) : std::string();
}
