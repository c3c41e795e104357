// The slot tables shared by the six kinds: index reuse, the bad-index error, ds_exists,
// the shutdown clean-up, the lock that lets worker threads post maps, and the walk the
// collector will use.
#include <atomic>
#include <set>
#include <thread>

#include "core/builtin_quick.h"
#include "data/compare.h"
#include "data/ds.h"
#include "data/ds_types.h"
#include "ds_fixture.h"

namespace dstest {
namespace {

using DsTablesTest = DsTest;

// Every kind hands a destroyed index out again, and a dead index is the runtime error.
struct KindCase {
  const char* prefix;
  int32_t kind;
};

class DsKindTest : public DsTest, public ::testing::WithParamInterface<KindCase> {
protected:
  std::string Name(const char* verb) const { return std::string(GetParam().prefix) + verb; }
  double Create() {
    if (GetParam().kind == DS_TYPE_GRID) return Num("ds_grid_create", {Real(2), Real(2)});
    return Num(Name("_create").c_str(), {});
  }
};

TEST_P(DsKindTest, DestroyedIndexIsReportedAndReused) {
  EXPECT_EQ(Create(), 0.0);
  EXPECT_EQ(Create(), 1.0);
  EXPECT_EQ(Create(), 2.0);
  Run(Name("_destroy").c_str(), {Real(1)});
  EXPECT_FALSE(ErrorShown());
  EXPECT_EQ(Ds_Exists(1, GetParam().kind), false);

  // The grid has no _size builtin: its width stands in.
  const std::string size = GetParam().kind == DS_TYPE_GRID ? "ds_grid_width" : Name("_size");
  Run(size.c_str(), {Real(1)});
  EXPECT_TRUE(ReportedMissing()) << LastError();
  Error_ResetState();

  EXPECT_EQ(Create(), 1.0) << "the emptied slot is reused before the table grows";
  EXPECT_EQ(Create(), 3.0);
  EXPECT_TRUE(Ds_Exists(1, GetParam().kind));
  EXPECT_FALSE(ErrorShown());
}

INSTANTIATE_TEST_SUITE_P(AllKinds, DsKindTest,
                         ::testing::Values(KindCase{"ds_list", DS_TYPE_LIST}, KindCase{"ds_map", DS_TYPE_MAP},
                                           KindCase{"ds_stack", DS_TYPE_STACK}, KindCase{"ds_queue", DS_TYPE_QUEUE},
                                           KindCase{"ds_grid", DS_TYPE_GRID},
                                           KindCase{"ds_priority", DS_TYPE_PRIORITY}),
                         [](const ::testing::TestParamInfo<KindCase>& info) { return std::string(info.param.prefix + 3); });

TEST_F(DsTablesTest, FamilyRegistersInItsOrderWithArgumentCounts) {
  const char* const names[] = {
      "ds_set_precision", "ds_exists",
      "ds_stack_create", "ds_stack_destroy", "ds_stack_clear", "ds_stack_copy", "ds_stack_size", "ds_stack_empty", "ds_stack_push", "ds_stack_pop", "ds_stack_top",
      "ds_queue_create", "ds_queue_destroy", "ds_queue_clear", "ds_queue_copy", "ds_queue_size", "ds_queue_empty", "ds_queue_enqueue", "ds_queue_dequeue", "ds_queue_head", "ds_queue_tail",
      "ds_list_create", "ds_list_destroy", "ds_list_clear", "ds_list_copy", "ds_list_size", "ds_list_empty", "ds_list_add", "ds_list_insert", "ds_list_replace", "ds_list_delete", "ds_list_find_index", "ds_list_find_value", "ds_list_mark_as_list", "ds_list_mark_as_map", "ds_list_sort", "ds_list_shuffle", "ds_list_set", "ds_list_set_post", "ds_list_set_pre",
      "ds_map_create", "ds_map_destroy", "ds_map_clear", "ds_map_copy", "ds_map_size", "ds_map_empty", "ds_map_add", "ds_map_set", "ds_map_set_pre", "ds_map_set_post", "ds_map_add_list", "ds_map_add_map", "ds_map_replace", "ds_map_replace_list", "ds_map_replace_map", "ds_map_delete", "ds_map_exists", "ds_map_find_value", "ds_map_find_previous", "ds_map_find_next", "ds_map_find_first", "ds_map_find_last",
      "ds_priority_create", "ds_priority_destroy", "ds_priority_clear", "ds_priority_copy", "ds_priority_size", "ds_priority_empty", "ds_priority_add", "ds_priority_change_priority", "ds_priority_find_priority", "ds_priority_delete_value", "ds_priority_delete_min", "ds_priority_find_min", "ds_priority_delete_max", "ds_priority_find_max",
      "ds_grid_create", "ds_grid_destroy", "ds_grid_copy", "ds_grid_resize", "ds_grid_width", "ds_grid_height", "ds_grid_clear", "ds_grid_set", "ds_grid_set_pre", "ds_grid_set_post", "ds_grid_add", "ds_grid_multiply", "ds_grid_set_region", "ds_grid_add_region", "ds_grid_multiply_region", "ds_grid_set_disk", "ds_grid_add_disk", "ds_grid_multiply_disk", "ds_grid_set_grid_region", "ds_grid_add_grid_region", "ds_grid_multiply_grid_region", "ds_grid_get", "ds_grid_get_sum", "ds_grid_get_max", "ds_grid_get_min", "ds_grid_get_mean", "ds_grid_get_disk_sum", "ds_grid_get_disk_max", "ds_grid_get_disk_min", "ds_grid_get_disk_mean", "ds_grid_value_exists", "ds_grid_value_x", "ds_grid_value_y", "ds_grid_value_disk_exists", "ds_grid_value_disk_x", "ds_grid_value_disk_y", "ds_grid_shuffle", "ds_grid_sort",
  };
  int32_t previous = -1;
  for (const char* name : names) {
    int32_t id = -1;
    ASSERT_TRUE(Function_Find(name, &id)) << name;
    EXPECT_GT(id, previous) << name << " is out of order";
    previous = id;
  }
  const struct {
    const char* name;
    int32_t count;
  } counts[] = {{"ds_list_add", FUNCTION_ARGS_ANY}, {"ds_stack_push", FUNCTION_ARGS_ANY}, {"ds_map_create", 0},
                {"ds_grid_set_grid_region", 8}, {"ds_grid_get_disk_mean", 4}, {"ds_exists", 2}};
  for (const auto& c : counts) {
    int32_t id = -1, argc = -2;
    Function_Find(c.name, &id);
    Function_GetRow(id, nullptr, nullptr, &argc);
    EXPECT_EQ(argc, c.count) << c.name;
  }
}

TEST_F(DsTablesTest, ExistsAnswersPerKindAndNeverReports) {
  const double list = Num("ds_list_create", {});
  const double dead = Num("ds_list_create", {});
  Run("ds_list_destroy", {Real(dead)});
  struct Case {
    double index, kind, expected;
  } cases[] = {
      {list, DS_TYPE_LIST, 1}, {dead, DS_TYPE_LIST, 0}, {-1, DS_TYPE_LIST, 0}, {list, 0, 0},
      {list, 7, 0},            {list, DS_TYPE_MAP, 0},  {99, DS_TYPE_LIST, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Num("ds_exists", {Real(c.index), Real(c.kind)}), c.expected) << c.index << " kind " << c.kind;
  Num("ds_map_create", {});  // a map with the list's index now exists
  EXPECT_EQ(Num("ds_exists", {Real(list), Real(DS_TYPE_MAP)}), 1.0);
  EXPECT_FALSE(ErrorShown());
}

TEST_F(DsTablesTest, ListAndMapDestroyOfEmptySlotIsSilentOthersReport) {
  Num("ds_list_create", {});
  Num("ds_map_create", {});
  Num("ds_stack_create", {});
  for (const char* name : {"ds_list_destroy", "ds_map_destroy"}) {
    Run(name, {Real(0)});
    Run(name, {Real(0)});
    EXPECT_FALSE(ErrorShown()) << name;
    // Past every slot the table has ever had: earlier tests of the run may have grown it.
    Run(name, {Real(1 << 20)});
    EXPECT_TRUE(ReportedMissing()) << name;
    Error_ResetState();
  }
  Run("ds_stack_destroy", {Real(0)});
  EXPECT_FALSE(ErrorShown());
  Run("ds_stack_destroy", {Real(0)});
  EXPECT_TRUE(ReportedMissing());
}

TEST_F(DsTablesTest, FreeAllEmptiesEverySlotAndResetsEventMaps) {
  for (int i = 0; i < 3; ++i) {
    Num("ds_list_create", {});
    Num("ds_map_create", {});
    Num("ds_grid_create", {Real(1), Real(1)});
    Num("ds_stack_create", {});
    Num("ds_queue_create", {});
    Num("ds_priority_create", {});
  }
  AsyncEvent_CurrentMap = 2;
  Network_CurrentEventMap = 1;
  Ds_FreeAll();
  EXPECT_EQ(DsList_CountLive() + DsMap_CountLive() + DsGrid_CountLive() + DsStack_CountLive() +
                DsQueue_CountLive() + DsPriority_CountLive(),
            0);
  int32_t count = 0;
  CDS_Grid** grids = DsGrid_GetTable(&count);
  EXPECT_GE(count, 3) << "the count of handed-out slots does not shrink";
  for (int32_t i = 0; i < count; ++i) EXPECT_EQ(grids[i], nullptr);
  EXPECT_EQ(AsyncEvent_CurrentMap, -1);
  EXPECT_EQ(Network_CurrentEventMap, -1);
}

TEST_F(DsTablesTest, SetPrecisionWidensEqualityOfEveryContainer) {
  const double list = Num("ds_list_create", {});
  Run("ds_list_add", {Real(list), Real(1.0)});
  EXPECT_EQ(Num("ds_list_find_index", {Real(list), Real(1.05)}), -1.0);
  Run("ds_set_precision", {Real(0.1)});
  EXPECT_EQ(Num("ds_list_find_index", {Real(list), Real(1.05)}), 0.0);
  DsSetPrecision(kDsPrecisionDefault);
}

// Worker threads post result maps while the main thread makes its own: every map gets
// an index of its own and holds its own entries.
TEST_F(DsTablesTest, MapsPostedFromThreadsGetDistinctIndices) {
  constexpr int kThreads = 4, kPerThread = 200;
  std::vector<std::vector<int32_t>> ids(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) DsMutex_AdmitWorker();
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &ids] {
      for (int i = 0; i < kPerThread; ++i) {
        const DsMapEntryInit entries[] = {{"id", double(t * 1000 + i), nullptr}, {"status", 0, "done"}};
        ids[t].push_back(DsMap_CreateWithEntries(entries, 2));
      }
    });
  }
  std::vector<int32_t> mine;
  for (int i = 0; i < kPerThread; ++i) mine.push_back(static_cast<int32_t>(DsMap_Create()));
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) DsMutex_DismissWorker();

  std::set<int32_t> all(mine.begin(), mine.end());
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kPerThread; ++i) {
      all.insert(ids[t][i]);
      EXPECT_EQ(Num("ds_map_find_value", {Real(ids[t][i]), Text("id")}), t * 1000 + i);
    }
  }
  EXPECT_EQ(all.size(), size_t((kThreads + 1) * kPerThread));
  EXPECT_EQ(DsMap_CountLive(), (kThreads + 1) * kPerThread);
}

