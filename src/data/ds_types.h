// The six container classes behind the ds_* indices. Most code reaches containers
// through the index functions of data/ds.h; this header is for the code that builds or
// walks a container directly (JSON, the debugger, async results, the text form).
//
// Every storage slot of a container always holds a valid value (real 0 when never used,
// undefined once released), so any slot may be released before it is written again.
// Values are copied in and out with RValue_Copy: strings and arrays by reference count.
#pragma once
#include <cstdint>

#include "core/rvalue.h"

// Called for each value a container holds, in the container's own order.
typedef void (*DsValueVisitor)(const RValue* value, void* context);

// ---- ds_list -----------------------------------------------------------------------------
// A growable array. An element may carry a nested-structure mark (RVALUE_MARK_DS_LIST or
// RVALUE_MARK_DS_MAP in its kind word): the list then owns the structure whose index the
// element holds and destroys it when cleared or destroyed.
class CDS_List {
public:
  CDS_List() = default;
  ~CDS_List();
  CDS_List(const CDS_List&) = delete;
  CDS_List& operator=(const CDS_List&) = delete;

  void Add(const RValue* value);
  // Add of a value that is no array into a list with room for it (Capacity() > Size()).
  void AddWithRoom(const RValue* value);
  // AddWithRoom when there is room; false (nothing changed) when there is none.
  bool AddOneWithRoom(const RValue* value) {
    if (count_ >= capacity_) return false;
    RValue* slot = &items_[count_];
    RValue_Free(slot);
    RValue_Copy(slot, value);
    ++count_;
    return true;
  }
  // AddOneWithRoom of a value that holds nothing and carries no mark, when the slot it
  // goes to holds nothing either; false (nothing changed) otherwise.
  bool AddPlainWithRoom(const RValue* value) {
    if (count_ >= capacity_) return false;
    RValue* slot = &items_[count_];
    if (RValue_HoldsRef(slot)) return false;
    *slot = *value;
    ++count_;
    return true;
  }
  void Insert(int32_t position, const RValue* value);   // 0 .. count; else nothing
  void Delete(int32_t position);                        // owned structure not destroyed
  void Replace(int32_t position, const RValue* value);  // inside 0 .. count-1 only
  // Grows the list to position + 1 when needed. A negative position is the fatal
  // "DS_LIST index is negative" error and answers null. `old` (when given) receives the
  // element's previous value first.
  RValue* Set(int32_t position, const RValue* value, RValue* old = nullptr);
  RValue* Get(int32_t position);  // null outside 0 .. count-1 (marks included)
  // Get of a position the caller has bounded to 0 .. Size()-1.
  const RValue* At(int32_t position) const { return &items_[position]; }
  int32_t Size() const { return count_; }
  int32_t Capacity() const { return capacity_; }
  int32_t FindIndex(const RValue* value) const;
  // Stable ascending; descending puts equal elements in the reverse of their order.
  void Sort(bool ascending);
  void Shuffle();
  // Destroys owned structures, releases every element (under DsMutex).
  void Clear();
  // Becomes a copy of `source` (null: Clear). Owned structures of the source are copied
  // deeply, so the copy owns structures of its own; a cycle of marks is cut where it
  // closes (that element is copied as a plain number). This list's own owned structures
  // are not destroyed.
  void Assign(const CDS_List* source);
  void VisitValues(DsValueVisitor visit, void* context) const;

  // Internal: an Assign already inside a deep copy (see ds_internal.h).
  void AssignWithin(const CDS_List* source, const struct DsCopyPath* path);
  bool clearing = false;  // a Clear is running (a cycle of marks must not re-enter it)

  // Internal (ds_* under DsMutex): a new list with the storage the last destroyed one left
  // (every slot real 0), and the storage of a list about to be destroyed kept for the next.
  static CDS_List* CreateReusing();
  void LeaveStorage();

private:
  bool Reserve(int64_t capacity);
  int32_t count_ = 0;
  int32_t capacity_ = 0;
  RValue* items_ = nullptr;
};

// ---- ds_map ------------------------------------------------------------------------------
struct CDS_MapEntry {
  RValue key;
  RValue value;  // may carry a nested-structure mark
  void SetKey(const RValue* v);
  void SetValue(const RValue* v);
};

struct DsMapNode;
struct DsMapBucket {
  DsMapNode* first;
  DsMapNode* last;
};

