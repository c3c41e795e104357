// What the resource builtin families share (the sprite, background, font, sound, texture,
// script, path, timeline, object, room and asset rows, each bound from its own folder):
// result and argument helpers, and the two stubs.
#pragma once
#include <cstdint>

#include "core/rvalue.h"

namespace resource {

inline void Real(RValue& result, double value) { RValue_SetReal(&result, value); }
inline void Yes(RValue& result, bool yes) { RValue_SetReal(&result, yes ? 1.0 : 0.0); }
inline void Text(RValue& result, const char* text) { RValue_SetString(&result, text ? text : ""); }
// An argument the builtin reads as a flag: an integer, set when above 0.
bool Flag(RValue* arg, int index);

// The arguments of the form a builtin chose by its argument count. A call that passed
// fewer than the form reads leaves the rest as 0 rather than reading past its values.
class FormArgs {
public:
  FormArgs(int argc, RValue* arg, int count);
  RValue* operator*() { return values_; }

private:
  static constexpr int kMax = 16;
  RValue values_[kMax];
};

// The stubs: "unsupported function" on the debug console and -1; "<name> :: deprecated
// function" and no result.
void Unsupported(RValue& result);
void Deprecated(const char* name);

}  // namespace resource
