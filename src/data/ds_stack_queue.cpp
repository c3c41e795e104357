// ds_stack (last in, first out) and ds_queue (first in, first out): plain arrays of
// values growing by 16 slots, their builtins and the queue functions of other code.
// Main thread only; no lock.
#include <cstdlib>

#include "core/error.h"
#include "data/ds_internal.h"
#include "data/ds_text.h"

namespace {

// Storage slots between the live elements and the capacity may still hold stale copies;
// every slot is released before it is written.
inline void StoreCopy(RValue* slot, RValue* copy) {
  // The slot takes over the copy's reference, so the caller must not free the copy after this
  // call.
  RValue_Free(slot);
  *slot = *copy;
  // An array owned by the temporary gets the slot as its owner; otherwise it would keep the
  // address of a local that is gone.
  Ds_Relocated(slot, copy);
}

// dst's `capacity` slots (all released) become copies of src's first `capacity` slots.
void CopySlots(RValue* dst, const RValue* src, int32_t capacity) {
  // Nothing is released first, so the slots must hold no reference; both callers pass slots
  // freshly set up by Ds_GrowSlots.
  for (int32_t i = 0; i < capacity; ++i) RValue_Copy(&dst[i], &src[i]);
}

}  // namespace

// ---- CDS_Stack -------------------------------------------------------------------------------
void CDS_Stack::Push(const RValue* value) {
  RValue copy;
  RValue_Copy(&copy, value);  // the value may live in this stack's storage
  // Growth happens only when the array is full: 16 values in 16 slots ask for 32. It may move the
  // block, which is why the copy is made before it.
  if (count_ >= capacity_ && !Ds_GrowSlots(items_, capacity_, int64_t(count_) + 16)) {
    // The copy never reached a slot, so it is released here and the stack stays as it was.
    RValue_Free(&copy);
    return;
  }
  StoreCopy(&items_[count_], &copy);
  ++count_;
}

// Only lowers count_; the value stays in its slot. The pointer is good until the next Push
// overwrites that slot or the storage is released, so callers use it at once.
RValue* CDS_Stack::Pop() {
  if (count_ == 0) return nullptr;
  return &items_[--count_];
}

RValue* CDS_Stack::Top() { return count_ == 0 ? nullptr : &items_[count_ - 1]; }

// Goes up to the capacity because popped slots still hold their values.
void CDS_Stack::Clear() {
  for (int32_t i = 0; i < capacity_; ++i) RValue_Free(&items_[i]);
  std::free(items_);
  items_ = nullptr;
  count_ = capacity_ = 0;
}

// Copies every slot up to the source's capacity, popped ones included. A null source or a failed
// growth leaves this stack empty, as count_ is set last.
void CDS_Stack::Assign(const CDS_Stack* source) {
  if (source == this) return;
  Clear();
  if (!source || !Ds_GrowSlots(items_, capacity_, source->capacity_)) return;
  CopySlots(items_, source->items_, source->capacity_);
  count_ = source->count_;
}

void CDS_Stack::VisitValues(DsValueVisitor visit, void* context) const {
  for (int32_t i = 0; i < count_; ++i) visit(&items_[i], context);
}

// ---- CDS_Queue -------------------------------------------------------------------------------
CDS_Queue::~CDS_Queue() {
  Clear();
  // Clear releases the values but keeps the block, so it is freed here.
  std::free(items_);
}

// Live elements are items_[head_] up to items_[tail_ - 1]. Growth depends on tail_ alone: slots
// freed at the front are reused only after Dequeue compacts.
void CDS_Queue::Enqueue(const RValue* value) {
  RValue copy;
  // Copied first, since value may lie in this queue's storage and growth may move it.
  RValue_Copy(&copy, value);
  if (tail_ >= capacity_ && !Ds_GrowSlots(items_, capacity_, int64_t(tail_) + 16)) {
    RValue_Free(&copy);
    return;
  }
  StoreCopy(&items_[tail_], &copy);
  ++tail_;
}

// Advances head_ and leaves the value in its slot, so the pointer holds until a later call
// overwrites or releases that slot.
RValue* CDS_Queue::Dequeue() {
  if (head_ == tail_) return nullptr;
  RValue* p = &items_[head_];
  ++head_;
  // Compacting rarely keeps dequeue cheap; the moved elements fill only slots below p,
  // so p stays valid for the caller.
  if (head_ > 16 && head_ > tail_ / 2) {
    // With tail_ 20, the 17th dequeue makes head_ 17, above both 16 and 10. The 3 remaining
    // elements go to slots 0 to 2, p is slot 16, and the queue continues with head_ 0 and tail_ 3.
    const int32_t size = tail_ - head_;
    for (int32_t i = 0; i < size; ++i) RValue_Assign(&items_[i], &items_[head_ + i]);
    tail_ = size;
    head_ = 0;
  }
  return p;
}

