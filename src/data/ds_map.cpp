// ds_map: the CRC-32 keyed hash table of values, its bucket-order iteration, its
// builtins (each under DsMutex) and the map functions through which other subsystems,
// often on worker threads, post their results.
#include <algorithm>
#include <bit>
#include <cstdarg>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/error.h"
#include "core/hash.h"
#include "data/compare.h"
#include "data/ds_internal.h"
#include "data/ds_text.h"

struct DsMapNode {
  DsMapNode* prev;
  DsMapNode* next;
  DsMapNode* sameHashNext;  // next node with this hash, in chain order (when indexed)
  uint32_t hash;
  CDS_MapEntry entry;
};

// A block of map entries (the entries follow the header).
struct DsMapBlock {
  DsMapBlock* next;
  int32_t count;
  int32_t align;
};

struct SameHash {
  uint32_t hash;
  bool used;
  DsMapNode* first;
  DsMapNode* last;
};

// Full hash -> its nodes: open addressing with linear probing, at most half full, so
// indexing a node allocates nothing but the occasional doubling of the cell array.
struct HashIndex {
  std::vector<SameHash> cells;
  uint32_t mask = 0;
  uint32_t used = 0;
  int shift = 32;

  explicit HashIndex(size_t expected) {
    uint32_t n = 16;
    while (n < expected * 2) n *= 2;
    Resize(n);
  }
  uint32_t Home(uint32_t hash) const { return (hash * 2654435761u) >> shift & mask; }
  void Resize(uint32_t n) {
    std::vector<SameHash> old = std::move(cells);
    cells.assign(n, SameHash{0, false, nullptr, nullptr});
    mask = n - 1;
    shift = 32 - __builtin_ctz(n);
    for (const SameHash& c : old)
      if (c.used) *Slot(c.hash) = c;
  }
  // The cell of `hash`, or the empty cell where it would go.
  SameHash* Slot(uint32_t hash) {
    for (uint32_t i = Home(hash);; i = (i + 1) & mask)
      if (!cells[i].used || cells[i].hash == hash) return &cells[i];
  }
  SameHash* Find(uint32_t hash) {
    SameHash* c = Slot(hash);
    return c->used ? c : nullptr;
  }
  // The cell of `hash`, made (with no nodes) when there was none.
  SameHash* Insert(uint32_t hash) {
    if ((used + 1) * 2 > cells.size()) Resize(static_cast<uint32_t>(cells.size() * 2));
    SameHash* c = Slot(hash);
    if (!c->used) {
      *c = SameHash{hash, true, nullptr, nullptr};
      ++used;
    }
    return c;
  }
  // Empties a cell, moving later cells of its probe run back so every run stays unbroken.
  void Erase(SameHash* c) {
    uint32_t i = static_cast<uint32_t>(c - cells.data());
    for (uint32_t j = (i + 1) & mask; cells[j].used; j = (j + 1) & mask) {
      const uint32_t home = Home(cells[j].hash);
      if (((j - home) & mask) >= ((j - i) & mask)) {
        cells[i] = cells[j];
        i = j;
      }
    }
    cells[i].used = false;
    --used;
  }
};

namespace {

// Average chain length past which lookups go through the full-hash index. A chain node
// costs a hash compare and a step; the index costs a probe per lookup and an entry per
// add, so up to about four nodes a bucket the plain walk is as quick to search and
// cheaper to fill.
constexpr int32_t kIndexChainLength = 4;

inline DsMapNode* NodeOf(const CDS_MapEntry* entry) {
  return reinterpret_cast<DsMapNode*>(reinterpret_cast<char*>(const_cast<CDS_MapEntry*>(entry)) -
                                      offsetof(DsMapNode, entry));
}

inline void CopyUnmarked(RValue* dst, const RValue* src) {
  RValue_Copy(dst, src);
  dst->kind &= RVALUE_KIND_MASK;
}

inline bool KeysEqual(const RValue* stored, const RValue* key) {
  // Two identical numbers are one key under any precision but NaN; anything else (near
  // numbers, NaN keys, mixed kinds) goes through the general comparison below.
  if (stored->kind == VALUE_NUMBER && key->kind == VALUE_NUMBER && stored->real == key->real && DsPrecision >= 0.0)
    return true;
  // Text keys, the common case, compare their bytes here (as the general comparison
  // does for two texts); a key found by the same string record needs no compare at all.
  if (stored->Kind() == VALUE_STRING && key->Kind() == VALUE_STRING && stored->str && key->str) {
    if (stored->str == key->str) return true;
    const char* a = stored->str->text;
    const char* b = key->str->text;
    if (a && b) return std::strcmp(a, b) == 0;
  }
  return RValue_Compare(stored, key, DsPrecision, false) == 0;
}

// A text key's CRC, computed once per string record: every lookup with the same string
// value (the common case: a key held in a variable or a constant) skips the CRC.
inline uint32_t TextCrc(RefString* s) {
  constexpr uint64_t kKnown = uint64_t(1) << 32;
  const uint64_t cached = __atomic_load_n(&s->crc32, __ATOMIC_RELAXED);
  if (cached & kKnown) return uint32_t(cached);
  const uint32_t crc = Crc32_CalcString(s->text);   // to the first NUL, as keys always hashed
  __atomic_store_n(&s->crc32, kKnown | crc, __ATOMIC_RELAXED);
  return crc;
}

}  // namespace

namespace {

// The CRC-32 (as Crc32_Calc gives it) of 8 bytes, a table step for all eight at once:
// numbers and references are hashed on every add and lookup.
struct Crc8Tables {
  uint32_t t[8][256];
  constexpr Crc8Tables() : t() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int j = 0; j < 8; ++j) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
      t[0][i] = c;
    }
    for (int k = 1; k < 8; ++k)
      for (uint32_t i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xff];
  }
};
constexpr Crc8Tables kCrc8;

inline uint32_t Crc32Of8(const void* bytes) {
  uint64_t x;
  std::memcpy(&x, bytes, 8);
  if constexpr (__BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__) return Crc32_Calc(bytes, 8);
  x ^= 0xFFFFFFFFu;
  const auto& t = kCrc8.t;
  return t[7][x & 0xff] ^ t[6][(x >> 8) & 0xff] ^ t[5][(x >> 16) & 0xff] ^ t[4][(x >> 24) & 0xff] ^
         t[3][(x >> 32) & 0xff] ^ t[2][(x >> 40) & 0xff] ^ t[1][(x >> 48) & 0xff] ^ t[0][x >> 56];
}

