// ds_map: key identity (hash then comparison), add/replace/set results, bucket-order
// iteration, nested ownership and the functions other subsystems post results with.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/builtin_quick.h"
#include "core/hash.h"
#include "data/compare.h"
#include "data/ds_types.h"
#include "ds_fixture.h"

namespace dstest {
namespace {

class DsMapTest : public DsTest {
protected:
  std::vector<std::string> Keys(double map) {
    std::vector<std::string> keys;
    RValue k = Call("ds_map_find_first", {Real(map)});
    while (k.Kind() != VALUE_UNDEFINED) {
      keys.push_back(RValue_ToTempString(&k));
      RValue next = Call("ds_map_find_next", {Real(map), k});
      k = next;
    }
    return keys;
  }
};

TEST_F(DsMapTest, KeyIdentityFollowsTheHashedNumberOrText) {
  const double m = Num("ds_map_create", {});
  EXPECT_EQ(Num("ds_map_add", {Real(m), Real(1), Text("real")}), 1.0);
  EXPECT_EQ(Num("ds_map_add", {Real(m), Text("1"), Text("text")}), 1.0) << "the text 1 is another key";
  EXPECT_EQ(Num("ds_map_add", {Real(m), Int32(1), Text("int")}), 0.0) << "int32 1 is the real 1";
  EXPECT_EQ(Num("ds_map_add", {Real(m), Int64(1), Text("int64")}), 0.0);
  EXPECT_EQ(Str("ds_map_find_value", {Real(m), Int32(1)}), "real");
  EXPECT_EQ(Str("ds_map_find_value", {Real(m), Text("1")}), "text");
  // Reals equal within the precision but with other bits hash apart.
  EXPECT_EQ(Num("ds_map_add", {Real(m), Real(0.1 + 0.2), Real(1)}), 1.0);
  EXPECT_EQ(Num("ds_map_add", {Real(m), Real(0.3), Real(2)}), 1.0);
  EXPECT_EQ(Num("ds_map_size", {Real(m)}), 4.0);
}

// A container index is read as an integer from whatever kind holds it, a number by
// truncation: every form of the same index names the same map and list.
TEST_F(DsMapTest, EveryFormOfAnIndexNamesTheSameContainer) {
  Num("ds_map_create", {});
  const double m = Num("ds_map_create", {});
  const double l = Num("ds_list_create", {});
  ASSERT_GE(m, 1.0);
  Run("ds_map_add", {Real(m), Real(7), Text("seven")});
  Run("ds_list_add", {Real(l), Text("first"), Text("second")});
  const RValue maps[] = {Real(m), Real(m + 0.75), Int32(int32_t(m)), Int64(int64_t(m)), Bool(true)};
  for (const RValue& index : maps) {
    SCOPED_TRACE(RValue_ToTempString(&index));
    EXPECT_EQ(Str("ds_map_find_value", {index, Real(7)}), "seven");
  }
  const RValue lists[] = {Real(l), Real(l + 0.5), Int32(int32_t(l)), Int64(int64_t(l))};
  for (const RValue& index : lists) {
    SCOPED_TRACE(RValue_ToTempString(&index));
    EXPECT_EQ(Str("ds_list_find_value", {index, Real(1.9)}), "second");
    EXPECT_EQ(Str("ds_list_find_value", {index, Real(-0.5)}), "first") << "a position truncates toward 0";
  }
  EXPECT_FALSE(ErrorShown()) << LastError();
  // Beyond the int32 range the truncated integer keeps its low 32 bits, as every integer
  // argument does.
  EXPECT_EQ(Str("ds_map_find_value", {Real(4294967296.0 + m), Real(7)}), "seven");
  EXPECT_FALSE(ErrorShown()) << LastError();
}

TEST_F(DsMapTest, AddReplaceAndSetReportWhatTheyDid) {
  const double m = Num("ds_map_create", {});
  Run("ds_map_add", {Real(m), Text("a"), Real(1)});
  EXPECT_EQ(Num("ds_map_add", {Real(m), Text("a"), Real(2)}), 0.0);
  EXPECT_EQ(Num("ds_map_find_value", {Real(m), Text("a")}), 1.0);
  EXPECT_EQ(Num("ds_map_replace", {Real(m), Text("a"), Real(3)}), 1.0);
  EXPECT_EQ(Num("ds_map_replace", {Real(m), Text("b"), Real(4)}), 0.0);
  EXPECT_EQ(Num("ds_map_find_value", {Real(m), Text("b")}), 4.0);
  EXPECT_EQ(Num("ds_map_set_post", {Real(m), Text("c"), Real(5)}), 5.0) << "a missing key gives the new value";
  EXPECT_EQ(Num("ds_map_set_post", {Real(m), Text("c"), Real(6)}), 5.0);
  EXPECT_EQ(Num("ds_map_set_pre", {Real(m), Text("c"), Real(7)}), 7.0);
  EXPECT_EQ(Num("ds_map_find_value", {Real(m), Text("c")}), 7.0);
  Run("ds_map_delete", {Real(m), Text("a")});
  EXPECT_EQ(Num("ds_map_exists", {Real(m), Text("a")}), 0.0);
  EXPECT_TRUE(IsUndefined("ds_map_find_value", {Real(m), Text("a")}));
  EXPECT_FALSE(ErrorShown());
}

TEST_F(DsMapTest, OneBucketIteratesInInsertionOrder) {
  const double m = Num("ds_map_create", {Real(1)});
  for (const char* k : {"pear", "apple", "fig", "kiwi"}) Run("ds_map_add", {Real(m), Text(k), Real(0)});
  EXPECT_EQ(Keys(m), (std::vector<std::string>{"pear", "apple", "fig", "kiwi"}));
  EXPECT_EQ(Str("ds_map_find_last", {Real(m)}), "kiwi");
  EXPECT_EQ(Str("ds_map_find_previous", {Real(m), Text("fig")}), "apple");
  EXPECT_TRUE(IsUndefined("ds_map_find_previous", {Real(m), Text("pear")}));
  EXPECT_TRUE(IsUndefined("ds_map_find_next", {Real(m), Text("kiwi")}));
  EXPECT_TRUE(IsUndefined("ds_map_find_next", {Real(m), Text("plum")}));
}

TEST_F(DsMapTest, DefaultIterationFollowsBucketsOfTheKeyHash) {
  const double m = Num("ds_map_create", {});
  std::vector<std::pair<uint32_t, std::string>> expected;
  for (int i = 0; i < 40; ++i) {
    const std::string key = "key" + std::to_string(i);
    Run("ds_map_add", {Real(m), Text(key.c_str()), Real(i)});
    expected.push_back({Crc32_CalcString(key.c_str()) & 255u, key});
  }
  std::stable_sort(expected.begin(), expected.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> keys;
  for (const auto& e : expected) keys.push_back(e.second);
  EXPECT_EQ(Keys(m), keys);
}

// A text's hash is kept with its string record after the first lookup: the kept hash must
// be the text's own, for the record that was hashed, for other records of the same text,
// and for a text cut short by a NUL (hashed up to it, as always).
TEST_F(DsMapTest, AKeptTextHashIsTheTextsCrc) {
  RValue shared;
  RValue_MakeString(&shared, "enemy_42");
  for (int round = 0; round < 2; ++round) EXPECT_EQ(DsMap_HashKey(&shared), Crc32_CalcString("enemy_42")) << round;
  CDS_Map small(4), large(1024);
  RValue v;
  RValue_MakeReal(&v, 7);
  ASSERT_TRUE(small.Add(&shared, &v));
  ASSERT_TRUE(large.Add(&shared, &v));
  RValue other;
  RValue_MakeString(&other, "enemy_42");
  ASSERT_NE(other.str, shared.str);
  ASSERT_NE(small.Find(&other), nullptr);
  ASSERT_NE(large.Find(&other), nullptr);
  EXPECT_EQ(large.Find(&shared)->value.real, 7.0);
  RValue cut;
  RValue_SetOwnedText(&cut, String_Alloc(6), 5);
  std::memcpy(cut.str->text, "ab\0cd", 6);
  EXPECT_EQ(DsMap_HashKey(&cut), Crc32_CalcString("ab"));
  EXPECT_EQ(DsMap_HashKey(&cut), Crc32_CalcString("ab"));
  for (RValue* r : {&shared, &other, &cut}) RValue_Free(r);
}

// Number and reference keys hash as the CRC-32 of their 8 bytes, whatever way it is
// computed: bucket order depends on it.
TEST_F(DsMapTest, NumberKeysHashAsTheCrcOfTheirBytes) {
  const uint64_t collider = 0xbff000005b358fd3ull;
  double weird;
  std::memcpy(&weird, &collider, sizeof weird);
  std::vector<double> keys = {0.0, -0.0, 1.0, 2.5, -7.0, 1e300, 123456789.125, weird, 5e-324, 1023.5, 1023.0,
                              1024.0, -1.0, std::nan(""), 1.0 / 0.0};
  for (int n = 0; n < 1100; ++n) keys.push_back(n);  // the small whole numbers of array-like maps
  for (double d : keys) {
    RValue k;
    RValue_MakeReal(&k, d);
    EXPECT_EQ(DsMap_HashKey(&k), Crc32_Calc(&d, 8)) << d;
  }
  RValue i;
  RValue_MakeInt32(&i, 5);
  const double five = 5.0;
  EXPECT_EQ(DsMap_HashKey(&i), Crc32_Calc(&five, 8));
}

TEST_F(DsMapTest, CreateWithoutAUsableCountUsesTheDefault) {
  for (double n : {0.0, -5.0}) {
    const double m = Num("ds_map_create", {Real(n)});
    EXPECT_EQ(DsMap_Get(int32_t(m))->BucketCount(), CDS_Map::kDefaultBuckets);
    Run("ds_map_add", {Real(m), Text("k"), Real(1)});
    EXPECT_EQ(Num("ds_map_find_value", {Real(m), Text("k")}), 1.0);
  }
  // A count that is no power of two only leaves buckets unused.
  const double odd = Num("ds_map_create", {Real(3)});
  for (int i = 0; i < 20; ++i) Run("ds_map_add", {Real(odd), Real(i), Real(i * 2)});
  for (int i = 0; i < 20; ++i) EXPECT_EQ(Num("ds_map_find_value", {Real(odd), Real(i)}), i * 2);
}

TEST_F(DsMapTest, DeleteRemovesOnlyTheGivenKeyOfABucket) {
  const double m = Num("ds_map_create", {Real(1)});
  for (int i = 0; i < 5; ++i) Run("ds_map_add", {Real(m), Real(i), Real(i)});
  Run("ds_map_delete", {Real(m), Real(2)});
  Run("ds_map_delete", {Real(m), Real(0)});
  Run("ds_map_delete", {Real(m), Real(4)});
  EXPECT_EQ(Keys(m), (std::vector<std::string>{"1", "3"}));
}

// Past eight entries a bucket, lookups go through an index of full hashes: the same keys
// must be found, in the same order, through adds, deletes and keys sharing a hash.
TEST_F(DsMapTest, LongChainsFindTheSameKeys) {
  const double m = Num("ds_map_create", {Real(2)});
  for (int i = 0; i < 100; ++i) Run("ds_map_add", {Real(m), Real(i), Real(i * 3)});
  // A real whose 8 bytes have the CRC of 1.0's: a different key with the same hash.
  const uint64_t bits = 0xbff000005b358fd3ull;
  double collider;
  std::memcpy(&collider, &bits, sizeof collider);
  ASSERT_EQ(Crc32_Calc(&collider, 8), [] { const double one = 1.0; return Crc32_Calc(&one, 8); }());
  Run("ds_map_add", {Real(m), Real(collider), Text("collider")});
  Run("ds_map_add", {Real(m), Undefined(), Text("undefined")});
  EXPECT_EQ(Num("ds_map_size", {Real(m)}), 102.0);
  for (int i = 0; i < 100; i += 2) Run("ds_map_delete", {Real(m), Real(i)});
  for (int i = 0; i < 100; ++i) {
    if (i % 2) {
      EXPECT_EQ(Num("ds_map_find_value", {Real(m), Real(i)}), i * 3.0) << i;
    } else {
      EXPECT_EQ(Num("ds_map_exists", {Real(m), Real(i)}), 0.0) << i;
    }
  }
  EXPECT_EQ(Str("ds_map_find_value", {Real(m), Real(collider)}), "collider");
  Run("ds_map_delete", {Real(m), Real(1)});
  EXPECT_EQ(Str("ds_map_find_value", {Real(m), Real(collider)}), "collider");
  EXPECT_EQ(Num("ds_map_add", {Real(m), Real(1), Real(1)}), 1.0);
  Run("ds_map_delete", {Real(m), Real(collider)});
  EXPECT_EQ(Num("ds_map_find_value", {Real(m), Real(1)}), 1.0);
  EXPECT_EQ(Str("ds_map_find_value", {Real(m), Undefined()}), "undefined");
  Run("ds_map_delete", {Real(m), Undefined()});
  EXPECT_EQ(Num("ds_map_set_post", {Real(m), Real(7), Real(-1)}), 21.0);
  EXPECT_EQ(Num("ds_map_add", {Real(m), Real(4), Real(4)}), 1.0);
  EXPECT_EQ(Num("ds_map_find_value", {Real(m), Real(4)}), 4.0);
  // Iteration still walks the two buckets in insertion order.
  const double plain = Num("ds_map_create", {Real(2)});
  RValue k = Call("ds_map_find_first", {Real(m)});
  for (int n = 0; n < 60 && k.Kind() != VALUE_UNDEFINED; ++n) {
    Run("ds_map_add", {Real(plain), k, Real(n)});
    k = Call("ds_map_find_next", {Real(m), k});
  }
  EXPECT_EQ(Num("ds_map_size", {Real(plain)}), Num("ds_map_size", {Real(m)}));
  EXPECT_EQ(Num("ds_map_size", {Real(m)}), 51.0);
}

// A large map (indexed) through many deletes and re-adds: every key still found or gone
// as it should be, the size right.
TEST_F(DsMapTest, ManyKeysSurviveDeletesAndReAdds) {
  const double m = Num("ds_map_create", {});
  constexpr int kKeys = 3000;
  for (int i = 0; i < kKeys; ++i) Run("ds_map_add", {Real(m), Real(i), Real(i)});
  for (int i = 0; i < kKeys; i += 3) Run("ds_map_delete", {Real(m), Real(i)});
  for (int i = 0; i < kKeys; i += 6) Run("ds_map_add", {Real(m), Real(i), Real(-i)});
  int present = 0;
  for (int i = 0; i < kKeys; ++i) {
    const bool deleted = i % 3 == 0, readded = i % 6 == 0;
    if (deleted && !readded) {
      EXPECT_EQ(Num("ds_map_exists", {Real(m), Real(i)}), 0.0) << i;
    } else {
      ++present;
      EXPECT_EQ(Num("ds_map_find_value", {Real(m), Real(i)}), readded ? -i : i) << i;
    }
  }
  EXPECT_EQ(Num("ds_map_size", {Real(m)}), present);
}

TEST_F(DsMapTest, NestedListAndMapValuesAreCheckedAndOwned) {
  const double m = Num("ds_map_create", {});
  const double list = Num("ds_list_create", {});
  EXPECT_EQ(Num("ds_map_add_list", {Real(m), Text("l"), Int32(int32_t(list))}), 0.0);
  EXPECT_NE(LastError().find("Invalid list index for value"), std::string::npos);
  Error_ResetState();
  EXPECT_EQ(Num("ds_map_replace_list", {Real(m), Text("l"), Int32(int32_t(list))}), 0.0) << "added, not replaced";
  EXPECT_FALSE(ErrorShown());
  EXPECT_EQ(Num("ds_map_add_map", {Real(m), Text("x"), Real(42)}), 0.0);
  EXPECT_NE(LastError().find("Invalid map index for value"), std::string::npos);
  Error_ResetState();
  EXPECT_EQ(Num("ds_map_replace_map", {Real(m), Text("x"), Real(m)}), 0.0);
  EXPECT_NE(LastError().find("Unable to use same map for replace"), std::string::npos);
  Error_ResetState();

  const double inner = Num("ds_map_create", {});
  EXPECT_EQ(Num("ds_map_add_map", {Real(m), Text("m"), Real(inner)}), 1.0);
  RValue v = Call("ds_map_find_value", {Real(m), Text("m")});
  EXPECT_EQ(v.kind, uint32_t(VALUE_NUMBER));
  EXPECT_EQ(v.real, inner);

  const double kept = Num("ds_list_create", {});
  Run("ds_map_add_list", {Real(m), Text("kept"), Real(kept)});
  Run("ds_map_delete", {Real(m), Text("kept")});
  Run("ds_map_destroy", {Real(m)});
  EXPECT_FALSE(Ds_Exists(int32_t(list), DS_TYPE_LIST));
  EXPECT_FALSE(Ds_Exists(int32_t(inner), DS_TYPE_MAP));
  EXPECT_TRUE(Ds_Exists(int32_t(kept), DS_TYPE_LIST)) << "a deleted key no longer owns its list";
}

TEST_F(DsMapTest, CopyIsDeepAndIgnoresItself) {
  const double src = Num("ds_map_create", {});
  const double inner = Num("ds_list_create", {});
  Run("ds_list_add", {Real(inner), Real(5)});
  Run("ds_map_add_list", {Real(src), Text("l"), Real(inner)});
  Run("ds_map_add", {Real(src), Text("n"), Real(1)});
  const double dst = Num("ds_map_create", {});
  Run("ds_map_add", {Real(dst), Text("old"), Real(1)});
  Run("ds_map_copy", {Real(dst), Real(src)});
  Run("ds_map_copy", {Real(dst), Real(dst)});
  EXPECT_EQ(Num("ds_map_size", {Real(dst)}), 2.0);
  const double copied = Num("ds_map_find_value", {Real(dst), Text("l")});
  EXPECT_NE(copied, inner);
  EXPECT_EQ(Num("ds_list_find_value", {Real(copied), Real(0)}), 5.0);
  Run("ds_map_destroy", {Real(src)});
  EXPECT_TRUE(Ds_Exists(int32_t(copied), DS_TYPE_LIST));
}

TEST_F(DsMapTest, EngineFunctionsPostResults) {
  const int32_t m = DsMap_CreateWithEntries(3, "id", 7.0, static_cast<const char*>(nullptr), "url", 0.0,
                                            "http://x", "id", 9.0, static_cast<const char*>(nullptr));
  EXPECT_EQ(Num("ds_map_size", {Real(m)}), 2.0) << "a repeated key is skipped";
  EXPECT_EQ(Num("ds_map_find_value", {Real(m), Text("id")}), 7.0);
  EXPECT_EQ(Str("ds_map_find_value", {Real(m), Text("url")}), "http://x");

  DsMap_AddReal(m, "r", 1.5);
  DsMap_AddInt(m, "i", 3);
  DsMap_AddInt64(m, "big", int64_t(1) << 40);
  DsMap_AddString(m, "s", "text");
  DsMap_AddReal(m, "r", 9.0);  // existing key stays
  const int32_t list = DsList_Create();
  DsMap_AddList(m, "list", list);
  EXPECT_EQ(Num("ds_map_find_value", {Real(m), Text("r")}), 1.5);
  EXPECT_EQ(Num("ds_map_find_value", {Real(m), Text("i")}), 3.0);
  EXPECT_EQ(Str("ds_map_find_value", {Real(m), Text("s")}), "text");
  EXPECT_TRUE(DsMap_InsertReal(m, "ins", 2.0));
  EXPECT_FALSE(DsMap_InsertString(m, "ins", "again"));
  EXPECT_FALSE(DsMap_TryAddReal(m, nullptr, 1.0));
  EXPECT_FALSE(DsMap_TryAddReal(-1, "k", 1.0));
  EXPECT_FALSE(DsMap_TryAddReal(m + 50, "k", 1.0));
  EXPECT_TRUE(DsMap_TryAddReal(m, "ins", 1.0));
  EXPECT_FALSE(ErrorShown());

  DsMap_Clear(m);
  EXPECT_FALSE(Ds_Exists(list, DS_TYPE_LIST));
  DsMap_Destroy(m);
  EXPECT_FALSE(Ds_Exists(m, DS_TYPE_MAP));
  DsMap_AddReal(m, "k", 1.0);
  EXPECT_TRUE(ReportedMissing());
}

// Every key of a map made of the whole numbers 0 .. 1023 hashes apart from the others (what
// lets a lookup of one of them skip the hash and the chain).
TEST_F(DsMapTest, SmallWholeNumberKeysHashApart) {
  std::vector<uint32_t> hashes;
  for (int k = 0; k < 1024; ++k) {
    const RValue key = Real(k);
    hashes.push_back(DsMap_HashKey(&key));
  }
  std::sort(hashes.begin(), hashes.end());
  EXPECT_EQ(std::adjacent_find(hashes.begin(), hashes.end()), hashes.end());
}

// A map whose keys are all small whole numbers answers from its index of them; one with
// any other key (here a text) answers the hashed way. The two must agree on every lookup
// and keep one iteration order (buckets of the key hash, each in insertion order), through
// deletes, re-adds, keys of other kinds that equal a small one, and a write and read back.
TEST_F(DsMapTest, SmallWholeNumberKeysAnswerAsTheHashedWay) {
  const double indexed = Num("ds_map_create", {});
  const double hashed = Num("ds_map_create", {});
  Run("ds_map_add", {Real(hashed), Text("other"), Real(-1)});
  // The expected order: (bucket, add sequence) of each present key.
  std::vector<std::pair<double, int>> present;
  int sequence = 0;
  auto add = [&](double key) {
    for (double m : {indexed, hashed}) EXPECT_EQ(Num("ds_map_add", {Real(m), Real(key), Real(key * 10)}), 1.0) << key;
    present.push_back({key, sequence++});
  };
  auto remove = [&](double key) {
    for (double m : {indexed, hashed}) Run("ds_map_delete", {Real(m), Real(key)});
    std::erase_if(present, [&](const auto& p) { return p.first == key; });
  };
  auto sameAnswers = [&] {
    RValue probes[] = {Real(0),        Real(-0.0),        Real(std::nan("")),  Real(9007199254740992.0),
                             Real(-1),       Real(0.5),         Real(1 - 1e-12),     Real(1023),
                             Real(1024),     Real(7),           Real(700),           Int32(7),
                             Int64(7),       Bool(true),        Text("7"),           Undefined()};
    // Call releases its arguments, so each call takes its own copy of the probe.
    auto copy = [](const RValue& v) {
      RValue c = Undefined();
      RValue_Copy(&c, &v);
      return c;
    };
    for (const RValue& probe : probes) {
      SCOPED_TRACE(RValue_ToTempString(&probe));
      RValue a = Call("ds_map_find_value", {Real(indexed), copy(probe)});
      RValue b = Call("ds_map_find_value", {Real(hashed), copy(probe)});
      EXPECT_EQ(a.Kind(), b.Kind());
      if (a.Kind() == VALUE_NUMBER && b.Kind() == VALUE_NUMBER) {
        EXPECT_EQ(a.real, b.real);
      }
      RValue_Free(&a);
      RValue_Free(&b);
      EXPECT_EQ(Num("ds_map_exists", {Real(indexed), copy(probe)}), Num("ds_map_exists", {Real(hashed), copy(probe)}));
    }
    for (RValue& probe : probes) RValue_Free(&probe);
  };
  auto check = [&](const char* stage) {
    SCOPED_TRACE(stage);
    sameAnswers();
    for (const auto& p : present) EXPECT_EQ(Num("ds_map_find_value", {Real(indexed), Real(p.first)}), p.first * 10);
    auto order = present;
    std::stable_sort(order.begin(), order.end(), [](const auto& x, const auto& y) {
      const RValue kx = Real(x.first), ky = Real(y.first);
      return (DsMap_HashKey(&kx) & 255u) < (DsMap_HashKey(&ky) & 255u);
    });
    std::vector<std::string> expected;
    for (const auto& p : order) {
      const RValue k = Real(p.first);
      expected.push_back(RValue_ToTempString(&k));
    }
    EXPECT_EQ(Keys(indexed), expected);
    std::vector<std::string> others = Keys(hashed);
    std::erase(others, "other");
    EXPECT_EQ(others, expected);
  };
  for (double k : {5.0, 0.0, 1023.0, 300.0, 1.0, 2.0, 7.0, 64.0, 65.0, 999.0}) add(k);
  check("added");
  // A wider precision, and a negative one (which ds_set_precision never stores; under it
  // no key equals even itself).
  const double saved = DsPrecision;
  for (double precision : {2.0, -1.0}) {
    SCOPED_TRACE(precision);
    DsSetPrecisionAsGiven(precision);
    sameAnswers();
  }
  DsSetPrecisionAsGiven(saved);
  remove(7);
  remove(0);
  remove(7);  // gone already
  check("deleted");
  add(0);
  add(7);
  check("re-added");
  // An int32 7 set over the real 7 keeps the entry and takes the key's form.
  for (double m : {indexed, hashed}) Run("ds_map_set", {Real(m), Int32(7), Real(70)});
  check("set through an int32");
  for (double m : {indexed, hashed}) Run("ds_map_delete", {Real(m), Int32(7)});
  std::erase_if(present, [](const auto& p) { return p.first == 7; });
  check("int32 deleted");
  // Keys that are not small whole numbers, added then deleted again.
  const RValue odd[] = {Real(-0.0), Real(2.5), Real(-3), Real(1024), Real(9007199254740992.0), Int32(40)};
  for (const RValue& k : odd) Run("ds_map_add", {Real(indexed), k, Text("odd")});
  EXPECT_EQ(Str("ds_map_find_value", {Real(indexed), Real(-0.0)}), "odd");
  EXPECT_EQ(Str("ds_map_find_value", {Real(indexed), Real(40)}), "odd") << "int32 40 is the real 40";
  EXPECT_EQ(Num("ds_map_find_value", {Real(indexed), Real(0)}), 0.0) << "-0 is a key of its own";
  for (const RValue& k : odd) Run("ds_map_delete", {Real(indexed), k});
  check("odd keys gone");

  // Written and read back: the same entries in the same order.
  const std::string written = Str("ds_map_write", {Real(indexed)});
  const double copy = Num("ds_map_create", {});
  Run("ds_map_read", {Real(copy), Text(written.c_str())});
  EXPECT_EQ(Keys(copy), Keys(indexed));
  for (const auto& p : present) EXPECT_EQ(Num("ds_map_find_value", {Real(copy), Real(p.first)}), p.first * 10);
  Run("ds_map_delete", {Real(hashed), Text("other")});
  EXPECT_EQ(Str("ds_map_write", {Real(hashed)}), written);
  EXPECT_FALSE(ErrorShown()) << LastError();
}

// Destroying a map releases each text its live entries hold once (a deleted entry's none
// again), destroys the structures it owns, and leaves its storage with every bucket empty
// for the next map of its bucket count: many entries for the buckets and few, numbers and
// texts, deleted entries among them.
TEST_F(DsMapTest, DestroyingReleasesWhatTheEntriesHoldAndTheNextMapFindsNothing) {
  enum Held { kNumbers, kTextValues, kTextKeys, kOwnedLists };
  struct Case {
    const char* what;
    int buckets;
    int entries;
    Held held;
    int deleteEvery;  // every n-th key deleted before the map goes (0: none)
  };
  const Case cases[] = {  // deleteEvery never deletes key 1
      {"numbers, many for the buckets", 256, 500, kNumbers, 0},
      {"numbers, few for the buckets", 256, 5, kNumbers, 0},
      {"numbers, one bucket", 1, 40, kNumbers, 0},
      {"numbers, some deleted", 64, 300, kNumbers, 3},
      {"text values, many", 256, 500, kTextValues, 0},
      {"text values, few, some deleted", 1024, 9, kTextValues, 2},
      {"text values, many, some deleted", 16, 200, kTextValues, 5},
      {"text keys", 256, 120, kTextKeys, 4},
      {"owned lists", 256, 5, kOwnedLists, 3},  // five: the list table keeps its length for later tests
  };
  RValue shared;
  RValue_MakeString(&shared, "held");
  auto sharedCopy = [&] {
    RValue c;
    RValue_Copy(&c, &shared);
    return c;
  };
  // Text keys: key 1 is the shared text (never deleted below), the others texts of their own.
  auto keyOf = [&](int k, Held held) {
    if (held != kTextKeys) return Real(k);
    return k == 1 ? sharedCopy() : Text(("key" + std::to_string(k)).c_str());
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const double m = Num("ds_map_create", {Real(c.buckets)});
    std::vector<double> owned;
    for (int k = 0; k < c.entries; ++k) {
      if (c.held == kOwnedLists) {
        owned.push_back(Num("ds_list_create", {}));
        Run("ds_map_add_list", {Real(m), keyOf(k, c.held), Real(owned.back())});
      } else {
        Run("ds_map_add", {Real(m), keyOf(k, c.held), c.held == kTextValues ? sharedCopy() : Real(k * 2)});
      }
    }
    int kept = c.entries;
    for (int k = 0; c.deleteEvery > 0 && k < c.entries; k += c.deleteEvery, --kept)
      Run("ds_map_delete", {Real(m), keyOf(k, c.held)});
    ASSERT_EQ(Num("ds_map_size", {Real(m)}), kept);
    ASSERT_EQ(shared.str->refCount, 1 + (c.held == kTextValues ? kept : c.held == kTextKeys ? 1 : 0));
    Run("ds_map_destroy", {Real(m)});
    EXPECT_EQ(shared.str->refCount, 1);
    for (size_t i = 0; i < owned.size(); ++i) {
      // A list whose key was deleted is no longer owned.
      const bool deleted = c.deleteEvery > 0 && i % static_cast<size_t>(c.deleteEvery) == 0;
      EXPECT_EQ(Ds_Exists(int32_t(owned[i]), DS_TYPE_LIST), deleted) << i;
    }
    const double next = Num("ds_map_create", {Real(c.buckets)});
    EXPECT_EQ(Num("ds_map_size", {Real(next)}), 0.0);
    EXPECT_TRUE(IsUndefined("ds_map_find_first", {Real(next)}));
    for (int k = 0; k < c.entries; ++k) EXPECT_TRUE(IsUndefined("ds_map_find_value", {Real(next), keyOf(k, c.held)})) << k;
    Run("ds_map_add", {Real(next), Real(1), Real(2)});
    Run("ds_map_add", {Real(next), Text("one"), Real(3)});
    std::vector<std::string> keys = Keys(next);
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"1", "one"}));
    Run("ds_map_destroy", {Real(next)});
    EXPECT_FALSE(ErrorShown()) << LastError();
  }
  RValue_Free(&shared);
}

