// ds_list: growth, positions, search with the ds precision, the stable sort, shuffle,
// and the nested-structure marks (ownership, deep copies, cycles).
#include <cmath>
#include <cstring>

#include "core/builtin_quick.h"
#include "core/random.h"
#include "data/ds_types.h"
#include "ds_fixture.h"

namespace dstest {
namespace {

class DsListTest : public DsTest {
protected:
  double NewList(std::initializer_list<double> values = {}) {
    const double id = Num("ds_list_create", {});
    for (double v : values) Run("ds_list_add", {Real(id), Real(v)});
    return id;
  }
  std::vector<double> Values(double id) {
    std::vector<double> out;
    const int n = int(Num("ds_list_size", {Real(id)}));
    for (int i = 0; i < n; ++i) out.push_back(Num("ds_list_find_value", {Real(id), Real(i)}));
    return out;
  }
};

TEST_F(DsListTest, AddGrowsBySixteenThenByAnEighth) {
  CDS_List* list = DsList_Get(DsList_Create());
  std::vector<int32_t> capacities;
  RValue v = Real(1);
  for (int i = 0; i < 200; ++i) {
    list->Add(&v);
    if (capacities.empty() || capacities.back() != list->Capacity()) capacities.push_back(list->Capacity());
  }
  EXPECT_EQ(capacities, (std::vector<int32_t>{16, 32, 48, 64, 80, 96, 112, 128, 144, 162, 182, 204}));
}

// A list filled by setting the entry at its size (as a game fills a long table) grows by an
// eighth once it is long, like Add, rather than sixteen entries at a time.
TEST_F(DsListTest, SetAtTheSizeGrowsSixteenThenByAnEighth) {
  CDS_List* list = DsList_Get(DsList_Create());
  std::vector<int32_t> capacities;
  RValue v = Real(1);
  for (int i = 0; i < 50000; ++i) {
    list->Set(i, &v, nullptr);
    if (capacities.empty() || capacities.back() != list->Capacity()) capacities.push_back(list->Capacity());
  }
  EXPECT_EQ(list->Size(), 50000);
  ASSERT_GE(capacities.size(), 10u);
  EXPECT_EQ(std::vector<int32_t>(capacities.begin(), capacities.begin() + 10),
            (std::vector<int32_t>{17, 33, 49, 65, 81, 97, 113, 129, 145, 163}));
  EXPECT_LT(capacities.size(), 80u) << "grown " << capacities.size() << " times";
}

TEST_F(DsListTest, AddTakesEveryValueAndNeedsOne) {
  const double id = NewList();
  Run("ds_list_add", {Real(id), Real(1), Text("two"), Real(3)});
  EXPECT_EQ(Num("ds_list_size", {Real(id)}), 3.0);
  EXPECT_EQ(Str("ds_list_find_value", {Real(id), Real(1)}), "two");
  Run("ds_list_add", {Real(id)});
  EXPECT_TRUE(ReportedMissing()) << "an add without a value is the bad-index error";
}

TEST_F(DsListTest, PositionsOutsideAreIgnored) {
  const double id = NewList({10, 20, 30});
  Run("ds_list_insert", {Real(id), Real(4), Real(99)});
  Run("ds_list_insert", {Real(id), Real(-1), Real(99)});
  Run("ds_list_replace", {Real(id), Real(3), Real(99)});
  Run("ds_list_delete", {Real(id), Real(3)});
  EXPECT_EQ(Values(id), (std::vector<double>{10, 20, 30}));
  EXPECT_TRUE(IsUndefined("ds_list_find_value", {Real(id), Real(3)}));
  EXPECT_TRUE(IsUndefined("ds_list_find_value", {Real(id), Real(-1)}));

  Run("ds_list_insert", {Real(id), Real(3), Real(40)});  // at the end is allowed
  Run("ds_list_insert", {Real(id), Real(0), Real(5)});
  Run("ds_list_delete", {Real(id), Real(2)});
  Run("ds_list_replace", {Real(id), Real(1), Real(11)});
  EXPECT_EQ(Values(id), (std::vector<double>{5, 11, 30, 40}));
  EXPECT_FALSE(ErrorShown());
}

TEST_F(DsListTest, SetPastTheEndFillsWithZero) {
  const double id = NewList();
  Run("ds_list_set", {Real(id), Real(5), Text("x")});
  EXPECT_EQ(Num("ds_list_size", {Real(id)}), 6.0);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Num("ds_list_find_value", {Real(id), Real(i)}), 0.0);
  EXPECT_EQ(Str("ds_list_set_post", {Real(id), Real(5), Real(7)}), "x");
  EXPECT_EQ(Num("ds_list_set_pre", {Real(id), Real(6), Real(8)}), 8.0);
  EXPECT_EQ(Values(id), (std::vector<double>{0, 0, 0, 0, 0, 7, 8}));
}

// A new list may take the slots a destroyed one left: they read real 0 all the same.
TEST_F(DsListTest, ANewListAfterADestroyedOneIsEmpty) {
  const double first = NewList();
  for (int i = 0; i < 40; ++i) Run("ds_list_add", {Real(first), Text("old")});
  Run("ds_list_clear", {Real(first)});
  Run("ds_list_add", {Real(first), Text("old")});
  Run("ds_list_destroy", {Real(first)});
  const double id = NewList();
  EXPECT_EQ(Num("ds_list_size", {Real(id)}), 0.0);
  EXPECT_TRUE(IsUndefined("ds_list_find_value", {Real(id), Real(0)}));
  Run("ds_list_set", {Real(id), Real(30), Real(1)});
  EXPECT_EQ(Values(id), [] {
    std::vector<double> v(31, 0.0);
    v[30] = 1;
    return v;
  }());
}

// Destroying a list releases each text its elements hold once and destroys the maps it
// owns (the marks the elements carry); the next list, in the slots it left, reads real 0
// wherever a set past its end reaches, whatever the old elements were.
TEST_F(DsListTest, DestroyingReleasesWhatTheElementsHoldAndLeavesZeroedSlots) {
  enum Held { kNumbers, kTexts, kOwnedMaps, kMixed };
  struct Case {
    const char* what;
    int elements;
    Held held;
  };
  const Case cases[] = {
      {"numbers", 300, kNumbers},
      {"texts", 300, kTexts},
      {"owned maps", 4, kOwnedMaps},
      {"texts and owned maps among numbers", 40, kMixed},
  };
  RValue shared;
  RValue_MakeString(&shared, "held");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const double id = NewList();
    std::vector<double> owned;
    int texts = 0;
    for (int i = 0; i < c.elements; ++i) {
      const Held kind = c.held != kMixed ? c.held : i % 10 == 3 ? kOwnedMaps : i % 3 == 0 ? kTexts : kNumbers;
      if (kind == kTexts) {
        RValue copy;
        RValue_Copy(&copy, &shared);
        Run("ds_list_add", {Real(id), copy});
        ++texts;
      } else if (kind == kOwnedMaps) {
        owned.push_back(Num("ds_map_create", {}));
        Run("ds_list_add", {Real(id), Real(owned.back())});
        Run("ds_list_mark_as_map", {Real(id), Real(i)});
      } else {
        Run("ds_list_add", {Real(id), Real(i + 7)});
      }
    }
    ASSERT_EQ(shared.str->refCount, 1 + texts);
    Run("ds_list_destroy", {Real(id)});
    EXPECT_EQ(shared.str->refCount, 1);
    for (double m : owned) EXPECT_FALSE(Ds_Exists(int32_t(m), DS_TYPE_MAP)) << m;
    const double next = NewList();
    EXPECT_EQ(Num("ds_list_size", {Real(next)}), 0.0);
    Run("ds_list_set", {Real(next), Real(c.elements), Real(1)});
    std::vector<double> expected(static_cast<size_t>(c.elements) + 1, 0.0);
    expected.back() = 1;
    EXPECT_EQ(Values(next), expected);
    Run("ds_list_destroy", {Real(next)});
    EXPECT_FALSE(ErrorShown()) << LastError();
  }
  RValue_Free(&shared);
}

