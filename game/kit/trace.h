// How a game function is written: its signature and the stack-trace scope it opens, so a
// runtime error anywhere below it lists it in the report's "called from" lines.
//
//   void twl_Object_o_focus_Step_0(CInstance* self, CInstance* other) {
//     GAME_FUNCTION();
//     event_inherited(self, other);
//     ...
//   }
//
// A script is a typed function, which other game code calls, and the function table's
// entry, which unboxes the arguments and boxes the result:
//
//   bool Even(double n) {
//     GAME_FUNCTION_AS(twl_Script_even);
//     return eq(mod(n, 2), 0);
//   }
//   RValue& twl_Script_even(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
//     Args arg(argc, args);
//     return ret(result, Even(arg.Real(0)));
//   }
#pragma once

#include "core/error.h"

class CInstance;
struct RValue;

// Opens the function's stack-trace scope under its own name; closed on every return. Native
// functions keep no line numbers, so reports name the function alone.
#define GAME_FUNCTION()                        \
  ::StackTraceScope kitTraceScope_(__func__); \
  kitTraceScope_.Line(-1)
// The same under a script's table name, for a script's typed function: an error's "called
// from" lines name the script however it was reached.
#define GAME_FUNCTION_AS(entry)                 \
  ::StackTraceScope kitTraceScope_(#entry);     \
  kitTraceScope_.Line(-1)