RValue* CDS_Queue::Head() { return head_ == tail_ ? nullptr : &items_[head_]; }
// tail_ is one past the last element.
RValue* CDS_Queue::Tail() { return head_ == tail_ ? nullptr : &items_[tail_ - 1]; }

void CDS_Queue::Clear() {
  // Dequeued slots and those left by compaction may still hold values, so all slots up to the
  // capacity are released.
  for (int32_t i = 0; i < capacity_; ++i) Ds_ReleaseSlot(&items_[i]);
  // The block stays for the next growth; the capacity restarts.
  tail_ = head_ = capacity_ = 0;
}

// Slots are copied position by position, so head_ and tail_ carry over unchanged. Clear has set
// the capacity to 0, so Ds_GrowSlots resizes the kept block and resets its slots to real 0 before
// the copy.
void CDS_Queue::Assign(const CDS_Queue* source) {
  if (source == this) return;
  Clear();
  if (!source || !Ds_GrowSlots(items_, capacity_, source->capacity_)) return;
  CopySlots(items_, source->items_, source->capacity_);
  tail_ = source->tail_;
  head_ = source->head_;
}

// Includes slots outside the live range, which may still hold values.
void CDS_Queue::VisitValues(DsValueVisitor visit, void* context) const {
  for (int32_t i = 0; i < capacity_; ++i) visit(&items_[i], context);
}

// ---- functions for other code ------------------------------------------------------------
int32_t DsStack_Create() { return g_DsStacks.Insert(new CDS_Stack()); }

// Goes through the builtin, so other code gets the same result as a script: undefined from an
// empty queue, a report for a missing one. A negative index returns silently with result
// untouched.
void DsQueue_Dequeue(int32_t queue, RValue* result) {
  if (queue < 0) return;
  RValue args[1];
  RValue_MakeReal(&args[0], queue);
  F_DsQueueDequeue(*result, nullptr, nullptr, 1, args);
}

int32_t DsQueue_Size(int32_t queue) {
  if (queue < 0) return 0;
  RValue args[1];
  RValue_MakeReal(&args[0], queue);
  RValue result;
  F_DsQueueSize(result, nullptr, nullptr, 1, args);
  // The builtin writes no size when the queue is missing; a result that is not a number counts as
  // 0.
  const int32_t size = result.Kind() == VALUE_NUMBER ? static_cast<int32_t>(result.real) : 0;
  RValue_Free(&result);
  return size;
}

// ---- builtins ---------------------------------------------------------------------------------
namespace {

// Reports a missing index itself, so callers only test for null.
CDS_Stack* StackArg(RValue* arg, int i) {
  CDS_Stack* s = g_DsStacks.Get(VXGI32(arg, i));
  if (!s) Ds_ReportMissing();
  return s;
}

CDS_Queue* QueueArg(RValue* arg, int i) {
  CDS_Queue* q = g_DsQueues.Get(VXGI32(arg, i));
  if (!q) Ds_ReportMissing();
  return q;
}

// v points into the container's storage, so result is assigned before another call can change that
// slot. Null, meaning empty, becomes undefined.
inline void SetCopyOrUndefined(RValue& result, const RValue* v) {
  if (v) {
    RValue_Assign(&result, v);
  } else {
    RValue_SetUndefined(&result);
  }
}

BUILTIN(F_DsStackCreate) { RValue_SetReal(&result, DsStack_Create()); }

BUILTIN(F_DsStackDestroy) {
  DS_NEED_ARGS(1);
  CDS_Stack* s = g_DsStacks.Take(VXGI32(arg, 0));
  if (!s) {
    Ds_ReportMissing();
    return;
  }
  delete s;
}

BUILTIN(F_DsStackClear) {
  DS_NEED_ARGS(1);
  if (CDS_Stack* s = StackArg(arg, 0)) s->Clear();
}

// Copying a stack onto itself does nothing, as Assign returns at once.
BUILTIN(F_DsStackCopy) {
  DS_NEED_ARGS(2);
  CDS_Stack* dst = StackArg(arg, 0);
  if (!dst) return;
  if (CDS_Stack* src = StackArg(arg, 1)) dst->Assign(src);
}

BUILTIN(F_DsStackSize) {
  DS_NEED_ARGS(1);
  if (CDS_Stack* s = StackArg(arg, 0)) RValue_SetReal(&result, s->Size());
}

BUILTIN(F_DsStackEmpty) {
  DS_NEED_ARGS(1);
  if (CDS_Stack* s = StackArg(arg, 0)) RValue_SetReal(&result, s->Empty() ? 1.0 : 0.0);
}

BUILTIN(F_DsStackPush) {
  if (argc < 2) {
    Ds_ReportMissing();
    return;
  }
  CDS_Stack* s = StackArg(arg, 0);
  if (!s) return;
  // Pushed left to right, so the last argument ends on top: after pushing 1, 2, 3 the next pop
  // gives 3.
  for (int i = 1; i < argc; ++i) s->Push(&arg[i]);
}

BUILTIN(F_DsStackPop) {
  DS_NEED_ARGS(1);
  if (CDS_Stack* s = StackArg(arg, 0)) SetCopyOrUndefined(result, s->Pop());
}

BUILTIN(F_DsStackTop) {
  DS_NEED_ARGS(1);
  if (CDS_Stack* s = StackArg(arg, 0)) SetCopyOrUndefined(result, s->Top());
}

BUILTIN(F_DsQueueCreate) { RValue_SetReal(&result, g_DsQueues.Insert(new CDS_Queue())); }

BUILTIN(F_DsQueueDestroy) {
  DS_NEED_ARGS(1);
  CDS_Queue* q = g_DsQueues.Take(VXGI32(arg, 0));
  if (!q) {
    Ds_ReportMissing();
    return;
  }
  delete q;
}

BUILTIN(F_DsQueueClear) {
  DS_NEED_ARGS(1);
  if (CDS_Queue* q = QueueArg(arg, 0)) q->Clear();
}

BUILTIN(F_DsQueueCopy) {
  DS_NEED_ARGS(2);
  CDS_Queue* dst = QueueArg(arg, 0);
  if (!dst) return;
  if (CDS_Queue* src = QueueArg(arg, 1)) dst->Assign(src);
}

BUILTIN(F_DsQueueEmpty) {
  DS_NEED_ARGS(1);
  if (CDS_Queue* q = QueueArg(arg, 0)) RValue_SetReal(&result, q->Empty() ? 1.0 : 0.0);
}

BUILTIN(F_DsQueueEnqueue) {
  DS_NEED_ARGS(1);
  CDS_Queue* q = QueueArg(arg, 0);
  if (!q) return;
  // Added left to right, so the first argument leaves first. With the index alone nothing is
  // added.
  for (int i = 1; i < argc; ++i) q->Enqueue(&arg[i]);
}

BUILTIN(F_DsQueueHead) {
  DS_NEED_ARGS(1);
  if (CDS_Queue* q = QueueArg(arg, 0)) SetCopyOrUndefined(result, q->Head());
}

BUILTIN(F_DsQueueTail) {
  DS_NEED_ARGS(1);
  if (CDS_Queue* q = QueueArg(arg, 0)) SetCopyOrUndefined(result, q->Tail());
}

}  // namespace