// Destroying a list of numbers with one element that holds a text or owns a map finds that
// one wherever it stands: every place of lists of one to nine elements.
TEST_F(DsListTest, DestroyingFindsALoneHolderAtEveryPlace) {
  RValue shared;
  RValue_MakeString(&shared, "held");
  for (const bool text : {true, false}) {
    for (int n = 1; n <= 9; ++n) {
      for (int at = 0; at < n; ++at) {
        SCOPED_TRACE((text ? "text at " : "owned map at ") + std::to_string(at) + " of " + std::to_string(n));
        const double id = NewList();
        double owned = -1;
        for (int i = 0; i < n; ++i) {
          if (i != at) {
            Run("ds_list_add", {Real(id), Real(i + 1)});
          } else if (text) {
            RValue copy;
            RValue_Copy(&copy, &shared);
            Run("ds_list_add", {Real(id), copy});
          } else {
            owned = Num("ds_map_create", {});
            Run("ds_list_add", {Real(id), Real(owned)});
            Run("ds_list_mark_as_map", {Real(id), Real(i)});
          }
        }
        ASSERT_EQ(shared.str->refCount, text ? 2 : 1);
        Run("ds_list_destroy", {Real(id)});
        EXPECT_EQ(shared.str->refCount, 1);
        if (!text) EXPECT_FALSE(Ds_Exists(int32_t(owned), DS_TYPE_MAP));
        EXPECT_FALSE(ErrorShown()) << LastError();
      }
    }
  }
  RValue_Free(&shared);
}

