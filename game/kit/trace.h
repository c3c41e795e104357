// How a game function is written: its signature and the stack-trace scope it opens, so a
// runtime error anywhere below it lists it in the report's "called from" lines.
//
//   GAME_EVENT(twl_Object_o_focus_Step_0) {
//     GAME_FUNCTION();
//     event_inherited(self, other);
//     ...
//   }
//
//   GAME_SCRIPT(twl_Script_even) {
//     GAME_FUNCTION();
//     Args arg(argc, args);
//     return ret(result, eq(mod(arg.Real(0), 2), 0));
//   }
#pragma once

#include "core/error.h"

class CInstance;
struct RValue;

// An object event, room instance code or game-start code: (self, other).
#define GAME_EVENT(name) void name(CInstance* self, CInstance* other)
// A script: (self, other, result, argument count, arguments); it returns `result`, which
// holds the number 0 unless the script sets it.
#define GAME_SCRIPT(name) RValue& name(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args)

// Opens the function's stack-trace scope under its own name; closed on every return. Native
// functions keep no line numbers, so reports name the function alone.
#define GAME_FUNCTION()                        \
  ::StackTraceScope kitTraceScope_(__func__); \
  kitTraceScope_.Line(-1)