// The CRCs of the numbers 0 .. 1023, the keys of a map used as an array: one load in place
// of eight table steps, the same hash.
constexpr int32_t kSmallKeys = 1024;
struct SmallKeyCrcs {
  uint32_t c[kSmallKeys];
  constexpr SmallKeyCrcs() : c() {
    for (int32_t i = 0; i < kSmallKeys; ++i) {
      const uint64_t x = std::bit_cast<uint64_t>(static_cast<double>(i)) ^ 0xFFFFFFFFu;
      const auto& t = kCrc8.t;
      c[i] = t[7][x & 0xff] ^ t[6][(x >> 8) & 0xff] ^ t[5][(x >> 16) & 0xff] ^ t[4][(x >> 24) & 0xff] ^
             t[3][(x >> 32) & 0xff] ^ t[2][(x >> 40) & 0xff] ^ t[1][(x >> 48) & 0xff] ^ t[0][x >> 56];
    }
  }
};
constexpr SmallKeyCrcs kSmallKeyCrcs;

inline uint32_t NumberCrc(const double* d) {
  // Non-negative numbers order as their bits, so one compare leaves out -0, NaNs and the
  // rest; a fraction fails the round trip.
  const uint64_t bits = std::bit_cast<uint64_t>(*d);
  if (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ && bits < std::bit_cast<uint64_t>(double(kSmallKeys))) {
    const int32_t k = static_cast<int32_t>(*d);
    if (static_cast<double>(k) == *d) return kSmallKeyCrcs.c[k];
  }
  return Crc32Of8(d);
}

// True, with *k, for a key that is the plain number k, 0 <= k < kSmallKeys; false for any
// other key (-0, NaN, fractions, integers of other kinds, texts ...). An answer apart from
// k leaves a caller no sign to test.
// SmallNumberKey asks the same of a plain number.
inline bool SmallNumberKey(double key, int32_t* k) {
  const uint64_t bits = std::bit_cast<uint64_t>(key);
  // Positive numbers order as their bits: -0, the negatives, NaNs and 1024 up fail here.
  if (bits >= std::bit_cast<uint64_t>(double(kSmallKeys))) return false;
  // 0 <= key < 1024: the truncation is defined, and gives the number back only when whole
  // (no NaN is left, so equal numbers are equal bits).
  *k = static_cast<int32_t>(key);
  return std::bit_cast<uint64_t>(static_cast<double>(*k)) == bits;
}
inline bool SmallKey(const RValue* key, int32_t* k) {
  return key->kind == VALUE_NUMBER && SmallNumberKey(key->real, k);
}
// The same as k, or -1.
inline int32_t SmallKeyOf(const RValue* key) {
  int32_t k;
  return SmallKey(key, &k) ? k : -1;
}

// A node on the spare list or of a map being emptied: never a chain neighbour.
inline DsMapNode* FreeMark() { return reinterpret_cast<DsMapNode*>(uintptr_t{1}); }

inline DsMapNode* NodesOf(DsMapBlock* b) { return reinterpret_cast<DsMapNode*>(b + 1); }

void FreeBlocks(DsMapBlock* b) {
  while (b) {
    DsMapBlock* next = b->next;
    std::free(b);
    b = next;
  }
}

// The storage the last destroyed map left for the next one (under DsMutex): its empty
// bucket array, its entry blocks (none started) and its empty small-key index.
struct MapSpare {
  DsMapBucket* buckets = nullptr;
  int32_t bucketCount = 0;
  int32_t nextBlock = 16;
  DsMapBlock* blocks = nullptr;
  DsMapNode** small = nullptr;
  int32_t smallCap = 0;
};
MapSpare g_MapSpare;

// Entries kept over from a destroyed map: enough for a map used as an array of small keys,
// not the whole of a large one.
constexpr int32_t kSpareEntries = 2048;
// Nor the bucket array of a map made with a great many buckets.
constexpr int32_t kSpareBuckets = 4096;

}  // namespace

uint32_t DsMap_HashKey(const RValue* key) {
  switch (key->Kind()) {
    case VALUE_NUMBER: return NumberCrc(&key->real);
    case VALUE_STRING: return key->str ? TextCrc(key->str) : Crc32_CalcString(nullptr);
    case VALUE_ARRAY:
    case VALUE_PTR:
    case VALUE_VEC3:
    case VALUE_OBJECT:
    case VALUE_VEC4:
    case VALUE_VEC44:
    case VALUE_ACCESSOR:
    case VALUE_ITERATOR:
      return Crc32Of8(&key->bits);
    case VALUE_UNDEFINED:
    case VALUE_UNSET:
      return 0;
    default: {
      // Integers and bools hash as the number they stand for, so 5, 5.0 and the int64
      // 5 are one key; null stands for 0.
      double d = 0.0;
      switch (key->Kind()) {
        case VALUE_INT32: d = key->v32; break;
        case VALUE_INT64: d = static_cast<double>(key->v64); break;
        case VALUE_BOOL: d = key->real; break;
        default: break;
      }
      return NumberCrc(&d);
    }
  }
}

// ---- entries -------------------------------------------------------------------------------
void CDS_MapEntry::SetKey(const RValue* v) {
  RValue copy;
  CopyUnmarked(&copy, v);
  RValue_Free(&key);
  key = copy;
}

void CDS_MapEntry::SetValue(const RValue* v) {
  RValue copy;
  RValue_Copy(&copy, v);
  RValue_Free(&value);
  value = copy;
  Ds_Relocated(&value, &copy);
}

// ---- CDS_Map -------------------------------------------------------------------------------
CDS_Map::CDS_Map(int32_t buckets) {
  if (buckets < 1) buckets = kDefaultBuckets;
  buckets_ = static_cast<DsMapBucket*>(std::calloc(static_cast<size_t>(buckets), sizeof(DsMapBucket)));
  if (!buckets_) {
    Error_Fatal("Out of memory creating a map of %d buckets", buckets);
    std::abort();
  }
  mask_ = buckets - 1;
  quickAddLimit_ = ChainLimit(buckets);
}

int32_t CDS_Map::ChainLimit(int32_t bucketCount) {
  return static_cast<int32_t>(std::min<int64_t>(int64_t{kIndexChainLength} * bucketCount, INT32_MAX));
}

CDS_Map::~CDS_Map() {
  Clear();
  std::free(buckets_);
  std::free(small_);
  FreeBlocks(blocks_);
  FreeBlocks(fresh_);
}

