// Positional access into stacks, queues and priority queues. See ds_walk.h.
//
// The containers keep their elements in arrays, and their value visit names each storage
// slot in array order (a priority queue: its values' array, then its priorities'), so one
// visit collects the slots of a range.
#include "data/ds_walk.h"

#include <algorithm>

#include "data/ds_internal.h"

namespace {

// The slots of visit positions lo .. lo + n - 1 into out[0 .. n - 1].
template <class T>
void Collect(const T* container, int32_t lo, int32_t n, const RValue** out) {
  struct Range {
    int32_t lo, n, at;
    const RValue** out;
  } r{lo, n, 0, out};
  container->VisitValues(
      [](const RValue* v, void* context) {
        Range* r = static_cast<Range*>(context);
        if (r->at >= r->lo && r->at < r->lo + r->n) r->out[r->at - r->lo] = v;
        ++r->at;
      },
      &r);
}

// How many of `max` elements from `first` a container of `count` has.
int32_t Available(int32_t count, int32_t first, int32_t max) {
  if (first < 0 || first >= count || max <= 0) return 0;
  return std::min(max, count - first);
}

// The containers own their slots; a write replaces what one of them holds.
bool Replace(const RValue* slot, const RValue* value) {
  if (!slot) return false;
  RValue* v = const_cast<RValue*>(slot);
  RValue copy;
  RValue_Copy(&copy, value);
  RValue_Free(v);
  *v = copy;
  return true;
}

}  // namespace

int32_t DsStack_Count(int32_t stack) {
  const CDS_Stack* s = g_DsStacks.Get(stack);
  return s ? s->Size() : -1;
}

int32_t DsQueue_Count(int32_t queue) {
  const CDS_Queue* q = g_DsQueues.Get(queue);
  return q ? q->Size() : -1;
}

int32_t DsPriority_Count(int32_t priority) {
  const CDS_Priority* p = g_DsPriorities.Get(priority);
  return p ? p->Size() : -1;
}

int32_t DsStack_ElementsFromTop(int32_t stack, int32_t first, int32_t max, const RValue** out) {
  const CDS_Stack* s = g_DsStacks.Get(stack);
  const int32_t n = s ? Available(s->Size(), first, max) : 0;
  if (n == 0) return 0;
  // Array positions size - first - n .. size - first - 1, then top first.
  Collect(s, s->Size() - first - n, n, out);
  std::reverse(out, out + n);
  return n;
}

int32_t DsQueue_ElementsFromHead(int32_t queue, int32_t first, int32_t max, const RValue** out) {
  const CDS_Queue* q = g_DsQueues.Get(queue);
  const int32_t n = q ? Available(q->Size(), first, max) : 0;
  if (n > 0) Collect(q, q->HeadPosition() + first, n, out);
  return n;
}

int32_t DsPriority_Elements(int32_t priority, int32_t first, int32_t max, const RValue** values,
                            const RValue** priorities) {
  const CDS_Priority* p = g_DsPriorities.Get(priority);
  const int32_t n = p ? Available(p->Size(), first, max) : 0;
  if (n == 0) return 0;
  for (int32_t i = 0; i < n; ++i) values[i] = p->ValueAt(first + i);
  Collect(p, p->Capacity() + first, n, priorities);
  return n;
}

bool DsStack_ReplaceFromTop(int32_t stack, int32_t position, const RValue* value) {
  const RValue* slot = nullptr;
  return DsStack_ElementsFromTop(stack, position, 1, &slot) == 1 && Replace(slot, value);
}

bool DsQueue_ReplaceFromHead(int32_t queue, int32_t position, const RValue* value) {
  const RValue* slot = nullptr;
  return DsQueue_ElementsFromHead(queue, position, 1, &slot) == 1 && Replace(slot, value);
}

bool DsPriority_ReplaceValue(int32_t priority, int32_t position, const RValue* value) {
  const RValue *slot = nullptr, *unused = nullptr;
  return DsPriority_Elements(priority, position, 1, &slot, &unused) == 1 && Replace(slot, value);
}