// Stands outside the unnamed namespace, like F_DsQueueDequeue, because the functions for other
// code above call it by name.
BUILTIN(F_DsQueueSize) {
  DS_NEED_ARGS(1);
  if (CDS_Queue* q = QueueArg(arg, 0)) RValue_SetReal(&result, q->Size());
}

BUILTIN(F_DsQueueDequeue) {
  DS_NEED_ARGS(1);
  if (CDS_Queue* q = QueueArg(arg, 0)) SetCopyOrUndefined(result, q->Dequeue());
}

// Push takes a variable number of values, hence FUNCTION_ARGS_ANY instead of a fixed count.
const DsBuiltinRow kDsStackRows[] = {
    {"ds_stack_create", F_DsStackCreate, 0},
    {"ds_stack_destroy", F_DsStackDestroy, 1},
    {"ds_stack_clear", F_DsStackClear, 1},
    {"ds_stack_copy", F_DsStackCopy, 2},
    {"ds_stack_size", F_DsStackSize, 1},
    {"ds_stack_empty", F_DsStackEmpty, 1},
    {"ds_stack_push", F_DsStackPush, FUNCTION_ARGS_ANY},
    {"ds_stack_pop", F_DsStackPop, 1},
    {"ds_stack_top", F_DsStackTop, 1},
    {"ds_stack_write", F_DsStackWrite, 1},
    {"ds_stack_read", F_DsStackRead, 2},
};
const int kDsStackRowCount = sizeof(kDsStackRows) / sizeof(kDsStackRows[0]);

const DsBuiltinRow kDsQueueRows[] = {
    {"ds_queue_create", F_DsQueueCreate, 0},
    {"ds_queue_destroy", F_DsQueueDestroy, 1},
    {"ds_queue_clear", F_DsQueueClear, 1},
    {"ds_queue_copy", F_DsQueueCopy, 2},
    {"ds_queue_size", F_DsQueueSize, 1},
    {"ds_queue_empty", F_DsQueueEmpty, 1},
    {"ds_queue_enqueue", F_DsQueueEnqueue, FUNCTION_ARGS_ANY},
    {"ds_queue_dequeue", F_DsQueueDequeue, 1},
    {"ds_queue_head", F_DsQueueHead, 1},
    {"ds_queue_tail", F_DsQueueTail, 1},
    {"ds_queue_write", F_DsQueueWrite, 1},
    {"ds_queue_read", F_DsQueueRead, 2},
};
// Derived from the array, so an added row is registered without changing a number.
const int kDsQueueRowCount = sizeof(kDsQueueRows) / sizeof(kDsQueueRows[0]);