CDS_Map* CDS_Map::CreateReusing(int32_t buckets) {
  if (buckets < 1) buckets = kDefaultBuckets;
  MapSpare& s = g_MapSpare;
  if (!s.buckets || s.bucketCount != buckets) return new CDS_Map(buckets);
  CDS_Map* map = new CDS_Map(s.buckets, buckets);
  map->fresh_ = s.blocks;
  map->nextBlock_ = s.nextBlock;
  map->small_ = s.small;
  map->smallCap_ = s.smallCap;
  s = MapSpare{};
  return map;
}

void CDS_Map::LeaveStorage() {
  Clear();
  if (count_ != 0 || !buckets_ || mask_ >= kSpareBuckets) return;
  DsMap_ReleaseSpare();
  // Blocks past the kept entries go now (the fresh list runs oldest, so smallest, first).
  int32_t kept = 0;
  DsMapBlock** link = &fresh_;
  while (*link && kept + (*link)->count <= kSpareEntries) {
    kept += (*link)->count;
    link = &(*link)->next;
  }
  FreeBlocks(*link);
  *link = nullptr;
  g_MapSpare = MapSpare{buckets_, mask_ + 1, nextBlock_, fresh_, small_, smallCap_};
  buckets_ = nullptr;
  fresh_ = nullptr;
  small_ = nullptr;
  smallCap_ = 0;
}

void DsMap_ReleaseSpare() {
  std::free(g_MapSpare.buckets);
  FreeBlocks(g_MapSpare.blocks);
  std::free(g_MapSpare.small);
  g_MapSpare = MapSpare{};
}

inline DsMapNode* CDS_Map::NewNode() {
  if (DsMapNode* n = spare_) {
    spare_ = n->next;
    return n;
  }
  if (bump_ == bumpEnd_) {
    if (!fresh_) AddBlock();
    StartBlock();
  }
  return bump_++;
}

void CDS_Map::AddBlock() {
  const int32_t n = nextBlock_;
  const size_t bytes = sizeof(DsMapBlock) + sizeof(DsMapNode) * static_cast<size_t>(n);
  auto* b = static_cast<DsMapBlock*>(std::malloc(bytes));
  if (!b) {
    Error_Fatal("Out of memory: %zu bytes for map entries", bytes);
    std::abort();
  }
  b->next = fresh_;
  b->count = n;
  fresh_ = b;
  if (nextBlock_ < 1024) nextBlock_ *= 2;
}

void CDS_Map::StartBlock() {
  DsMapBlock* b = fresh_;
  fresh_ = b->next;
  b->next = blocks_;
  blocks_ = b;
  bump_ = NodesOf(b);
  bumpEnd_ = bump_ + b->count;
}

void CDS_Map::FreeNode(DsMapNode* n) {
  n->prev = FreeMark();
  n->next = spare_;
  spare_ = n;
}

bool CDS_Map::GrowSmall(int32_t key) {
  const int32_t wanted = std::max<int32_t>(64, static_cast<int32_t>(std::bit_ceil(static_cast<uint32_t>(key) + 1)));
  void* grown = std::realloc(small_, sizeof(DsMapNode*) * static_cast<size_t>(wanted));
  if (!grown) return false;  // the index is only a short cut: the key counts among the others
  small_ = static_cast<DsMapNode**>(grown);
  std::memset(small_ + smallCap_, 0, sizeof(DsMapNode*) * static_cast<size_t>(wanted - smallCap_));
  smallCap_ = wanted;
  return true;
}

inline void CDS_Map::SmallIndex(DsMapNode* n, int32_t k) {
  if (k >= 0 && (k < smallCap_ || GrowSmall(k)) && !small_[k]) {
    small_[k] = n;
    return;
  }
  ++otherKeys_;
}

void CDS_Map::SmallUnindex(DsMapNode* n) {
  const int32_t k = SmallKeyOf(&n->entry.key);
  if (k >= 0 && k < smallCap_ && small_[k] == n) {
    small_[k] = nullptr;
    return;
  }
  --otherKeys_;
}


DsMapNode* CDS_Map::FindNode(const RValue* key, uint32_t hash) const {
  if (index_) {
    // The same candidates in the same order as the chain walk, without the walk.
    const SameHash* same = index_->Find(hash);
    if (!same) return nullptr;
    for (DsMapNode* n = same->first; n; n = n->sameHashNext)
      if (KeysEqual(&n->entry.key, key)) return n;
    return nullptr;
  }
  for (DsMapNode* n = buckets_[hash & static_cast<uint32_t>(mask_)].first; n; n = n->next)
    if (n->hash == hash && KeysEqual(&n->entry.key, key)) return n;
  return nullptr;
}

namespace {
void IndexAppend(HashIndex* index, DsMapNode* n) {
  n->sameHashNext = nullptr;
  SameHash* same = index->Insert(n->hash);
  (same->last ? same->last->sameHashNext : same->first) = n;
  same->last = n;
}
}  // namespace

void CDS_Map::BuildIndex() {
  index_ = new HashIndex(static_cast<size_t>(count_) * 2);
  quickAddLimit_ = 0;
  for (int32_t b = 0; b <= mask_; ++b)
    for (DsMapNode* n = buckets_[b].first; n; n = n->next) IndexAppend(index_, n);
}

namespace {
// DsMap_HashKey with the common keys' hashes inline: a plain number's, a text's.
inline uint32_t HashOf(const RValue* key) {
  if (key->kind == VALUE_NUMBER) return NumberCrc(&key->real);
  if (key->kind == VALUE_STRING && key->str) return TextCrc(key->str);
  return DsMap_HashKey(key);
}

// A new node at the end of its bucket, the map's order of insertion.
inline void AppendToBucket(DsMapBucket& b, DsMapNode* n) {
  n->prev = b.last;
  if (b.last) {
    b.last->next = n;
  } else {
    b.first = n;
  }
  b.last = n;
}
}  // namespace

[[gnu::always_inline]] inline DsMapNode* CDS_Map::Lookup(const RValue* key, int32_t* small, uint32_t* hash) const {
  const int32_t k = SmallKeyOf(key);
  *small = k;
  if (k < 0) {
    *hash = HashOf(key);
    return FindNode(key, *hash);
  }
  *hash = kSmallKeyCrcs.c[k];
  // A negative (or NaN) precision matches no key with itself: the general way decides.
  if (otherKeys_ != 0 || !(DsPrecision >= 0.0)) return FindNode(key, *hash);
  return k < smallCap_ ? small_[k] : nullptr;
}

[[gnu::always_inline]] inline CDS_MapEntry* CDS_Map::FindInline(const RValue* key) const {
  int32_t small;
  uint32_t hash;
  DsMapNode* n = Lookup(key, &small, &hash);
  return n ? &n->entry : nullptr;
}

