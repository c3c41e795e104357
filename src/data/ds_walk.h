// Elements of stacks, queues and priority queues by position, for tools that look into
// containers from outside the game (the debugger): a stack counts from its top (the last
// pushed), a queue from its head (the oldest), a priority queue in its storage order.
// Main thread.
#pragma once
#include <cstdint>

struct RValue;

// The element count; -1 when the container does not exist.
int32_t DsStack_Count(int32_t stack);
int32_t DsQueue_Count(int32_t queue);
int32_t DsPriority_Count(int32_t priority);

// Up to `max` elements from position `first` on, into out[0 ..] (a priority queue gives
// each value and its priority); answers how many: 0 for a missing container or a first
// position outside it.
int32_t DsStack_ElementsFromTop(int32_t stack, int32_t first, int32_t max, const RValue** out);
int32_t DsQueue_ElementsFromHead(int32_t queue, int32_t first, int32_t max, const RValue** out);
int32_t DsPriority_Elements(int32_t priority, int32_t first, int32_t max, const RValue** values,
                            const RValue** priorities);

// The element there becomes a copy of `value` (a priority queue's priority stays); false,
// with nothing changed, when there is no such element.
bool DsStack_ReplaceFromTop(int32_t stack, int32_t position, const RValue* value);
bool DsQueue_ReplaceFromHead(int32_t queue, int32_t position, const RValue* value);
bool DsPriority_ReplaceValue(int32_t priority, int32_t position, const RValue* value);