// The quick form and the form for two numbers the interpreter runs in place of a builtin
// (core/builtin_quick.h): the row of `name`'s.
const BuiltinQuickRow& QuickRowOf(const char* name) {
  int32_t id = -1;
  EXPECT_TRUE(Function_Find(name, &id)) << name;
  const int32_t place = Function_QuickFormPlace(Function_Row(id)->function);
  EXPECT_GT(place, 0) << name;
  return g_BuiltinQuickRows[place];
}

// ds_list_find_value's quick form and its form for two numbers, where they take the call,
// answer what the builtin does: every position inside, at and past the end and negative,
// over elements of each plain kind, a text and an owned map (whose index comes back plain).
TEST_F(DsListTest, FindValueQuickFormsAnswerAsTheBuiltin) {
  const BuiltinQuickRow& row = QuickRowOf("ds_list_find_value");
  ASSERT_TRUE(row.quick && row.numbers);
  const double list = NewList();
  Run("ds_list_add", {Real(list), Real(2.5)});
  Run("ds_list_add", {Real(list), Text("two")});
  Run("ds_list_add", {Real(list), Int64(7)});
  Run("ds_list_add", {Real(list), Bool(true)});
  Run("ds_list_add", {Real(list), Undefined()});
  const double owned = Num("ds_map_create", {});
  Run("ds_list_add", {Real(list), Real(owned)});
  Run("ds_list_mark_as_map", {Real(list), Real(5)});
  for (const bool numbers : {false, true}) {
    SCOPED_TRACE(numbers ? "the form for two numbers" : "the quick form");
    int taken = 0;
    for (const double position : {-2147483648.0, -1.0, 0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 5.9, 6.0, 7.0, 2147483647.0}) {
      SCOPED_TRACE(position);
      RValue quick = Undefined();
      RValue args[2] = {Real(list), Real(position)};
      if (numbers ? !row.numbers(&quick, list, position) : !row.quick(&quick, 2, args)) continue;
      ++taken;
      RValue plain = Call("ds_list_find_value", {Real(list), Real(position)});
      ASSERT_EQ(quick.kind, plain.kind);
      if (plain.Kind() == VALUE_STRING) {
        EXPECT_STREQ(RValue_GetCString(&quick), RValue_GetCString(&plain));
      } else if (plain.Kind() == VALUE_INT64) {
        EXPECT_EQ(quick.v64, plain.v64);
      } else if (plain.Kind() != VALUE_UNDEFINED) {
        EXPECT_EQ(quick.real, plain.real);
      }
      RValue_Free(&quick);
      RValue_Free(&plain);
    }
    EXPECT_GE(taken, 11) << "the form took the calls on a live list";
  }
  EXPECT_FALSE(ErrorShown()) << LastError();
}