// Destroying a map of numbers with one entry whose key or value holds a text, or whose value
// owns a map, finds that one wherever it stands among the map's entries: every place of maps
// of one to seven entries in one bucket (the buckets emptied at once), and with an entry
// that held a text deleted before it.
TEST_F(DsMapTest, DestroyingFindsALoneHolderAtEveryPlace) {
  enum Held { kTextValue, kTextKey, kOwnedMap };
  RValue shared;
  RValue_MakeString(&shared, "held");
  auto sharedCopy = [&] {
    RValue c;
    RValue_Copy(&c, &shared);
    return c;
  };
  for (const Held held : {kTextValue, kTextKey, kOwnedMap}) {
    for (const bool deletedFirst : {false, true}) {
      for (int n = 1; n <= 7; ++n) {
        for (int at = 0; at < n; ++at) {
          SCOPED_TRACE("kind " + std::to_string(held) + (deletedFirst ? ", a text deleted first" : "") + ", at " +
                       std::to_string(at) + " of " + std::to_string(n));
          const double m = Num("ds_map_create", {Real(1)});
          if (deletedFirst) {
            Run("ds_map_add", {Real(m), Text("gone"), Text("gone too")});
            Run("ds_map_delete", {Real(m), Text("gone")});
          }
          double owned = -1;
          for (int k = 0; k < n; ++k) {
            if (k != at) {
              Run("ds_map_add", {Real(m), Real(k), Real(k * 2)});
            } else if (held == kTextValue) {
              Run("ds_map_add", {Real(m), Real(k), sharedCopy()});
            } else if (held == kTextKey) {
              Run("ds_map_add", {Real(m), sharedCopy(), Real(k * 2)});
            } else {
              owned = Num("ds_map_create", {});
              Run("ds_map_add_map", {Real(m), Real(k), Real(owned)});
            }
          }
          ASSERT_EQ(Num("ds_map_size", {Real(m)}), n);
          ASSERT_EQ(shared.str->refCount, held == kOwnedMap ? 1 : 2);
          Run("ds_map_destroy", {Real(m)});
          EXPECT_EQ(shared.str->refCount, 1);
          if (held == kOwnedMap) EXPECT_FALSE(Ds_Exists(int32_t(owned), DS_TYPE_MAP));
          EXPECT_FALSE(ErrorShown()) << LastError();
        }
      }
    }
  }
  RValue_Free(&shared);
}

