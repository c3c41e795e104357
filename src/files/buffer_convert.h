// Internal to src/files: the single-value conversions a buffer applies to what it
// stores (the builtin argument conversions, as for argument 0).
#pragma once
#include <cstdint>
#include <string>

struct RValue;

int32_t BufferConv_I32(const RValue* v);
uint32_t BufferConv_U32(const RValue* v);
int64_t BufferConv_I64(const RValue* v);
double BufferConv_Real(const RValue* v);
float BufferConv_Float(const RValue* v);
bool BufferConv_Bool(const RValue* v);
// Numbers, booleans and objects as their text; "" for a string without text or a value
// that cannot be turned into text (after its conversion error).
std::string BufferConv_Text(const RValue* v);