// ds_list_add's form for two numbers adds as the builtin does where it takes the call: a
// list filled through it (the builtin taking what it declines, the growth among them) and
// one through the builtin alone hold the same values; a dead list is declined.
TEST_F(DsListTest, AddFormForTwoNumbersAddsAsTheBuiltin) {
  const BuiltinQuickRow& row = QuickRowOf("ds_list_add");
  ASSERT_TRUE(row.numbers);
  const double viaForm = NewList(), plain = NewList();
  int taken = 0;
  for (int i = 0; i < 100; ++i) {
    const double value = i * 1.5 - 20;
    RValue r = Undefined();
    if (row.numbers(&r, viaForm, value)) {
      ++taken;
      EXPECT_EQ(r.kind, static_cast<uint32_t>(VALUE_NUMBER));
      EXPECT_EQ(r.real, 0.0);
    } else {
      Run("ds_list_add", {Real(viaForm), Real(value)});
    }
    Run("ds_list_add", {Real(plain), Real(value)});
  }
  EXPECT_EQ(Values(viaForm), Values(plain));
  EXPECT_GT(taken, 50) << "the form took the adds with room";
  Run("ds_list_destroy", {Real(viaForm)});
  RValue r = Undefined();
  EXPECT_FALSE(row.numbers(&r, viaForm, 1));
  EXPECT_FALSE(row.numbers(&r, -1, 1));
  EXPECT_FALSE(ErrorShown()) << LastError();
}

TEST_F(DsListTest, NegativeSetIsALineButSetPreIsFatal) {
  const double id = NewList({1});
  testing::internal::CaptureStdout();
  Run("ds_list_set", {Real(id), Real(-2), Real(5)});
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("LIST 0 index is negative (-2)"), std::string::npos) << out;
  EXPECT_EQ(FatalCount(), 0);
  Run("ds_list_set_pre", {Real(id), Real(-2), Real(5)});
  EXPECT_EQ(FatalCount(), 1);
  EXPECT_NE(LastError().find("DS_LIST index is negative (-2)"), std::string::npos);
  EXPECT_EQ(Values(id), (std::vector<double>{1}));
}

// The last int32 position would wrap the element count: refused as the allocation it
// could never be, the list unchanged.
TEST_F(DsListTest, SetAtTheLargestPositionIsRefusedWhole) {
  const double id = NewList({1, 2});
  Run("ds_list_set", {Real(id), Real(2147483647.0), Real(5)});
  EXPECT_EQ(FatalCount(), 1);
  EXPECT_EQ(Values(id), (std::vector<double>{1, 2}));
}

TEST_F(DsListTest, FindIndexUsesThePrecisionAndConvertsTexts) {
  const double id = NewList({0.1 + 0.2});
  EXPECT_EQ(Num("ds_list_find_index", {Real(id), Real(0.3)}), 0.0);
  const double mixed = NewList();
  Run("ds_list_add", {Real(mixed), Text("3"), Real(3)});
  EXPECT_EQ(Num("ds_list_find_index", {Real(mixed), Real(3)}), 0.0);
  EXPECT_EQ(Num("ds_list_find_index", {Real(mixed), Real(4)}), -1.0);
}

TEST_F(DsListTest, SortIsStableAscendingAndReversesTiesDescending) {
  // 2 then 2' are told apart by a fraction below the ds precision.
  const double a = NewList({2, 1, 2 + 1e-9});
  Run("ds_list_sort", {Real(a), Bool(true)});
  std::vector<double> up = Values(a);
  EXPECT_EQ(up[0], 1.0);
  EXPECT_EQ(up[1], 2.0);
  EXPECT_EQ(up[2], 2 + 1e-9);
  const double d = NewList({2, 1, 2 + 1e-9});
  Run("ds_list_sort", {Real(d), Bool(false)});
  std::vector<double> down = Values(d);
  EXPECT_EQ(down[0], 2 + 1e-9);
  EXPECT_EQ(down[1], 2.0);
  EXPECT_EQ(down[2], 1.0);
}