// A chained hash table keyed by the CRC-32 of the key (DsMap_HashKey), keys equal when
// their hashes are and RValue_Compare with DsPrecision gives 0. Iteration runs bucket 0
// up to the last bucket, each bucket in insertion order.
class CDS_Map {
public:
  static constexpr int32_t kDefaultBuckets = 256;
  explicit CDS_Map(int32_t buckets = kDefaultBuckets);  // < 1 gives the default
  ~CDS_Map();
  CDS_Map(const CDS_Map&) = delete;
  CDS_Map& operator=(const CDS_Map&) = delete;

  CDS_MapEntry* Find(const RValue* key) const;
  bool Add(const RValue* key, const RValue* value);  // false when the key exists (no change)
  // Add from the entries the map has spare: 1 added, 0 the key exists, -1 (nothing changed)
  // when an add would take a new block of entries.
  int TryAdd(const RValue* key, const RValue* value);
  bool AddNamed(const char* key, double real, const char* text = nullptr);
  bool Replace(const RValue* key, const RValue* value);  // true when the key existed
  void Set(const RValue* key, const RValue* value, RValue* out = nullptr);
  bool Delete(const RValue* key);  // owned structure not destroyed
  bool Exists(const RValue* key) const { return Find(key) != nullptr; }
  int32_t Size() const { return count_; }
  bool IsEmpty() const { return count_ == 0; }
  int32_t BucketCount() const { return mask_ + 1; }

  CDS_MapEntry* FindFirst() const;
  CDS_MapEntry* FindLast() const;
  // The entry after (before) the first entry in iteration order whose key compares
  // equal to `key`, hash not consulted; null when that is the last (first) or none is.
  CDS_MapEntry* FindNext(const RValue* key) const;
  CDS_MapEntry* FindPrevious(const RValue* key) const;
  // Constant-time walk in iteration order for code that visits every entry.
  CDS_MapEntry* First() const { return FindFirst(); }
  CDS_MapEntry* Next(const CDS_MapEntry* entry) const;

  void Clear();  // destroys owned structures (under DsMutex)
  // Becomes a copy of `source` in its iteration order, nested structures copied deeply
  // as CDS_List::Assign does. This map's own owned structures are not destroyed.
  void Assign(const CDS_Map* source);
  void VisitValues(DsValueVisitor visit, void* context) const;  // key then value per entry

  void AssignWithin(const CDS_Map* source, const struct DsCopyPath* path);
  bool clearing = false;

  // Internal (ds_* under DsMutex): a new map that takes the storage the last destroyed one
  // left, when its bucket count matches; and the other half, the storage of a map about to
  // be destroyed kept for the next one. DsMap_ReleaseSpare frees what is kept.
  static CDS_Map* CreateReusing(int32_t buckets);
  void LeaveStorage();
  // Internal (the quick forms in ds_map.cpp): Find and TryAdd with their steps inline.
  CDS_MapEntry* FindInline(const RValue* key) const;
  int TryAddInline(const RValue* key, const RValue* value);
  // Internal (the quick forms): small whole-number key k (plain number `key`, see small_)
  // while the small-key index alone decides, under a precision the caller has found to let
  // it (not negative, not NaN). FindSmall: false when it does not decide, else
  // *entry the key's (null: none). TryAddSmall of a value that holds nothing and carries no
  // mark, taking an entry at hand: 1 added, 0 the key exists, -1 (nothing changed) for the
  // general way.
  bool FindSmall(int32_t k, const CDS_MapEntry** entry) const;
  int TryAddSmall(int32_t k, const RValue* key, const RValue* value);

private:
  CDS_Map(struct DsMapBucket* buckets, int32_t bucketCount)
      : buckets_(buckets), mask_(bucketCount - 1), quickAddLimit_(ChainLimit(bucketCount)) {}
  static int32_t ChainLimit(int32_t bucketCount);
  void FreeEntries(bool destroyOwned);
  // `small` is the key's SmallKeyOf (-1: not a small whole number).
  void Append(uint32_t hash, const RValue* key, const RValue* value, int32_t small);
  DsMapNode* FindNode(const RValue* key, uint32_t hash) const;
  void BuildIndex();
  DsMapNode* NewNode();
  bool HasRoom() const { return spare_ || bump_ != bumpEnd_ || fresh_; }
  [[gnu::noinline]] void AddBlock();  // a new block of entries
  void StartBlock();                  // bump allocation from the first fresh block
  [[gnu::noinline]] bool GrowSmall(int32_t key);  // room in small_ for `key`; false: none
  void FreeNode(DsMapNode* n);
  // The small whole-number key index: SmallIndex files a node whose key is the small k
  // (or counts it among the others), SmallUnindex takes it out again.
  void SmallIndex(DsMapNode* n, int32_t k);
  void SmallUnindex(DsMapNode* n);
  // The node of `key` (null: none), from the small-key index when it alone decides (see
  // small_), else from the buckets; *small is the key's SmallKeyOf, *hash its hash.
  DsMapNode* Lookup(const RValue* key, int32_t* small, uint32_t* hash) const;
  DsMapBucket* buckets_ = nullptr;
  // Entries come from blocks the map keeps until it goes (each larger than the last):
  // freed entries wait in `spare_` for the next add, new ones are taken in turn from the
  // block being filled (bump_ .. bumpEnd_), then from the blocks not yet started (fresh_).
  DsMapNode* spare_ = nullptr;
  DsMapNode* bump_ = nullptr;
  DsMapNode* bumpEnd_ = nullptr;
  struct DsMapBlock* blocks_ = nullptr;  // started blocks, the one being filled first
  struct DsMapBlock* fresh_ = nullptr;
  int32_t nextBlock_ = 16;
  int32_t mask_ = 0;
  int32_t count_ = 0;
  // The count at which the next add goes the general way (Append's): the one that fills
  // the chains past their length and builds the hash index, and every add once the index
  // is built (0 then).
  int32_t quickAddLimit_ = 0;
  // Whole-number keys 0 .. kSmallKeys-1 stored as plain numbers: small_[k] is the node of
  // key k (null when none), smallCap_ slots long. Every other live node is counted in
  // otherKeys_. While that count is 0 the index alone answers a small key's lookup: the
  // keys' hashes differ, so no other node could match it. Iteration still follows the
  // buckets, which the index leaves alone.
  DsMapNode** small_ = nullptr;
  int32_t smallCap_ = 0;
  int32_t otherKeys_ = 0;
  // Built once the chains grow long (the bucket count is fixed for the map's life, since
  // it decides the iteration order): full hash -> the nodes with that hash, in chain order.
  struct HashIndex* index_ = nullptr;
};