// A new map may take the storage a destroyed one left: it starts empty all the same.
TEST_F(DsMapTest, ANewMapAfterADestroyedOneIsEmpty) {
  const double first = Num("ds_map_create", {});
  for (int k = 0; k < 300; ++k) Run("ds_map_add", {Real(first), Real(k), Text("old")});
  Run("ds_map_add", {Real(first), Text("name"), Text("old")});
  Run("ds_map_destroy", {Real(first)});
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const double m = Num("ds_map_create", {});
    EXPECT_EQ(Num("ds_map_size", {Real(m)}), 0.0);
    EXPECT_TRUE(IsUndefined("ds_map_find_first", {Real(m)}));
    EXPECT_TRUE(IsUndefined("ds_map_find_value", {Real(m), Real(5)}));
    EXPECT_TRUE(IsUndefined("ds_map_find_value", {Real(m), Text("name")}));
    for (int k = 0; k < 40; k += 4) EXPECT_EQ(Num("ds_map_add", {Real(m), Real(k), Real(k)}), 1.0) << k;
    EXPECT_EQ(Num("ds_map_find_value", {Real(m), Real(8)}), 8.0);
    EXPECT_TRUE(IsUndefined("ds_map_find_value", {Real(m), Real(9)}));
    EXPECT_EQ(Keys(m).size(), 10u);
    Run("ds_map_destroy", {Real(m)});
  }
}

