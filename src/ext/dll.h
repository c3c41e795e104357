// Functions of shared libraries that game code defines and calls: the DLL layer (a table
// of definitions, each a library function with its argument and result types) and the
// external_* builtins over it. Only a plain file name in the read-only game folder is
// ever loaded: never a path, never a file of the save area.
#pragma once
#include <cstdint>

struct RValue;

constexpr int kDllMaxArguments = 16;
// Functions with more arguments than this take only reals.
constexpr int kDllMaxMixedArguments = 4;

// Defines a function; its id, or -1 (bad name, library or function, or argument types
// the call cannot make). A function whose name holds "RegisterCallbacks" is called once
// right away with four routines: post an async event (map, event number), make a map of
// (key, real, text-or-null) triples (count, ...), put a real and put a text into a map.
int32_t DLL_Define(const char* dll, const char* function, int32_t callingConvention, int32_t argumentCount,
                   const int32_t* stringFlags, bool resultIsString);
// Calls definition `id` with `count` arguments. The result is real 0 without a call for an
// unknown id, a count other than the definition's, a freed library, or "-ext" given.
void DLL_Call(int32_t id, int32_t count, const RValue* arguments, RValue* result);
// Unloads the library every definition of that name uses; those definitions then answer 0.
void DLL_Free(const char* dll);
// Unloads everything and forgets every definition (shutdown, tests).
void DLL_FreeAll();

// Puts the external_* routines into the miscellaneous family's rows (registered there in
// their order), in the family's step.
void DLL_RegisterBuiltins();
