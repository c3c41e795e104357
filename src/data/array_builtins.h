// The array builtins of game code (length and height, element reads and writes with and
// without the old value as result, equality, creation, copying) and the array-literal
// hook "@@NewTWLArray@@" that the game's translated code builds every array literal with.
//
// Element writes go into the argument's shared record, so every variable that shares
// the array sees them (these builtins predate copy-on-write and games rely on it).
#pragma once

struct RValue;

// result := a new array holding values[0 .. count) at indices 0 .. count - 1.
void Array_NewFromValues(RValue* result, int count, RValue* values);

// Binds array_length_1d (and array_length beside it), array_length_2d, array_height_2d,
// array_get, array_set, array_set_pre, array_set_post, array_get_2D, array_set_2D,
// array_set_2D_pre, array_set_2D_post, array_equals, array_create, array_copy and
// "@@NewTWLArray@@".
void InitArrayFunctions();