// The quick forms the interpreter runs in place of ds_map_add and ds_map_find_value (when
// they take the call; for a call of plain numbers their forms for numbers first) answer
// as the builtins do: a map filled and read through them and one
// through the builtins alone agree on every answer, the size and the iteration order. Small
// whole-number keys with plain values take their short way; texts, fractions, keys past the
// index, a map of one bucket (whose chains grow long) and a value that is text do not.
// Each of the ways the quick forms hold the maps: none (the interpreter's thread alone),
// the lock's quick hold (a worker admitted), and under a negative precision, where the
// small-key short way never answers (no key equals even itself).
TEST_F(DsMapTest, QuickFormsAnswerAsTheBuiltins) {
  auto quickOf = [](const char* name) {
    int32_t id = -1;
    EXPECT_TRUE(Function_Find(name, &id)) << name;
    const int32_t place = Function_QuickFormPlace(Function_Row(id)->function);
    EXPECT_GT(place, 0) << name;
    return place > 0 ? g_BuiltinQuickRows[place].quick : nullptr;
  };
  const BuiltinQuickForm add = quickOf("ds_map_add"), find = quickOf("ds_map_find_value");
  ASSERT_TRUE(add && find);
  auto rowOf = [](const char* name) -> const BuiltinQuickRow& {
    int32_t id = -1;
    EXPECT_TRUE(Function_Find(name, &id)) << name;
    return g_BuiltinQuickRows[Function_QuickFormPlace(Function_Row(id)->function)];
  };
  const BuiltinNumbersForm findNumbers = rowOf("ds_map_find_value").numbers;
  const BuiltinNumbers3Form addNumbers = rowOf("ds_map_add").numbers3;
  ASSERT_TRUE(findNumbers && addNumbers);
  int taken = 0;
  // The quick form's answer when it takes the call, else the builtin's.
  auto viaQuick = [&](BuiltinQuickForm form, const char* name, std::vector<RValue> args) {
    RValue r = Undefined();
    if (form(&r, static_cast<int>(args.size()), args.data())) {
      ++taken;
      for (RValue& a : args) RValue_Free(&a);
      return r;
    }
    return Call(name, std::move(args));
  };
  // The forms for numbers first when every argument is a plain number, as the interpreter
  // asks them.
  int takenByNumbers = 0;
  auto allNumbers = [](const std::vector<RValue>& args) {
    for (const RValue& a : args)
      if (a.kind != VALUE_NUMBER) return false;
    return true;
  };
  auto viaNumbers = [&](std::vector<RValue> args) {
    RValue r = Undefined();
    if (allNumbers(args) && findNumbers(&r, args[0].real, args[1].real)) {
      ++takenByNumbers;
      return r;
    }
    return viaQuick(find, "ds_map_find_value", std::move(args));
  };
  auto viaNumbers3 = [&](std::vector<RValue> args) {
    RValue r = Undefined();
    if (allNumbers(args) && addNumbers(&r, args[0].real, args[1].real, args[2].real)) {
      ++takenByNumbers;
      return r;
    }
    return viaQuick(add, "ds_map_add", std::move(args));
  };
  auto same = [](const RValue& a, const RValue& b) {
    if (a.Kind() != b.Kind()) return false;
    if (a.Kind() == VALUE_STRING) return std::strcmp(RValue_GetCString(&a), RValue_GetCString(&b)) == 0;
    return a.Kind() == VALUE_UNDEFINED || a.real == b.real;
  };
  struct Step {
    double key;
    const char* text;  // a text key (or value, below) in place of the number
    const char* value;
  };
  const std::vector<Step> steps = {
      {3, nullptr, nullptr}, {1, nullptr, nullptr}, {3, nullptr, nullptr}, {0, nullptr, nullptr},
      {1023, nullptr, nullptr}, {2, nullptr, "two"}, {700, nullptr, nullptr}, {1024, nullptr, nullptr},
      {2.5, nullptr, nullptr}, {5, nullptr, nullptr}, {0, "k", nullptr}, {6, nullptr, nullptr}};
  enum Hold { kAlone, kWorkerAdmitted, kNegativePrecision };
  for (const Hold hold : {kAlone, kWorkerAdmitted, kNegativePrecision})
  for (const double buckets : {0.0, 1.0}) {
    SCOPED_TRACE(testing::Message() << "hold " << hold << ", buckets " << buckets);
    if (hold == kWorkerAdmitted) DsMutex_AdmitWorker();
    const double savedPrecision = DsPrecision;
    if (hold == kNegativePrecision) DsSetPrecisionAsGiven(-1.0);
    const double quick = Num("ds_map_create", buckets > 0 ? std::vector<RValue>{Real(buckets)} : std::vector<RValue>{});
    const double plain = Num("ds_map_create", buckets > 0 ? std::vector<RValue>{Real(buckets)} : std::vector<RValue>{});
    taken = 0;
    takenByNumbers = 0;
    std::vector<RValue> probes;
    for (const Step& s : steps) {
      RValue key = s.text ? Text(s.text) : Real(s.key);
      auto value = [&] { return s.value ? Text(s.value) : Real(s.key * 10); };
      auto keyCopy = [&] {
        RValue c = Undefined();
        RValue_Copy(&c, &key);
        return c;
      };
      SCOPED_TRACE(RValue_ToTempString(&key));
      RValue a = viaNumbers3({Real(quick), keyCopy(), value()});
      RValue b = Call("ds_map_add", {Real(plain), keyCopy(), value()});
      EXPECT_TRUE(same(a, b));
      RValue_Free(&a);
      RValue_Free(&b);
      probes.push_back(keyCopy());
      probes.push_back(Real(s.key + 100));  // a key that is not there
      for (const RValue& probe : probes) {
        RValue pa = Undefined(), pb = Undefined();
        RValue_Copy(&pa, &probe);
        RValue_Copy(&pb, &probe);
        RValue fa = viaNumbers({Real(quick), pa});
        RValue fb = Call("ds_map_find_value", {Real(plain), pb});
        EXPECT_TRUE(same(fa, fb)) << RValue_ToTempString(&probe);
        RValue_Free(&fa);
        RValue_Free(&fb);
      }
      EXPECT_EQ(Num("ds_map_size", {Real(quick)}), Num("ds_map_size", {Real(plain)}));
      EXPECT_EQ(Keys(quick), Keys(plain));
      RValue_Free(&key);
    }
    for (RValue& p : probes) RValue_Free(&p);
    if (hold == kWorkerAdmitted) DsMutex_DismissWorker();
    if (hold == kNegativePrecision) {
      DsSetPrecisionAsGiven(savedPrecision);
      EXPECT_EQ(takenByNumbers, 0) << "the small-key short way answered under a negative precision";
      continue;
    }
    EXPECT_GT(taken, 30) << "the quick forms took the common calls";
    EXPECT_GT(takenByNumbers, 30) << "the forms for numbers took the small keys' adds and finds";
  }
}

