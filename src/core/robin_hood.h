// The two keyed tables the engine's objects are built from:
//
// RobinHoodMap: open addressing with robin-hood displacement. Power-of-two capacity, grows
// x2 once the count passes 60 % of it. Variable maps (slot id -> value cell), an object's
// event and children maps and the collector's remembered sets use it; each picks how its
// keys hash. A stored hash of 0 marks an empty entry, so every hash keeps bit 0..30 and is
// never 0 for a live entry (the hash functions add 1, or avoid 0 below).
//
// Hash: the chained table {buckets, mask, count} behind the instance-id and object tables.
#pragma once
#include <cstdint>

struct RValue;

class RobinHoodMap {
public:
  // How keys hash. Every kind also compares the key itself: two keys that share a 31-bit
  // hash must stay apart (an event map that confused two events would run the wrong one).
  enum class HashKind : uint8_t {
    Int,      // slot ids: (1 - key * 0x61C8864F) & 0x7FFFFFFF
    Pointer,  // ((pointer >> 8) + 1) & 0x7FFFFFFF
    Index,    // object indices: (index * 0x9E3779B1 + 1) & 0x7FFFFFFF
    Key64,    // 64-bit keys: ((upper 32 bits of key * 0x9E3779B97F4A7C55) + 1) & 0x7FFFFFFF
  };

  struct Entry {
    void* value;
    int64_t key;
    int32_t hash;  // 0: empty
  };

  explicit RobinHoodMap(int32_t capacity = 8, HashKind kind = HashKind::Int);
  ~RobinHoodMap();
  RobinHoodMap(const RobinHoodMap&) = delete;
  RobinHoodMap& operator=(const RobinHoodMap&) = delete;

  // Inserts or replaces the value under key.
  void Insert(int64_t key, void* value);
  void InsertPtr(const void* key, void* value) { Insert(reinterpret_cast<intptr_t>(key), value); }
  int32_t FindIndex(int64_t key) const;   // entry index or -1
  Entry* FindEntry(int64_t key);          // null when absent
  void* Find(int64_t key) const;          // the value, null when absent
  // Find for a map whose keys hash as Int (variable maps), inlined: the interpreter's
  // instance-variable reads go through it. Other kinds take Find.
  void* FindInt(int64_t key) const {
    if (kind_ != HashKind::Int) return Find(key);
    const int32_t h = IntHash(key);
    // Most keys sit at their home place: one look there before the walk.
    const Entry& home = entries_[h & mask_];
    if (home.hash == h && home.key == key) return home.value;
    const int32_t i = Probe(key, h);
    return i < 0 ? nullptr : entries_[i].value;
  }
  // Removes the key (backward shift keeps every other key findable); false when absent.
  bool Remove(int64_t key);
  // Empties every entry, keeping the capacity.
  void Clear();
  void Grow();

  // Cursor walks in entry-array order; start the cursor at -1. Null at the end.
  Entry* Next(int32_t* cursor);
  // As Next, but the entry is taken out (for emptying a whole map; lookups of other keys
  // during such a walk are not supported).
  Entry* TakeNext(int32_t* cursor, Entry* out);
  // Stops once `count` live entries were seen: cursor {index, seen}, both start at -1 / 0.
  Entry* NextCounted(int32_t* index, int32_t* seen);

  // A number no other map has had, nor this one before any key lost its value or had it
  // replaced: a value found under a key stays that key's while the stamp is the same, even
  // when the map is freed and another one made at its address (lookups cache on it).
  uint64_t Stamp() const { return stamp_; }

  int32_t Capacity() const { return capacity_; }
  int32_t Count() const { return count_; }
  HashKind Kind() const { return kind_; }
  int32_t HashOf(int64_t key) const;

private:
  // 0 marks an empty entry; the one key that would hash there moves next door.
  static int32_t NonZero(uint32_t h) {
    h &= 0x7FFFFFFFu;
    return h == 0 ? 1 : static_cast<int32_t>(h);
  }
  static int32_t IntHash(int64_t key) { return NonZero(1u - static_cast<uint32_t>(key) * 0x61C8864Fu); }
  // How far an entry at `index` sits from its home place.
  int32_t Distance(int32_t index, int32_t hash) const { return (capacity_ + index - (hash & mask_)) & mask_; }

  // The entry index of key (whose hash is h), or -1.
  int32_t Probe(int64_t key, int32_t h) const {
    for (int32_t i = h & mask_, d = 0; entries_[i].hash != 0; ++d, i = (i + 1) & mask_) {
      const Entry& e = entries_[i];
      if (e.hash == h && e.key == key) return i;
      if (d > Distance(i, e.hash)) return -1;
    }
    return -1;
  }

  void Allocate(int32_t capacity);
  void Place(int64_t key, void* value, int32_t hash);
  static uint64_t NewStamp();

  int32_t capacity_ = 0;
  int32_t count_ = 0;
  int32_t mask_ = 0;
  int32_t threshold_ = 0;
  Entry* entries_ = nullptr;
  uint64_t stamp_;
  HashKind kind_;
};

// Where a lookup last found a key's cell (a call site keeps one between runs): the cell is
// still that key's while it is the same map with the same stamp; `epoch` is the lookup's
// own further condition, if it has one (0 when it has none).
struct RobinHoodCellCache {
  const RobinHoodMap* map;
  uint64_t stamp;
  RValue* cell;
  uint32_t epoch;
};

// The chained hash table: int32 key -> pointer. New keys go to the tail of their bucket;
// lookups return the first node with the key.
class Hash {
public:
  struct Node {
    Node* previous;
    Node* next;
    int32_t key;
    void* value;
  };
  struct Bucket {
    Node* first;
    Node* last;
  };

  explicit Hash(int32_t bucketCount = 512);  // rounded up to a power of two
  ~Hash();
  Hash(const Hash&) = delete;
  Hash& operator=(const Hash&) = delete;

  void Insert(int32_t key, void* value);
  void* Find(int32_t key) const;
  Node* FindNode(int32_t key) const;
  bool Delete(int32_t key);
  // Removes the node holding exactly this value under key (keys may repeat); false when
  // there is none.
  bool DeleteEntry(int32_t key, const void* value);
  // Empties every bucket, last bucket first; `dispose` (may be null) gets each value.
  void Clear(void (*dispose)(void* value));

  int32_t Count() const { return count_; }
  int32_t BucketCount() const { return mask_ + 1; }
  const Bucket& BucketAt(int32_t i) const { return buckets_[i]; }

private:
  void Unlink(Node* n);

  Bucket* buckets_ = nullptr;
  int32_t mask_ = 0;
  int32_t count_ = 0;
};
