/*
 * Maps small integer indices to IBuffer objects, which the table owns and deletes when their slot
 * is freed. A creator reserves a slot under the lock, then puts the finished buffer in place of
 * the marker; until then Buffer_Lookup treats the slot as absent. A freed slot goes back to null
 * and is handed out again, so an index may later name a different buffer.
 */
#include "files/buffer_table.h"

#include <vector>

#include "core/threads.h"
#include "files/buffer.h"
#include "files/files_report.h"

namespace {

// A slot is reserved while its buffer is being built.
IBuffer* const kReserved = reinterpret_cast<IBuffer*>(uintptr_t(1));

// The buffer table's state: one instance. Slots are handed out under AllocLock().
struct BufferTableState {
  std::vector<IBuffer*> slots;  // by buffer index; null: free; kReserved: being built
};
BufferTableState g_bufferTable;

Mutex& AllocLock() {
  static Mutex m("Buffer_Alloc");
  return m;
}

}  // namespace

// Takes the lowest free slot and marks it before the lock is released, so two callers cannot get
// the same index. A full table doubles, and its old size is the first new slot: with all 32 taken
// it grows to 64 and returns 32.
int Buffer_AllocSlot() {
  MutexLock lock(AllocLock());
  for (size_t i = 0; i < g_bufferTable.slots.size(); ++i) {
    if (!g_bufferTable.slots[i]) {
      g_bufferTable.slots[i] = kReserved;
      return static_cast<int>(i);
    }
  }
  size_t first = g_bufferTable.slots.size();
  g_bufferTable.slots.resize(first == 0 ? 32 : first * 2, nullptr);
  g_bufferTable.slots[first] = kReserved;
  return static_cast<int>(first);
}

int Buffer_Store(IBuffer* buffer) {
  int index = Buffer_AllocSlot();
  g_bufferTable.slots[size_t(index)] = buffer;
  return index;
}

int Buffer_Create(int size, int type, int alignment) {
  // Checked before a slot is reserved, so a refused kind leaves no slot occupied.
  if (type < buffer_fixed || type > buffer_vbuffer) {
    Files_FatalError("Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, buffer_fast, buffer_vbuffer");
    return -1;
  }
  int index = Buffer_AllocSlot();
  IBuffer* b = type == buffer_fast ? static_cast<IBuffer*>(new Buffer_Fast(size, type, alignment))
                                   : static_cast<IBuffer*>(new Buffer_Standard(size, type, alignment));
  g_bufferTable.slots[size_t(index)] = b;
  return index;
}

int Buffer_CreateFromMemory(void* block, int size, bool owns) {
  auto* b = new Buffer_Standard(block, size, buffer_fixed, 1, owns);
  b->usedSize = b->size;
  return Buffer_Store(b);
}

IBuffer* Buffer_Lookup(int index) {
  if (index < 0 || size_t(index) >= g_bufferTable.slots.size()) return nullptr;
  IBuffer* b = g_bufferTable.slots[size_t(index)];
  return b == kReserved ? nullptr : b;
}

void Buffer_FreeSlot(int index) {
  if (index < 0 || size_t(index) >= g_bufferTable.slots.size()) return;
  IBuffer* b = g_bufferTable.slots[size_t(index)];
  // The marker is not an object and must not be deleted; deleting null does nothing.
  if (b != kReserved) delete b;
  g_bufferTable.slots[size_t(index)] = nullptr;
}

int Buffer_CountLive() {
  int n = 0;
  for (IBuffer* b : g_bufferTable.slots) n += b != nullptr;
  return n;
}

int Buffer_SlotCount() { return static_cast<int>(g_bufferTable.slots.size()); }

void Buffer_FreeAll() {
  for (size_t i = 0; i < g_bufferTable.slots.size(); ++i) Buffer_FreeSlot(static_cast<int>(i));
}

void Buffers_DeleteAll() { Buffer_FreeAll(); }
