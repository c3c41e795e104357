// RobinHoodMap and Hash.
#include "core/robin_hood.h"

#include <atomic>
#include <cstring>

#include "core/memory.h"

uint64_t RobinHoodMap::NewStamp() {
  // Maps are emptied on the collector's thread too.
  static std::atomic<uint64_t> next{1};
  // Only uniqueness matters, not ordering with other memory, so relaxed is enough.
  return next.fetch_add(1, std::memory_order_relaxed);
}

// Rounds up to a power of two, as the masks require, and to at least 2: a request for 5 gives 8.
RobinHoodMap::RobinHoodMap(int32_t capacity, HashKind kind) : stamp_(NewStamp()), kind_(kind) {
  int32_t c = 1;
  while (c < capacity) c <<= 1;
  Allocate(c < 2 ? 2 : c);
}

RobinHoodMap::~RobinHoodMap() { VX_FREE(entries_); }

void RobinHoodMap::Allocate(int32_t capacity) {
  capacity_ = capacity;
  mask_ = capacity - 1;
  // Rounded down: capacity 8 gives 4. Insert grows when the count already exceeds this, so the
  // sixth key doubles the table to 16.
  threshold_ = static_cast<int32_t>(capacity * 0.6);
  entries_ = static_cast<Entry*>(VX_ALLOC_CLEAR(sizeof(Entry) * static_cast<size_t>(capacity)));
}

int32_t RobinHoodMap::HashOf(int64_t key) const {
  uint32_t h = 0;
  switch (kind_) {
    case HashKind::Int:
      return IntHash(key);
    case HashKind::Pointer:
      h = static_cast<uint32_t>((static_cast<uint64_t>(key) >> 8) + 1);
      break;
    case HashKind::Index:
      h = static_cast<uint32_t>(key) * 0x9E3779B1u + 1u;
      break;
    case HashKind::Key64:
      h = static_cast<uint32_t>((static_cast<uint64_t>(key) * 0x9E3779B97F4A7C55ull) >> 32) + 1u;
      break;
  }
  return NonZero(h);
}

// Walks from the home place and swaps with any entry that sits nearer its own home than the
// carried one does. The evicted entry is then carried on from its own distance plus one.
void RobinHoodMap::Place(int64_t key, void* value, int32_t hash) {
  Entry carried{value, key, hash};
  int32_t i = hash & mask_;
  int32_t d = 0;
  ++count_;
  for (;;) {
    Entry& e = entries_[i];
    if (e.hash == 0) {
      e = carried;
      return;
    }
    const int32_t own = Distance(i, e.hash);
    if (own < d) {
      Entry t = e;
      e = carried;
      carried = t;
      d = own + 1;
    } else {
      // An equal key has the same home, so it can only be met at an equal distance. The early
      // count is undone because nothing was added.
      if (own == d && e.hash == carried.hash && e.key == carried.key) {
        if (e.value != carried.value) stamp_ = NewStamp();
        e.value = carried.value;
        --count_;
        return;
      }
      ++d;
    }
    i = (i + 1) & mask_;
  }
}

void RobinHoodMap::Insert(int64_t key, void* value) {
  if (threshold_ < count_) Grow();
  Place(key, value, HashOf(key));
}

// Reuses stored hashes and keeps the stamp, since no key loses its value. Entry pointers and
// indices from before the call no longer hold.
void RobinHoodMap::Grow() {
  Entry* old = entries_;
  const int32_t oldCapacity = capacity_;
  Allocate(capacity_ * 2);
  count_ = 0;
  for (int32_t i = 0; i < oldCapacity; ++i)
    if (old[i].hash != 0) Place(old[i].key, old[i].value, old[i].hash);
  VX_FREE(old);
}

int32_t RobinHoodMap::FindIndex(int64_t key) const { return Probe(key, HashOf(key)); }

RobinHoodMap::Entry* RobinHoodMap::FindEntry(int64_t key) {
  const int32_t i = FindIndex(key);
  return i < 0 ? nullptr : &entries_[i];
}

void* RobinHoodMap::Find(int64_t key) const {
  const int32_t i = FindIndex(key);
  return i < 0 ? nullptr : entries_[i].value;
}