uint32_t DsMap_HashKey(const RValue* key);

// ---- ds_grid -----------------------------------------------------------------------------
enum DsGridOp : int32_t { DsGridOp_Set = 1, DsGridOp_Add = 2, DsGridOp_Multiply = 3 };

// width x height cells, row after row (cell (x, y) is cells[x + y * width]).
class CDS_Grid {
public:
  CDS_Grid(int32_t width, int32_t height);  // negative sizes count as 0
  ~CDS_Grid();
  CDS_Grid(const CDS_Grid&) = delete;
  CDS_Grid& operator=(const CDS_Grid&) = delete;

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  bool Inside(int32_t x, int32_t y) const {
    return static_cast<uint32_t>(x) < static_cast<uint32_t>(width_) &&
           static_cast<uint32_t>(y) < static_cast<uint32_t>(height_);
  }
  RValue* Cell(int32_t x, int32_t y) { return &cells_[static_cast<int64_t>(y) * width_ + x]; }
  int64_t CellCount() const { return static_cast<int64_t>(width_) * height_; }
  RValue* Cells() { return cells_; }

  void Resize(int32_t width, int32_t height);          // contents lost, all real 0
  void ResizePreserve(int32_t width, int32_t height);  // overlap at (0, 0) kept
  void SetCell(int32_t x, int32_t y, const RValue* value);
  void Clear(const RValue* value);
  void Assign(const CDS_Grid* source);  // onto itself: nothing
  // Writes the out-of-bounds line for a position outside; `index` only names the grid.
  void ApplyToCell(int32_t index, int32_t op, int32_t x, int32_t y, const RValue* value);
  void ApplyToRegion(int32_t op, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value);
  void ApplyToDisk(int32_t op, double xm, double ym, double r, const RValue* value);
  void ApplyGridRegion(int32_t op, CDS_Grid* source, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                       int32_t xpos, int32_t ypos);