CDS_MapEntry* CDS_Map::Find(const RValue* key) const { return FindInline(key); }

[[gnu::always_inline]] inline void CDS_Map::Append(uint32_t hash, const RValue* key, const RValue* value,
                                                   int32_t small) {
  DsMapNode* n = NewNode();
  n->hash = hash;
  n->next = nullptr;  // sameHashNext is set when the node is indexed by hash
  CopyUnmarked(&n->entry.key, key);
  RValue_Copy(&n->entry.value, value);
  // A marked key is stored unmarked: its small key is the stored one's.
  SmallIndex(n, small >= 0 || key->kind == VALUE_NUMBER ? small : SmallKeyOf(&n->entry.key));
  AppendToBucket(buckets_[hash & static_cast<uint32_t>(mask_)], n);
  ++count_;
  if (index_) {
    IndexAppend(index_, n);
  } else if (count_ > kIndexChainLength * (mask_ + 1)) {
    BuildIndex();
  }
}

bool CDS_Map::Add(const RValue* key, const RValue* value) {
  int32_t small;
  uint32_t hash;
  if (Lookup(key, &small, &hash)) return false;
  Append(hash, key, value, small);
  return true;
}

[[gnu::always_inline]] inline int CDS_Map::TryAddInline(const RValue* key, const RValue* value) {
  int32_t small;
  uint32_t hash;
  if (Lookup(key, &small, &hash)) return 0;
  if (!HasRoom()) return -1;
  Append(hash, key, value, small);
  return 1;
}

int CDS_Map::TryAdd(const RValue* key, const RValue* value) { return TryAddInline(key, value); }

[[gnu::always_inline]] inline bool CDS_Map::FindSmall(int32_t k, const CDS_MapEntry** entry) const {
  // As Lookup: any key outside the index, and the buckets decide (the precision is the
  // caller's).
  if (otherKeys_ != 0) return false;
  const DsMapNode* n = k < smallCap_ ? small_[k] : nullptr;
  *entry = n ? &n->entry : nullptr;
  return true;
}

[[gnu::always_inline]] inline int CDS_Map::TryAddSmall(int32_t k, const RValue* key, const RValue* value) {
  if (otherKeys_ != 0 || k >= smallCap_) return -1;
  if (small_[k]) return 0;
  // The add that fills the chains past their length builds the hash index, and once it is
  // built every add keeps it: Append's.
  if (count_ >= quickAddLimit_) return -1;
  DsMapNode* n = spare_;
  if (n) {
    spare_ = n->next;
  } else if (bump_ != bumpEnd_) {
    n = bump_++;
  } else {
    return -1;
  }
  const uint32_t hash = kSmallKeyCrcs.c[k];
  n->hash = hash;
  n->next = nullptr;
  n->entry.key = *key;
  n->entry.value = *value;
  small_[k] = n;
  AppendToBucket(buckets_[hash & static_cast<uint32_t>(mask_)], n);
  ++count_;
  return 1;
}

bool CDS_Map::AddNamed(const char* key, double real, const char* text) {
  RValue k, v;
  RValue_MakeString(&k, key);
  if (text) {
    RValue_MakeString(&v, text);
  } else {
    RValue_MakeReal(&v, real);
  }
  const bool added = Add(&k, &v);
  RValue_Free(&k);
  RValue_Free(&v);
  return added;
}

bool CDS_Map::Replace(const RValue* key, const RValue* value) {
  int32_t small;
  uint32_t hash;
  if (DsMapNode* n = Lookup(key, &small, &hash)) {
    n->entry.SetValue(value);
    return true;
  }
  Append(hash, key, value, small);
  return false;
}

void CDS_Map::Set(const RValue* key, const RValue* value, RValue* out) {
  int32_t small;
  uint32_t hash;
  DsMapNode* n = Lookup(key, &small, &hash);
  if (out) {
    RValue copy;
    CopyUnmarked(&copy, n ? &n->entry.value : value);
    RValue_Free(out);
    *out = copy;
    Ds_Relocated(out, &copy);
  }
  if (!n) {
    Append(hash, key, value, small);
    return;
  }
  // The key takes the given form (an equal key of another kind may file elsewhere).
  SmallUnindex(n);
  n->entry.SetKey(key);
  SmallIndex(n, SmallKeyOf(&n->entry.key));
  n->entry.SetValue(value);
}

bool CDS_Map::Delete(const RValue* key) {
  int32_t small;
  uint32_t hash;
  DsMapNode* n = Lookup(key, &small, &hash);
  if (!n) return false;
  SmallUnindex(n);
  DsMapBucket& b = buckets_[hash & static_cast<uint32_t>(mask_)];
  (n->prev ? n->prev->next : b.first) = n->next;
  (n->next ? n->next->prev : b.last) = n->prev;
  if (index_) {
    SameHash& same = *index_->Find(hash);
    DsMapNode* before = nullptr;
    for (DsMapNode* m = same.first; m != n; m = m->sameHashNext) before = m;
    (before ? before->sameHashNext : same.first) = n->sameHashNext;
    if (same.last == n) same.last = before;
    if (!same.first) index_->Erase(&same);
  }
  RValue_Free(&n->entry.key);
  RValue_Free(&n->entry.value);
  FreeNode(n);
  --count_;
  return true;
}

CDS_MapEntry* CDS_Map::FindFirst() const {
  for (int32_t b = 0; b <= mask_; ++b)
    if (buckets_[b].first) return &buckets_[b].first->entry;
  return nullptr;
}

CDS_MapEntry* CDS_Map::FindLast() const {
  for (int32_t b = mask_; b >= 0; --b)
    if (buckets_[b].last) return &buckets_[b].last->entry;
  return nullptr;
}

CDS_MapEntry* CDS_Map::Next(const CDS_MapEntry* entry) const {
  const DsMapNode* n = NodeOf(entry);
  if (n->next) return &n->next->entry;
  for (int32_t b = static_cast<int32_t>(n->hash & static_cast<uint32_t>(mask_)) + 1; b <= mask_; ++b)
    if (buckets_[b].first) return &buckets_[b].first->entry;
  return nullptr;
}

CDS_MapEntry* CDS_Map::FindNext(const RValue* key) const {
  for (CDS_MapEntry* e = FindFirst(); e; e = Next(e))
    if (KeysEqual(key, &e->key)) return Next(e);
  return nullptr;
}

