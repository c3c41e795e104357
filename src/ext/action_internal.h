// What the action family's files share: the relative flag, positions made relative, the
// non-fatal messages, and each file's registration step.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>

#include "core/builtins.h"

class CInstance;
struct RValue;

// True while the running event has set the relative flag.
bool Action_Relative();
// x (y) plus the caller's x (y) when the relative flag is set.
float Action_X(const CInstance* self, float x);
float Action_Y(const CInstance* self, float y);
// value plus current when the relative flag is set.
double Action_Add(double value, double current);
// A non-fatal runtime error: the player may go on; the action stops there.
void Action_Message(const char* text);
// A value's text; with `hashNewlines` older games' '#' become line breaks.
std::string Action_Text(const RValue* value, bool hashNewlines);
// Calls the builtin row of that name (a service of a layer above this one) with up to four
// numbers; its result is released.
void Action_CallBuiltin(const char* name, CInstance* self, std::initializer_list<double> numbers);
// The one function of the rows kept for retired actions: it does nothing.
BuiltinFunction Action_NothingFunction();

// The rows of each file, in the family's order.
void Action_RegisterMotion();
void Action_RegisterInstances();
void Action_RegisterQuestions();
void Action_RegisterDrawing();
void Action_RegisterParticles();