// A map whose hash index was built keeps it after deletes bring the count down again: small
// keys added then through the quick form and the form for three numbers (which decline, the
// index being there) are found by the index's way once a text key sends finds there.
TEST_F(DsMapTest, AQuickAddAfterTheHashIndexIsBuiltLeavesTheIndexWhole) {
  int32_t id = -1;
  ASSERT_TRUE(Function_Find("ds_map_add", &id));
  const int32_t place = Function_QuickFormPlace(Function_Row(id)->function);
  ASSERT_GT(place, 0);
  const BuiltinQuickForm add = g_BuiltinQuickRows[place].quick;
  // One bucket: the index is built past four entries.
  const double m = Num("ds_map_create", {Real(1)});
  for (int k = 0; k < 6; ++k) Run("ds_map_add", {Real(m), Real(k), Real(k * 10)});
  for (int k = 1; k < 6; ++k) Run("ds_map_delete", {Real(m), Real(k)});
  std::vector<RValue> args = {Real(m), Real(7), Real(70)};
  RValue r = Undefined();
  if (!add(&r, 3, args.data())) Run("ds_map_add", {Real(m), Real(7), Real(70)});
  RValue_Free(&r);
  // The form for three numbers the same way.
  if (!g_BuiltinQuickRows[place].numbers3(&r, m, 8, 80)) Run("ds_map_add", {Real(m), Real(8), Real(80)});
  Run("ds_map_add", {Real(m), Text("t"), Real(1)});
  EXPECT_EQ(Num("ds_map_find_value", {Real(m), Real(7)}), 70.0);
  EXPECT_EQ(Num("ds_map_find_value", {Real(m), Real(8)}), 80.0);
  EXPECT_EQ(Num("ds_map_find_value", {Real(m), Real(0)}), 0.0);
  EXPECT_EQ(Num("ds_map_size", {Real(m)}), 4.0);
  EXPECT_EQ(Keys(m), (std::vector<std::string>{"0", "7", "8", "t"}));
}

}  // namespace
}  // namespace dstest