CDS_MapEntry* CDS_Map::FindPrevious(const RValue* key) const {
  CDS_MapEntry* previous = nullptr;
  for (CDS_MapEntry* e = FindFirst(); e; e = Next(e)) {
    if (KeysEqual(key, &e->key)) return previous;
    previous = e;
  }
  return nullptr;
}

namespace {
// True when the key or value of any node in [n, end) holds something or owns a structure (a
// spare node's old kind words count too: the walk then looks closer). Two nodes a step,
// their four kind words at once, without a branch each.
bool AnyNodeHoldsOrOwns(const DsMapNode* n, const DsMapNode* end) {
  bool any = false;
#if defined(__SSE2__)
  static_assert(offsetof(RValue, kind) == 12 && offsetof(CDS_MapEntry, value) == sizeof(RValue));
  DsKindScan scan;
  for (; end - n >= 2; n += 2) {
    const float* a = reinterpret_cast<const float*>(&n[0].entry);
    const float* b = reinterpret_cast<const float*>(&n[1].entry);
    // Each node's key and value kind words.
    scan.Add(DsKindScan::Four(DsKindScan::KindsOfTwo(a, a + 4), DsKindScan::KindsOfTwo(b, b + 4)));
  }
  any = scan.Any();
#endif
  for (; n != end; ++n) any |= HoldsOrOwns(n->entry.key.kind) || HoldsOrOwns(n->entry.value.kind);
  return any;
}
}  // namespace

void CDS_Map::FreeEntries(bool destroyOwned) {
  // The entries in the order of their blocks (each block's in turn, a straight walk of
  // memory); only a key or value that holds something or owns a structure asks for work,
  // and only when its entry is not a spare one. Every bucket ends empty: a map with many
  // entries for its buckets empties them all at once, any other each entry's (a spare
  // entry's too, which changes nothing more). Every block is fresh again afterwards.
  const uint32_t mask = static_cast<uint32_t>(mask_);
  const bool wipeBuckets = count_ > 0 && (static_cast<uint32_t>(count_) << 2) > mask;
  // With the buckets wiped at once, entries that hold nothing need no visit at all.
  bool visit = count_ > 0;
  if (visit && wipeBuckets) {
    visit = false;
    for (DsMapBlock* b = blocks_; b && !visit; b = b->next)
      visit = AnyNodeHoldsOrOwns(NodesOf(b), b == blocks_ ? bump_ : NodesOf(b) + b->count);
  }
  for (DsMapBlock* b = blocks_; visit && count_ > 0 && b; b = b->next) {
    DsMapNode* const end = b == blocks_ ? bump_ : NodesOf(b) + b->count;
    for (DsMapNode* n = NodesOf(b); n != end; ++n) {
      if (!wipeBuckets) buckets_[n->hash & mask] = DsMapBucket{nullptr, nullptr};
      if (__builtin_expect(!HoldsOrOwns(n->entry.key.kind) && !HoldsOrOwns(n->entry.value.kind), 1)) continue;
      if (n->prev == FreeMark()) continue;
      if (destroyOwned && (n->entry.value.kind & kDsMarkBits)) Ds_DestroyOwned(&n->entry.value);
      RValue_Free(&n->entry.key);
      RValue_Free(&n->entry.value);
    }
  }
  if (wipeBuckets) Ds_ZeroTable(buckets_, sizeof(DsMapBucket) * (size_t{mask} + 1));
  if (count_ > 0 && small_) Ds_ZeroTable(small_, sizeof(DsMapNode*) * static_cast<size_t>(smallCap_));
  while (DsMapBlock* b = blocks_) {
    blocks_ = b->next;
    b->next = fresh_;
    fresh_ = b;
  }
  spare_ = bump_ = bumpEnd_ = nullptr;
  count_ = 0;
  otherKeys_ = 0;
  delete index_;
  index_ = nullptr;
  quickAddLimit_ = ChainLimit(mask_ + 1);
}

void CDS_Map::Clear() {
  DsMutexLock lock;
  clearing = true;
  FreeEntries(true);
  clearing = false;
}

void CDS_Map::Assign(const CDS_Map* source) {
  if (source == this) return;
  if (!source) {
    Clear();
    return;
  }
  const DsCopyPath self{this, nullptr};
  const DsCopyPath path{source, &self};
  AssignWithin(source, &path);
}

void CDS_Map::AssignWithin(const CDS_Map* source, const DsCopyPath* path) {
  DsMutexLock lock;
  FreeEntries(false);
  for (const CDS_MapEntry* e = source->FindFirst(); e; e = source->Next(e)) {
    RValue value;
    Ds_CopyElement(&value, &e->value, path);
    Append(NodeOf(e)->hash, &e->key, &value, SmallKeyOf(&e->key));
    RValue_Free(&value);
  }
}

void CDS_Map::VisitValues(DsValueVisitor visit, void* context) const {
  for (const CDS_MapEntry* e = FindFirst(); e; e = Next(e)) {
    visit(&e->key, context);
    visit(&e->value, context);
  }
}

// ---- builtins -------------------------------------------------------------------------------
namespace {

[[gnu::always_inline]] inline CDS_Map* MapArg(RValue* arg, int i) {
  CDS_Map* map = g_DsMaps.Get(Ds_IndexArg(arg, i));
  if (!map) Ds_ReportMissing();
  return map;
}

inline void SetKeyResult(RValue& result, const CDS_MapEntry* e) {
  RValue_Free(&result);
  if (e) {
    RValue_Copy(&result, &e->key);
  } else {
    RValue_MakeUndefined(&result);
  }
}

// A value the map will own through a mark: the list (map) index with the mark bit. An
// integer kind keeps its kind; anything else (a numeric text) becomes the number.
bool MarkedIndexValue(RValue* out, const RValue* source, int32_t index, bool live, uint32_t mark,
                      const char* message) {
  if (!live) {
    Error_Report(message, false);
    return false;
  }
  switch (source->Kind()) {
    case VALUE_NUMBER:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
      *out = *source;
      out->kind = (source->kind & 0x0fffffffu) | mark;
      break;
    default:
      RValue_MakeReal(out, index);
      out->kind |= mark;
      break;
  }
  return true;
}

// ds_map_add_list / ds_map_add_map: adds key argument 1 with the list (map) argument 2
// names, which the map then owns. Only a plain number names it here (the replace forms
// read any integer).
void AddMarked(RValue& result, RValue* arg, bool isMap) {
  RValue_SetReal(&result, 0.0);
  CDS_Map* map = MapArg(arg, 0);
  if (!map) return;
  const bool plain = arg[2].kind == VALUE_NUMBER;
  const int32_t index = plain ? Ds_MarkedIndex(&arg[2]) : -1;
  const bool live = plain && (isMap ? g_DsMaps.Get(index) != nullptr : g_DsLists.Get(index) != nullptr);
  RValue v;
  if (!MarkedIndexValue(&v, &arg[2], index, live, isMap ? RVALUE_MARK_DS_MAP : RVALUE_MARK_DS_LIST,
                        isMap ? "Invalid map index for value" : "Invalid list index for value"))
    return;
  RValue_SetReal(&result, map->Add(&arg[1], &v) ? 1.0 : 0.0);
}

}  // namespace