  // Aggregates leave `result` untouched when nothing is visited (max, min) or set it to 0.
  void GetMax(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void GetMin(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void GetMean(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void GetSum(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void GetDiskMax(RValue* result, double xm, double ym, double r);
  void GetDiskMin(RValue* result, double xm, double ym, double r);
  void GetDiskMean(RValue* result, double xm, double ym, double r);
  void GetDiskSum(RValue* result, double xm, double ym, double r);
  void ValueExists(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value);
  void ValueX(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value);
  void ValueY(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value);
  void ValueDiskExists(RValue* result, double xm, double ym, double r, const RValue* value);
  void ValueDiskX(RValue* result, double xm, double ym, double r, const RValue* value);
  void ValueDiskY(RValue* result, double xm, double ym, double r, const RValue* value);

  void Sort(int32_t column, int32_t direction);  // +1 ascending, -1 descending
  void Shuffle();
  void VisitValues(DsValueVisitor visit, void* context) const;

private:
  RValue* cells_ = nullptr;
  int32_t width_ = 0;
  int32_t height_ = 0;
};

// The cell-level operation behind every Apply: set, add (strings concatenate) or multiply.
void DsGrid_ApplyOp(int32_t op, RValue* cell, const RValue* value);

// ---- ds_stack ----------------------------------------------------------------------------
class CDS_Stack {
public:
  CDS_Stack() = default;
  ~CDS_Stack() { Clear(); }
  CDS_Stack(const CDS_Stack&) = delete;
  CDS_Stack& operator=(const CDS_Stack&) = delete;

  void Push(const RValue* value);
  RValue* Pop();  // the removed top, valid until the stack next changes; null when empty
  RValue* Top();
  int32_t Size() const { return count_; }
  bool Empty() const { return count_ == 0; }
  int32_t Capacity() const { return capacity_; }
  void Clear();  // storage freed
  void Assign(const CDS_Stack* source);
  void VisitValues(DsValueVisitor visit, void* context) const;

private:
  int32_t count_ = 0;
  int32_t capacity_ = 0;
  RValue* items_ = nullptr;
};

// ---- ds_queue ----------------------------------------------------------------------------
// Not circular: elements are items[head .. tail-1]; dequeue compacts once more than 16
// slots and more than half of the used ones lie before the head.
class CDS_Queue {
public:
  CDS_Queue() = default;
  ~CDS_Queue();
  CDS_Queue(const CDS_Queue&) = delete;
  CDS_Queue& operator=(const CDS_Queue&) = delete;

  void Enqueue(const RValue* value);
  RValue* Dequeue();  // the removed oldest, valid until the queue next changes
  RValue* Head();
  RValue* Tail();
  int32_t Size() const { return tail_ - head_; }
  bool Empty() const { return tail_ == head_; }
  int32_t HeadPosition() const { return head_; }
  int32_t TailPosition() const { return tail_; }
  int32_t Capacity() const { return capacity_; }
  void Clear();  // storage kept for the next growth
  void Assign(const CDS_Queue* source);
  void VisitValues(DsValueVisitor visit, void* context) const;

private:
  friend struct DsTextAccess;  // the text form stores and restores the raw slots
  int32_t tail_ = 0;
  int32_t head_ = 0;
  int32_t capacity_ = 0;
  RValue* items_ = nullptr;
};

// ---- ds_priority -------------------------------------------------------------------------
// Unordered pairs (value, priority) in two parallel arrays; every query scans them. The
// storage order is the tie-break; removing a pair moves the last pair into its place.
class CDS_Priority {
public:
  CDS_Priority() = default;
  ~CDS_Priority() { Clear(); }
  CDS_Priority(const CDS_Priority&) = delete;
  CDS_Priority& operator=(const CDS_Priority&) = delete;

  void Add(const RValue* value, const RValue* priority);
  void ChangePriority(const RValue* value, const RValue* priority);
  void DeleteValue(const RValue* value);
  RValue* FindMax();
  RValue* FindMin();
  void DeleteMax(RValue* result);  // real 0 when empty
  void DeleteMin(RValue* result);
  RValue* FindPriority(const RValue* value);
  int32_t Size() const { return count_; }
  bool Empty() const { return count_ == 0; }
  int32_t Capacity() const { return valueCapacity_; }
  const RValue* ValueAt(int32_t i) const { return &values_[i]; }  // 0 <= i < Size()
  void Clear();
  void Assign(const CDS_Priority* source);
  void VisitValues(DsValueVisitor visit, void* context) const;

private:
  int32_t FindExtreme(int sign) const;  // -1 when empty
  int32_t FindValue(const RValue* value) const;
  void DeleteExtreme(RValue* result, int sign);
  friend struct DsTextAccess;  // the text form stores and restores the raw slots
  int32_t count_ = 0;
  int32_t valueCapacity_ = 0;
  RValue* values_ = nullptr;
  int32_t priorityCapacity_ = 0;
  RValue* priorities_ = nullptr;
};