// The lock's holder takes it again (a builtin under it calls others that take it); any
// other thread gets it only once the holder let go of every level.
TEST_F(DsTablesTest, TheLockIsReenteredByItsHolderOnly) {
  std::atomic<bool> entered{false};
  std::thread other;
  DsMutex_AdmitWorker();
  {
    DsMutexLock outer;
    {
      DsMutexLock inner;
      other = std::thread([&entered] {
        DsMutexLock l;
        entered = true;
      });
    }
    std::this_thread::yield();
    EXPECT_FALSE(entered.load());
  }
  other.join();
  DsMutex_DismissWorker();
  EXPECT_TRUE(entered.load());
}

// The interpreter's thread (the one that registered the family, as here) holds the lock
// without the shared word until another thread asks; then each must still keep the other
// out. Every side adds one to a shared count under the lock, reading and writing it with a
// yield between now and then, so an increment made while the other side is inside is lost.
TEST_F(DsTablesTest, OtherThreadsAndTheInterpreterExcludeEachOther) {
  constexpr int kWorkers = 2, kPerWorker = 3000, kMine = 20000;
  const int32_t shared = static_cast<int32_t>(DsMap_Create());
  RValue key = Text("n");
  RValue zero = Real(0);
  DsMap_Get(shared)->Add(&key, &zero);

  std::atomic<bool> go{false};
  std::vector<std::thread> workers;
  for (int t = 0; t < kWorkers; ++t) DsMutex_AdmitWorker();
  for (int t = 0; t < kWorkers; ++t) {
    workers.emplace_back([&, t] {
      while (!go.load()) std::this_thread::yield();
      for (int i = 0; i < kPerWorker; ++i) {
        {
          DsMutexLock lock;
          CDS_Map* map = DsMap_Get(shared);
          const double n = map->Find(&key)->value.real;
          if (i % 4 == 0) std::this_thread::yield();
          RValue next = Real(n + 1);
          map->Replace(&key, &next);
        }
        if (i % 16 == 0) {
          // Posting and dropping whole maps, as async results do.
          const DsMapEntryInit entries[] = {{"id", double(t * kPerWorker + i), nullptr}};
          DsMap_Destroy(DsMap_CreateWithEntries(entries, 1));
        }
      }
    });
  }

  const double own = Num("ds_map_create", {});
  go = true;
  for (int i = 0; i < kMine; ++i) {
    Run("ds_map_add", {Real(own), Real(i % 500), Real(i)});
    DsMutexLock lock;  // the builtins take it again inside
    const double n = Num("ds_map_find_value", {Real(shared), Text("n")});
    if (i % 64 == 0) std::this_thread::yield();
    Run("ds_map_replace", {Real(shared), Text("n"), Real(n + 1)});
  }
  for (std::thread& w : workers) w.join();
  for (int t = 0; t < kWorkers; ++t) DsMutex_DismissWorker();

  EXPECT_EQ(Num("ds_map_find_value", {Real(shared), Text("n")}), double(kMine + kWorkers * kPerWorker));
  EXPECT_EQ(Num("ds_map_size", {Real(own)}), 500.0);
  EXPECT_EQ(DsMap_CountLive(), 2);
  EXPECT_FALSE(ErrorShown()) << LastError();
  RValue_Free(&key);
}