BUILTIN(F_DsMapAdd) {
  DS_NEED_ARGS(3);
  DsMutexLock lock;
  RValue_SetReal(&result, 0.0);
  if (CDS_Map* map = MapArg(arg, 0)) RValue_SetReal(&result, map->Add(&arg[1], &arg[2]) ? 1.0 : 0.0);
}

BUILTIN(F_DsMapAddList) {
  DS_NEED_ARGS(3);
  DsMutexLock lock;
  AddMarked(result, arg, false);
}

namespace {

BUILTIN(F_DsMapCreate) {
  int32_t buckets = CDS_Map::kDefaultBuckets;
  if (argc == 1) buckets = VXGI32(arg, 0);
  // A count below 1 means nothing useful; the default serves.
  if (buckets < 1) buckets = CDS_Map::kDefaultBuckets;
  DsMutexLock lock;
  RValue_SetReal(&result, g_DsMaps.Insert(CDS_Map::CreateReusing(buckets)));
}

BUILTIN(F_DsMapDestroy) {
  DS_NEED_ARGS(1);
  DsMutexLock lock;
  const int32_t index = VXGI32(arg, 0);
  if (index < 0 || index >= g_DsMaps.count) {
    Ds_ReportMissing();
    return;
  }
  DsMap_DestroyIndex(index);
}

BUILTIN(F_DsMapClear) {
  DS_NEED_ARGS(1);
  DsMutexLock lock;
  if (CDS_Map* map = MapArg(arg, 0)) map->Clear();
}

BUILTIN(F_DsMapCopy) {
  DS_NEED_ARGS(2);
  DsMutexLock lock;
  CDS_Map* dst = MapArg(arg, 0);
  if (!dst) return;
  if (CDS_Map* src = MapArg(arg, 1)) dst->Assign(src);
}

BUILTIN(F_DsMapSize) {
  DS_NEED_ARGS(1);
  DsMutexLock lock;
  if (CDS_Map* map = MapArg(arg, 0)) RValue_SetReal(&result, map->Size());
}

BUILTIN(F_DsMapEmpty) {
  DS_NEED_ARGS(1);
  DsMutexLock lock;
  if (CDS_Map* map = MapArg(arg, 0)) RValue_SetReal(&result, map->IsEmpty() ? 1.0 : 0.0);
}

BUILTIN(F_DsMapSet) {
  DS_NEED_ARGS(3);
  DsMutexLock lock;
  if (CDS_Map* map = MapArg(arg, 0)) map->Set(&arg[1], &arg[2]);
}

BUILTIN(F_DsMapSetPre) {
  DS_NEED_ARGS(3);
  DsMutexLock lock;
  RValue_Assign(&result, &arg[2]);
  if (CDS_Map* map = MapArg(arg, 0)) map->Set(&arg[1], &arg[2]);
}

BUILTIN(F_DsMapSetPost) {
  DS_NEED_ARGS(3);
  DsMutexLock lock;
  if (CDS_Map* map = MapArg(arg, 0)) map->Set(&arg[1], &arg[2], &result);
}

BUILTIN(F_DsMapAddMap) {
  DS_NEED_ARGS(3);
  DsMutexLock lock;
  AddMarked(result, arg, true);
}

BUILTIN(F_DsMapReplace) {
  DS_NEED_ARGS(3);
  DsMutexLock lock;
  RValue_SetReal(&result, 0.0);
  if (CDS_Map* map = MapArg(arg, 0)) RValue_SetReal(&result, map->Replace(&arg[1], &arg[2]) ? 1.0 : 0.0);
}

BUILTIN(F_DsMapReplaceList) {
  DS_NEED_ARGS(3);
  DsMutexLock lock;
  RValue_SetReal(&result, 0.0);
  CDS_Map* map = MapArg(arg, 0);
  if (!map) return;
  const int32_t index = VXGI32(arg, 2);
  RValue v;
  if (!MarkedIndexValue(&v, &arg[2], index, g_DsLists.Get(index) != nullptr, RVALUE_MARK_DS_LIST,
                        "Invalid list index for value"))
    return;
  RValue_SetReal(&result, map->Replace(&arg[1], &v) ? 1.0 : 0.0);
}

BUILTIN(F_DsMapReplaceMap) {
  DS_NEED_ARGS(3);
  DsMutexLock lock;
  RValue_SetReal(&result, 0.0);
  const int32_t own = VXGI32(arg, 0);
  CDS_Map* map = MapArg(arg, 0);
  if (!map) return;
  const int32_t index = VXGI32(arg, 2);
  if (index == own) {
    Error_Report("Unable to use same map for replace", false);
    return;
  }
  RValue v;
  if (!MarkedIndexValue(&v, &arg[2], index, g_DsMaps.Get(index) != nullptr, RVALUE_MARK_DS_MAP,
                        "Invalid map index for value"))
    return;
  RValue_SetReal(&result, map->Replace(&arg[1], &v) ? 1.0 : 0.0);
}

BUILTIN(F_DsMapDelete) {
  DS_NEED_ARGS(2);
  DsMutexLock lock;
  if (CDS_Map* map = MapArg(arg, 0)) map->Delete(&arg[1]);
}

BUILTIN(F_DsMapExists) {
  DS_NEED_ARGS(2);
  DsMutexLock lock;
  if (CDS_Map* map = MapArg(arg, 0)) RValue_SetReal(&result, map->Exists(&arg[1]) ? 1.0 : 0.0);
}

BUILTIN(F_DsMapFindValue) {
  DS_NEED_ARGS(2);
  DsMutexLock lock;
  CDS_Map* map = MapArg(arg, 0);
  if (!map) return;
  const CDS_MapEntry* e = map->Find(&arg[1]);
  RValue_Free(&result);
  if (e) {
    CopyUnmarked(&result, &e->value);
  } else {
    RValue_MakeUndefined(&result);
  }
}

BUILTIN(F_DsMapFindPrevious) {
  DS_NEED_ARGS(2);
  DsMutexLock lock;
  if (CDS_Map* map = MapArg(arg, 0)) SetKeyResult(result, map->FindPrevious(&arg[1]));
}

BUILTIN(F_DsMapFindNext) {
  DS_NEED_ARGS(2);
  DsMutexLock lock;
  if (CDS_Map* map = MapArg(arg, 0)) SetKeyResult(result, map->FindNext(&arg[1]));
}

BUILTIN(F_DsMapFindFirst) {
  DS_NEED_ARGS(1);
  DsMutexLock lock;
  if (CDS_Map* map = MapArg(arg, 0)) SetKeyResult(result, map->FindFirst());
}

BUILTIN(F_DsMapFindLast) {
  DS_NEED_ARGS(1);
  DsMutexLock lock;
  if (CDS_Map* map = MapArg(arg, 0)) SetKeyResult(result, map->FindLast());
}

// ---- quick forms (see Function_SetQuickForm) ----
// ds_map_add of a text or scalar key and value into live map `index`, from its spare
// entries (under DsQuickFormLock).
[[gnu::noinline]] bool DsMapAddGeneral(RValue* result, RValue* arg, int32_t index) {
  if (!Ds_QuickKind(arg[1].kind) || !Ds_QuickKind(arg[2].kind)) return false;
  int added = -1;
  {
    DsQuickFormLock lock;
    if (CDS_Map* map = g_DsMaps.Get(index)) added = map->TryAddInline(&arg[1], &arg[2]);
  }
  if (added < 0) return false;
  RValue_MakeReal(result, added);
  return true;
}

// The small-key short ways below run under whatever hold their caller has, with a
// precision that lets the small-key index decide (a negative or NaN one matches no key
// with itself). The favoured thread alone (Ds_ShortWayOpen) holds nothing; otherwise the
// marked form (out of line) asks the precision and takes the favoured thread's quick hold.

// TryAddSmall of small key k into live map `index`: 1 added, 0 the key exists, -1
// (nothing changed) for the general way.
[[gnu::always_inline]] inline int MapAddSmallHeld(int32_t index, int32_t k, const RValue* key, const RValue* value) {
  CDS_Map* map = g_DsMaps.Get(index);
  return map ? map->TryAddSmall(k, key, value) : -1;
}
[[gnu::noinline]] int MapAddSmallMarked(int32_t index, int32_t k, const RValue* key, const RValue* value) {
  if (!(DsPrecision >= 0.0) || !DsMutex_TakeQuick()) return -1;
  const int added = MapAddSmallHeld(index, k, key, value);
  DsMutex_GiveQuick();
  return added;
}
[[gnu::always_inline]] inline int MapAddSmall(int32_t index, int32_t k, const RValue* key, const RValue* value) {
  return Ds_ShortWayOpen() ? MapAddSmallHeld(index, k, key, value) : MapAddSmallMarked(index, k, key, value);
}

// ds_map_add: a small whole-number key with a plain value and an entry at hand take the
// short way; the rest DsMapAddGeneral's.
bool Q_DsMapAdd(RValue* result, int argc, RValue* arg) {
  int32_t index;
  if (argc != 3 || !Ds_QuickIndex(&arg[0], &index)) return false;
  int32_t k;
  if (!SmallKey(&arg[1], &k) || !Ds_PlainQuickKind(arg[2].kind)) return DsMapAddGeneral(result, arg, index);
  const int added = MapAddSmall(index, k, &arg[1], &arg[2]);
  if (added < 0) return DsMapAddGeneral(result, arg, index);
  RValue_MakeReal(result, added > 0 ? 1.0 : 0.0);
  return true;
}

// ds_map_add of a plain-number key and value: Q_DsMapAdd's short way alone (the quick form
// takes the rest).
bool N3_DsMapAdd(RValue* result, double map, double key, double value) {
  int32_t index, k;
  if (!Ds_QuickIndexNumber(map, &index) || !SmallNumberKey(key, &k)) return false;
  RValue keyValue, valueValue;
  RValue_MakeReal(&keyValue, key);
  RValue_MakeReal(&valueValue, value);
  const int added = MapAddSmall(index, k, &keyValue, &valueValue);
  if (added < 0) return false;
  RValue_MakeReal(result, added > 0 ? 1.0 : 0.0);
  return true;
}

// ds_map_find_value of a text or scalar key in live map `index`, when what it finds (if
// anything) is a text or scalar (under DsQuickFormLock).
[[gnu::noinline]] bool DsMapFindValueGeneral(RValue* result, RValue* arg, int32_t index) {
  if (!Ds_QuickKind(arg[1].kind)) return false;
  bool took = false;
  RValue found;
  {
    DsQuickFormLock lock;
    if (const CDS_Map* map = g_DsMaps.Get(index)) {
      if (const CDS_MapEntry* e = map->FindInline(&arg[1])) {
        if (Ds_QuickKind(e->value.Kind())) {
          CopyUnmarked(&found, &e->value);
          took = true;
        }
      } else {
        RValue_MakeUndefined(&found);
        took = true;
      }
    }
  }
  if (took) *result = found;
  return took;
}

// ds_map_find_value of small key k in live map `index` whose value (if any) is plain;
// false, with nothing written, for anything else.
[[gnu::always_inline]] inline bool MapFindSmallHeld(RValue* result, int32_t index, int32_t k) {
  const CDS_Map* map = g_DsMaps.Get(index);
  const CDS_MapEntry* e;
  if (!map || !map->FindSmall(k, &e)) return false;
  if (!e) {
    RValue_MakeUndefined(result);
    return true;
  }
  if (!Ds_PlainQuickKind(e->value.kind)) return false;
  *result = e->value;
  return true;
}
[[gnu::noinline]] bool MapFindSmallMarked(RValue* result, int32_t index, int32_t k) {
  if (!(DsPrecision >= 0.0) || !DsMutex_TakeQuick()) return false;
  const bool took = MapFindSmallHeld(result, index, k);
  DsMutex_GiveQuick();
  return took;
}
[[gnu::always_inline]] inline bool MapFindSmall(RValue* result, int32_t index, int32_t k) {
  return Ds_ShortWayOpen() ? MapFindSmallHeld(result, index, k) : MapFindSmallMarked(result, index, k);
}

// ds_map_find_value: MapFindSmall's short way, else DsMapFindValueGeneral's. The key
// (arg[1]) is read for the last time before either writes the result, which may take its
// place.
bool Q_DsMapFindValue(RValue* result, int argc, RValue* arg) {
  int32_t index;
  if (argc != 2 || !Ds_QuickIndex(&arg[0], &index)) return false;
  int32_t k;
  if (SmallKey(&arg[1], &k) && MapFindSmall(result, index, k)) return true;
  return DsMapFindValueGeneral(result, arg, index);
}

// ds_map_find_value of a plain-number key: MapFindSmall's short way alone (the quick form
// takes the rest).
bool N_DsMapFindValue(RValue* result, double map, double key) {
  int32_t index, k;
  return Ds_QuickIndexNumber(map, &index) && SmallNumberKey(key, &k) && MapFindSmall(result, index, k);
}

}  // namespace