// The comparison is no strict weak order (tolerance, NaN, texts that do not parse); a
// sort must still keep every element.
TEST_F(DsListTest, SortKeepsEveryElementWhateverTheComparisonSays) {
  const double id = NewList();
  Random_SetSeed(7);
  for (int i = 0; i < 500; ++i) {
    switch (i % 5) {
      case 0: Run("ds_list_add", {Real(id), Real(std::nan(""))}); break;
      case 1: Run("ds_list_add", {Real(id), Text("zz")}); break;
      case 2: Run("ds_list_add", {Real(id), Real(Random_Real(1e-7))}); break;
      case 3: Run("ds_list_add", {Real(id), Undefined()}); break;
      default: Run("ds_list_add", {Real(id), Text("12")}); break;
    }
  }
  for (bool ascending : {true, false}) {
    Run("ds_list_sort", {Real(id), Bool(ascending)});
    int nans = 0, texts = 0, undefineds = 0;
    for (int i = 0; i < 500; ++i) {
      RValue v = Call("ds_list_find_value", {Real(id), Real(i)});
      nans += v.Kind() == VALUE_NUMBER && std::isnan(v.real);
      texts += v.Kind() == VALUE_STRING;
      undefineds += v.Kind() == VALUE_UNDEFINED;
      RValue_Free(&v);
    }
    EXPECT_EQ(nans, 100);
    EXPECT_EQ(texts, 200);
    EXPECT_EQ(undefineds, 100);
  }
  EXPECT_EQ(FatalCount(), 0);
}

TEST_F(DsListTest, ShufflePermutesAndDrawsEightSwapsPerElement) {
  const double id = NewList({1, 2, 3, 4, 5, 6});
  Random_SetSeed(11);
  Run("ds_list_shuffle", {Real(id)});
  const uint32_t after = Random_Next();
  Random_SetSeed(11);
  for (int i = 0; i < 2 * 8 * 6; ++i) Random_Next();
  EXPECT_EQ(Random_Next(), after);
  std::vector<double> v = Values(id);
  std::sort(v.begin(), v.end());
  EXPECT_EQ(v, (std::vector<double>{1, 2, 3, 4, 5, 6}));
}

TEST_F(DsListTest, MarkedElementsAreOwnedAndComeBackPlain) {
  const double owner = NewList();
  const double inner = NewList({1});
  const double map = Num("ds_map_create", {});
  Run("ds_list_add", {Real(owner), Real(inner), Real(map)});
  EXPECT_EQ(Num("ds_list_mark_as_list", {Real(owner), Real(0)}), inner);
  EXPECT_EQ(Num("ds_list_mark_as_map", {Real(owner), Real(1)}), map);
  EXPECT_EQ(Num("ds_list_mark_as_list", {Real(owner), Real(5)}), -1.0);
  RValue v = Call("ds_list_find_value", {Real(owner), Real(0)});
  EXPECT_EQ(v.kind, uint32_t(VALUE_NUMBER)) << "no mark reaches game code";
  RValue_Free(&v);

  Run("ds_list_destroy", {Real(owner)});
  EXPECT_FALSE(Ds_Exists(int32_t(inner), DS_TYPE_LIST));
  EXPECT_FALSE(Ds_Exists(int32_t(map), DS_TYPE_MAP));
  EXPECT_FALSE(ErrorShown());
}