// While a worker is admitted the interpreter's quick ds_map forms take the lock's steps:
// a worker that takes a small key out of a map and puts it back, under the lock with a
// yield between, is never seen halfway by a quick find, and the quick adds made meanwhile
// all land. (On the short way, which takes no step, the find would see the key missing.)
// A quick form that declines is followed by the builtin, as in the interpreter: that is
// how the interpreter's thread lowers a request and lets the quick forms in again.
TEST_F(DsTablesTest, QuickFormsKeepAnAdmittedWorkerOut) {
  auto rowOf = [](const char* name) -> const BuiltinQuickRow& {
    int32_t id = -1;
    EXPECT_TRUE(Function_Find(name, &id)) << name;
    return g_BuiltinQuickRows[Function_QuickFormPlace(Function_Row(id)->function)];
  };
  const BuiltinQuickRow& find = rowOf("ds_map_find_value");
  const BuiltinQuickRow& add = rowOf("ds_map_add");
  ASSERT_TRUE(find.numbers && add.numbers3);
  const double shared = Num("ds_map_create", {});
  const double own = Num("ds_map_create", {});
  Run("ds_map_add", {Real(shared), Real(5), Real(50)});

  std::atomic<bool> stop{false};
  std::atomic<int> rounds{0};
  DsMutex_AdmitWorker();
  std::thread worker([&] {
    const RValue key = Real(5), value = Real(50);
    while (!stop.load()) {
      {
        DsMutexLock lock;
        CDS_Map* map = DsMap_Get(static_cast<int32_t>(shared));
        map->Delete(&key);
        std::this_thread::yield();
        map->Add(&key, &value);
      }
      ++rounds;
      std::this_thread::yield();
    }
  });
  constexpr int kFinds = 20000;
  int wrong = 0, quick = 0;
  for (int i = 0; i < kFinds || rounds.load() < 100; ++i) {
    RValue r = Undefined();
    if (find.numbers(&r, shared, 5)) {
      ++quick;
    } else {
      r = Call("ds_map_find_value", {Real(shared), Real(5)});
    }
    if (r.Kind() != VALUE_NUMBER || r.real != 50) ++wrong;
    RValue_Free(&r);
    const double key = i % 1000;
    RValue added = Undefined();
    if (!add.numbers3(&added, own, key, key * 2)) Run("ds_map_add", {Real(own), Real(key), Real(key * 2)});
  }
  stop = true;
  worker.join();
  DsMutex_DismissWorker();
  EXPECT_EQ(wrong, 0) << "a quick find saw the worker halfway";
  EXPECT_GT(quick, 0) << "the quick form answered between the worker's holds";
  EXPECT_EQ(Num("ds_map_size", {Real(own)}), 1000.0);

  // Dismissed, the short way answers alike.
  RValue r = Undefined();
  ASSERT_TRUE(find.numbers(&r, shared, 5));
  EXPECT_EQ(r.real, 50.0);
  ASSERT_TRUE(find.numbers(&r, own, 999));
  EXPECT_EQ(r.real, 1998.0);
}

TEST_F(DsTablesTest, CollectorWalkSeesObjectsInEveryKind) {
  // A stand-in object pointer: nothing dereferences it, and releasing an object value
  // does nothing to it.
  static int fakeObject;
  RValue obj;
  RValue_MakeNull(&obj);
  obj.obj = reinterpret_cast<VXObjectBase*>(&fakeObject);
  obj.kind = VALUE_OBJECT;

  const int32_t list = DsList_Create();
  DsList_Get(list)->Add(&obj);
  const int32_t grid = DsGrid_Create(2, 1);
  DsGrid_Set(grid, 1, 0, &obj);
  const double map = DsMap_Create();
  RValue key = Text("k");
  DsMap_Get(int32_t(map))->Add(&key, &obj);
  RValue_Free(&key);
  Run("ds_list_add", {Real(list), Real(3)});  // numbers are not visited

  int seen = 0;
  Ds_VisitObjectValues(
      [](const RValue* v, void* ctx) {
        EXPECT_EQ(v->Kind(), uint32_t(VALUE_OBJECT));
        ++*static_cast<int*>(ctx);
      },
      &seen);
  EXPECT_EQ(seen, 3);
}

}  // namespace
}  // namespace dstest