void DsMap_RegisterQuickForms() {
  Function_SetQuickForm(F_DsMapAdd, Q_DsMapAdd);
  Function_SetQuickForm(F_DsMapFindValue, Q_DsMapFindValue);
  Function_SetNumbersForm(F_DsMapFindValue, N_DsMapFindValue);
  Function_SetNumbers3Form(F_DsMapAdd, N3_DsMapAdd);
}

const DsBuiltinRow kDsMapRows[] = {
    {"ds_map_create", F_DsMapCreate, 0},
    {"ds_map_destroy", F_DsMapDestroy, 1},
    {"ds_map_clear", F_DsMapClear, 1},
    {"ds_map_copy", F_DsMapCopy, 2},
    {"ds_map_size", F_DsMapSize, 1},
    {"ds_map_empty", F_DsMapEmpty, 1},
    {"ds_map_add", F_DsMapAdd, 3},
    {"ds_map_set", F_DsMapSet, 3},
    {"ds_map_set_pre", F_DsMapSetPre, 3},
    {"ds_map_set_post", F_DsMapSetPost, 3},
    {"ds_map_add_list", F_DsMapAddList, 3},
    {"ds_map_add_map", F_DsMapAddMap, 3},
    {"ds_map_replace", F_DsMapReplace, 3},
    {"ds_map_replace_list", F_DsMapReplaceList, 3},
    {"ds_map_replace_map", F_DsMapReplaceMap, 3},
    {"ds_map_delete", F_DsMapDelete, 2},
    {"ds_map_exists", F_DsMapExists, 2},
    {"ds_map_find_value", F_DsMapFindValue, 2},
    {"ds_map_find_previous", F_DsMapFindPrevious, 2},
    {"ds_map_find_next", F_DsMapFindNext, 2},
    {"ds_map_find_first", F_DsMapFindFirst, 1},
    {"ds_map_find_last", F_DsMapFindLast, 1},
    {"ds_map_write", F_DsMapWrite, 1},
    {"ds_map_read", F_DsMapRead, 2},
};
const int kDsMapRowCount = sizeof(kDsMapRows) / sizeof(kDsMapRows[0]);