TEST_F(DsListTest, DeleteAndReplaceDropTheMarkWithoutDestroying) {
  const double owner = NewList();
  const double a = NewList(), b = NewList();
  Run("ds_list_add", {Real(owner), Real(a), Real(b)});
  Run("ds_list_mark_as_list", {Real(owner), Real(0)});
  Run("ds_list_mark_as_list", {Real(owner), Real(1)});
  Run("ds_list_delete", {Real(owner), Real(0)});
  Run("ds_list_replace", {Real(owner), Real(0), Real(b)});
  Run("ds_list_clear", {Real(owner)});
  EXPECT_TRUE(Ds_Exists(int32_t(a), DS_TYPE_LIST));
  EXPECT_TRUE(Ds_Exists(int32_t(b), DS_TYPE_LIST));
}

// A copy owns copies of the nested structures: destroying either side leaves the other
// whole, and nothing is destroyed twice (a reused index stays alive).
TEST_F(DsListTest, CopyOwnsDeepCopiesOfNestedStructures) {
  const double src = NewList();
  const double inner = NewList({7, 8});
  Run("ds_list_add", {Real(src), Real(inner)});
  Run("ds_list_mark_as_list", {Real(src), Real(0)});
  const double dst = NewList({99});
  Run("ds_list_copy", {Real(dst), Real(src)});

  const double innerCopy = Num("ds_list_find_value", {Real(dst), Real(0)});
  EXPECT_NE(innerCopy, inner);
  EXPECT_EQ(Values(innerCopy), (std::vector<double>{7, 8}));

  Run("ds_list_destroy", {Real(src)});
  EXPECT_FALSE(Ds_Exists(int32_t(inner), DS_TYPE_LIST));
  EXPECT_EQ(NewList(), src);           // the freed slots are taken again,
  const double reused = NewList({1});  // the nested list's one too
  EXPECT_EQ(reused, inner);
  Run("ds_list_destroy", {Real(dst)});
  EXPECT_FALSE(Ds_Exists(int32_t(innerCopy), DS_TYPE_LIST));
  EXPECT_TRUE(Ds_Exists(int32_t(reused), DS_TYPE_LIST)) << "the copy destroyed only what it owns";
}

TEST_F(DsListTest, CyclesOfMarksAreCopiedClearedAndDestroyedSafely) {
  const double a = NewList();
  const double b = NewList();
  Run("ds_list_add", {Real(a), Real(a), Real(b)});  // a owns itself and b
  Run("ds_list_mark_as_list", {Real(a), Real(0)});
  Run("ds_list_mark_as_list", {Real(a), Real(1)});
  Run("ds_list_add", {Real(b), Real(a)});  // b owns a
  Run("ds_list_mark_as_list", {Real(b), Real(0)});

  const double c = NewList();
  Run("ds_list_copy", {Real(c), Real(a)});
  EXPECT_EQ(Num("ds_list_size", {Real(c)}), 2.0);

  Run("ds_list_clear", {Real(a)});
  EXPECT_TRUE(Ds_Exists(int32_t(a), DS_TYPE_LIST));
  EXPECT_FALSE(Ds_Exists(int32_t(b), DS_TYPE_LIST));
  Run("ds_list_destroy", {Real(c)});
  Ds_FreeAll();
  EXPECT_EQ(DsList_CountLive(), 0);
}

TEST_F(DsListTest, EngineFunctionsBuildOwnedResults) {
  const int32_t list = DsList_Create();
  const int32_t map = int32_t(DsMap_Create());
  DsList_AddInt64(list, int64_t(1) << 40);
  DsList_AddMap(list, map);
  RValue v = Call("ds_list_find_value", {Real(list), Real(0)});
  EXPECT_EQ(v.Kind(), uint32_t(VALUE_INT64));
  EXPECT_EQ(v.v64, int64_t(1) << 40);
  DsList_Clear(list);
  EXPECT_FALSE(Ds_Exists(map, DS_TYPE_MAP));
  EXPECT_EQ(DsList_Get(list)->Size(), 0);
  EXPECT_EQ(DsList_Get(77), nullptr);
  EXPECT_TRUE(ReportedMissing());
}

TEST_F(DsListTest, SizeOfBadIndexIsZeroWithTheError) {
  EXPECT_EQ(Num("ds_list_size", {Real(3)}), 0.0);
  EXPECT_TRUE(ReportedMissing());
}

}  // namespace
}  // namespace dstest