bool RobinHoodMap::Remove(int64_t key) {
  int32_t i = FindIndex(key);
  if (i < 0) return false;
  // Backward shift: pull each following displaced entry one place nearer its home.
  for (;;) {
    const int32_t next = (i + 1) & mask_;
    Entry& n = entries_[next];
    // An empty place or an entry already at home ends the run. With homes 3, 3, 4 stored at 3, 4,
    // 5, removing the first moves the others to 3 and 4 and empties 5.
    if (n.hash == 0 || Distance(next, n.hash) == 0) break;
    entries_[i] = n;
    i = next;
  }
  entries_[i] = Entry{nullptr, 0, 0};
  --count_;
  stamp_ = NewStamp();
  return true;
}

// Values are dropped, not freed; they remain the business of the map's owner.
void RobinHoodMap::Clear() {
  std::memset(entries_, 0, sizeof(Entry) * static_cast<size_t>(capacity_));
  count_ = 0;
  stamp_ = NewStamp();
}

RobinHoodMap::Entry* RobinHoodMap::Next(int32_t* cursor) {
  for (int32_t i = *cursor + 1; i < capacity_; ++i) {
    if (entries_[i].hash != 0) {
      *cursor = i;
      return &entries_[i];
    }
  }
  *cursor = capacity_;
  return nullptr;
}

RobinHoodMap::Entry* RobinHoodMap::TakeNext(int32_t* cursor, Entry* out) {
  Entry* e = Next(cursor);
  if (!e) return nullptr;
  *out = *e;
  // Only the hash is cleared and nothing shifts, so the cursor skips no entry. The gap can cut off
  // probes for other keys until the map is empty.
  e->hash = 0;
  --count_;
  stamp_ = NewStamp();
  return out;
}

// Ends after the last live entry instead of scanning the empty tail.
RobinHoodMap::Entry* RobinHoodMap::NextCounted(int32_t* index, int32_t* seen) {
  if (*seen >= count_) return nullptr;
  Entry* e = Next(index);
  if (e) ++*seen;
  return e;
}

// ---- Hash ----------------------------------------------------------------------------------

Hash::Hash(int32_t bucketCount) {
  int32_t c = 1;
  while (c < bucketCount) c <<= 1;
  mask_ = c - 1;
  buckets_ = static_cast<Bucket*>(VX_ALLOC_CLEAR(sizeof(Bucket) * static_cast<size_t>(c)));
}

Hash::~Hash() {
  // Frees the nodes only; an owner that must dispose of the values calls Clear with a function
  // first.
  Clear(nullptr);
  VX_FREE(buckets_);
}

// Does not look for an existing key. Repeated keys stay in insertion order, so Find returns the
// oldest, and deleting it uncovers the next.
void Hash::Insert(int32_t key, void* value) {
  Node* n = static_cast<Node*>(VX_ALLOC_CLEAR(sizeof(Node)));
  n->key = key;
  n->value = value;
  Bucket& b = buckets_[key & mask_];
  n->previous = b.last;
  if (b.last)
    b.last->next = n;
  else
    b.first = n;
  b.last = n;
  ++count_;
}

Hash::Node* Hash::FindNode(int32_t key) const {
  for (Node* n = buckets_[key & mask_].first; n; n = n->next)
    if (n->key == key) return n;
  return nullptr;
}

void* Hash::Find(int32_t key) const {
  Node* n = FindNode(key);
  return n ? n->value : nullptr;
}

bool Hash::Delete(int32_t key) {
  Node* n = FindNode(key);
  if (!n) return false;
  Unlink(n);
  return true;
}

bool Hash::DeleteEntry(int32_t key, const void* value) {
  for (Node* n = buckets_[key & mask_].first; n; n = n->next) {
    if (n->key == key && n->value == value) {
      Unlink(n);
      return true;
    }
  }
  return false;
}

// A missing neighbour means the node was an end of its bucket, so the bucket's own pointer moves
// instead. The value is not freed.
void Hash::Unlink(Node* n) {
  Bucket& b = buckets_[n->key & mask_];
  if (n->previous) n->previous->next = n->next; else b.first = n->next;
  if (n->next) n->next->previous = n->previous; else b.last = n->previous;
  VX_FREE(n);
  --count_;
}

void Hash::Clear(void (*dispose)(void*)) {
  for (int32_t i = mask_; i >= 0; --i) {
    Node* n = buckets_[i].first;
    // The bucket is detached before its values are disposed of, so a lookup made from `dispose`
    // does not reach nodes being freed. The count drops only at the end.
    buckets_[i] = Bucket{nullptr, nullptr};
    while (n) {
      Node* next = n->next;
      if (dispose) dispose(n->value);
      VX_FREE(n);
      n = next;
    }
  }
  count_ = 0;
}