// ---- engine functions ------------------------------------------------------------------------
double DsMap_Create() {
  DsMutexLock lock;
  return g_DsMaps.Insert(new CDS_Map());
}

CDS_Map* DsMap_Get(int32_t index) {
  DsMutexLock lock;
  return g_DsMaps.Get(index);
}

int32_t DsMap_CreateWithEntries(const DsMapEntryInit* entries, int32_t count) {
  // Filled while no other thread can see it; the lock is only for publishing.
  CDS_Map* map = new CDS_Map();
  for (int32_t i = 0; i < count; ++i) map->AddNamed(entries[i].key, entries[i].real, entries[i].text);
  DsMutexLock lock;
  return g_DsMaps.Insert(map);
}

int32_t DsMap_CreateWithEntries(int32_t count, ...) {
  CDS_Map* map = new CDS_Map();
  va_list args;
  va_start(args, count);
  for (int32_t i = 0; i < count; ++i) {
    const char* key = va_arg(args, const char*);
    const double real = va_arg(args, double);
    const char* text = va_arg(args, const char*);
    map->AddNamed(key, real, text);
  }
  va_end(args);
  DsMutexLock lock;
  return g_DsMaps.Insert(map);
}

namespace {
void AddThroughBuiltin(BuiltinFunction add, int32_t map, const char* key, RValue* value) {
  RValue args[3];
  RValue_MakeReal(&args[0], map);
  RValue_MakeString(&args[1], key);
  args[2] = *value;
  RValue result;
  add(result, nullptr, nullptr, 3, args);
  RValue_Free(&result);
  RValue_Free(&args[1]);
  RValue_Free(&args[2]);
}
}  // namespace

void DsMap_AddReal(int32_t map, const char* key, double value) {
  RValue v;
  RValue_MakeReal(&v, value);
  AddThroughBuiltin(F_DsMapAdd, map, key, &v);
}

void DsMap_AddInt(int32_t map, const char* key, int32_t value) { DsMap_AddReal(map, key, value); }

void DsMap_AddInt64(int32_t map, const char* key, int64_t value) {
  RValue v;
  RValue_MakeInt64(&v, value);
  AddThroughBuiltin(F_DsMapAdd, map, key, &v);
}

void DsMap_AddString(int32_t map, const char* key, const char* text) {
  RValue v;
  RValue_MakeString(&v, text);
  AddThroughBuiltin(F_DsMapAdd, map, key, &v);
}

void DsMap_AddList(int32_t map, const char* key, int32_t list) {
  RValue v;
  RValue_MakeReal(&v, list);
  AddThroughBuiltin(F_DsMapAddList, map, key, &v);
}

void DsMap_Clear(int32_t map) {
  RValue args[1];
  RValue_MakeReal(&args[0], map);
  RValue result;
  F_DsMapClear(result, nullptr, nullptr, 1, args);
}

void DsMap_Destroy(int32_t map) {
  RValue args[1];
  RValue_MakeReal(&args[0], map);
  RValue result;
  F_DsMapDestroy(result, nullptr, nullptr, 1, args);
}

bool DsMap_InsertString(int32_t index, const char* key, const char* text) {
  DsMutexLock lock;
  CDS_Map* map = g_DsMaps.Get(index);
  return map && map->AddNamed(key, 0.0, text ? text : "");
}

bool DsMap_InsertReal(int32_t index, const char* key, double value) {
  DsMutexLock lock;
  CDS_Map* map = g_DsMaps.Get(index);
  return map && map->AddNamed(key, value, nullptr);
}

bool DsMap_TryAddReal(int32_t index, const char* key, double value) {
  if (!key || index < 0) return false;
  DsMutexLock lock;
  CDS_Map* map = g_DsMaps.Get(index);
  if (!map) return false;
  map->AddNamed(key, value, nullptr);
  return true;
}
