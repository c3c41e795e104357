// Secure map files and buffers: what they hold, that they come back whole on the computer
// that wrote them, and that another computer's or damaged data gives -1.
#include <gtest/gtest.h>

#include <string>

#include "data/ds.h"
#include "data/ds_types.h"
#include "file_builtins_fixture.h"
#include "files/buffer.h"
#include "files/buffer_table.h"
#include "files/digest.h"
#include "files/secure_map.h"
#include "support/test_support.h"

namespace filestest {
namespace {

std::string Text(int32_t map, const char* key) {
  DsMutexLock ds;
  CDS_Map* m = DsMap_Get(map);
  if (!m) return "<no map>";
  RValue k;
  RValue_MakeString(&k, key);
  CDS_MapEntry* e = m->Find(&k);
  RValue_Free(&k);
  return e ? RValue_ToTempString(&e->value) : "<none>";
}

class SecureMap : public FileBuiltins {
protected:
  void SetUp() override {
    FileBuiltins::SetUp();
    SecureMap_RegisterBuiltins();
    map = int32_t(DsMap_Create());
    DsMap_AddString(map, "name", "glimmer");
    DsMap_AddReal(map, "level", 7);
  }
  void TearDown() override {
    DsMap_Destroy(map);
    FileBuiltins::TearDown();
  }
  std::string SaveFile(const char* name) { return testsupport::ReadFile(save + "/" + name); }
  double Load(const char* name) {
    Val n(name);
    return Num("ds_map_secure_load", {&n});
  }
  int32_t map = -1;
};

TEST(SecureMapHeader, IsEightyHexCharactersBoundToTheMachineAndHidingIt) {
  const std::string a = SecureMap_HeaderFor("0123456789abcdef"), b = SecureMap_HeaderFor("fedcba9876543210");
  EXPECT_EQ(a.size(), 80u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(a, SecureMap_HeaderFor("0123456789abcdef"));
  EXPECT_NE(a, b);
  EXPECT_EQ(a.find("0123456789abcdef"), std::string::npos);
  // Not the plain digest of the identity: the runner's salt is in it.
  EXPECT_EQ(a.find(SHA1_HexOf("0123456789abcdef", 16)), std::string::npos);
  EXPECT_EQ(SecureMap_LocalHeader().size(), 80u);
}

TEST_F(SecureMap, AFileSavedAndLoadedComesBackAsANewMap) {
  Val m(static_cast<double>(map)), name("progress.dat");
  EXPECT_EQ(Num("ds_map_secure_save", {&m, &name}), 0);
  const std::string bytes = SaveFile("progress.dat");
  ASSERT_GT(bytes.size(), 80u);
  EXPECT_EQ(bytes.substr(0, 80), SecureMap_LocalHeader());
  EXPECT_EQ(bytes.find("glimmer"), std::string::npos);  // the text travels as Base64
  const int32_t loaded = int32_t(Load("progress.dat"));
  ASSERT_GE(loaded, 0);
  EXPECT_NE(loaded, map);
  EXPECT_EQ(Text(loaded, "name"), "glimmer");
  EXPECT_EQ(Text(loaded, "level"), "7");
  DsMap_Destroy(loaded);
}

// A map index that is not live saves "{ }" with its zero byte; it loads as an empty map.
TEST_F(SecureMap, ADeadMapIndexSavesAnEmptyObject) {
  Val m(9999.0), name("empty.dat");
  EXPECT_EQ(Num("ds_map_secure_save", {&m, &name}), 0);
  const std::string text("{ }", 4);
  EXPECT_EQ(SaveFile("empty.dat"), SecureMap_LocalHeader() + Base64_Encode(text.data(), text.size()));
  const int32_t loaded = int32_t(Load("empty.dat"));
  ASSERT_GE(loaded, 0);
  EXPECT_EQ(DsMap_Get(loaded)->Size(), 0);
  DsMap_Destroy(loaded);
}

TEST_F(SecureMap, ForeignDamagedShortOrMissingDataLoadsAsMinusOne) {
  const std::string json("{\"a\":1}", 8);
  const std::string payload = Base64_Encode(json.data(), json.size());
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"foreign.dat", SecureMap_HeaderFor("another computer") + payload},
      {"damaged.dat", SecureMap_LocalHeader() + "!!!not base64 of json!!!"},
      {"short.dat", SecureMap_LocalHeader().substr(0, 40)},
      {"header_only.dat", SecureMap_LocalHeader()},
  };
  for (const auto& c : cases) {
    testsupport::WriteFile(save + "/" + c.name, c.bytes);
    EXPECT_EQ(Load(c.name), -1) << c.name;
  }
  EXPECT_EQ(Load("absent.dat"), -1);
  // The same payload behind this computer's header loads.
  testsupport::WriteFile(save + "/mine.dat", SecureMap_LocalHeader() + payload);
  const int32_t loaded = int32_t(Load("mine.dat"));
  EXPECT_EQ(Text(loaded, "a"), "1");
  DsMap_Destroy(loaded);
}

// Buffers: the data goes in at the position and is read back from where the position is.
TEST_F(SecureMap, BuffersRoundTripFromTheirPosition) {
  const int buffer = Buffer_Create(16, buffer_grow, 1);
  IBuffer* b = Buffer_Lookup(buffer);
  b->WriteBytes("abc", 1, 3);
  Val m(static_cast<double>(map)), index(static_cast<double>(buffer));
  EXPECT_EQ(Num("ds_map_secure_save_buffer", {&m, &index}), 0);
  b->position = 3;
  const int32_t loaded = int32_t(Num("ds_map_secure_load_buffer", {&index}));
  ASSERT_GE(loaded, 0);
  EXPECT_EQ(Text(loaded, "name"), "glimmer");
  DsMap_Destroy(loaded);
  b->position = 0;  // "abc" before the header: not this computer's
  EXPECT_EQ(Num("ds_map_secure_load_buffer", {&index}), -1);
  Buffer_FreeSlot(buffer);

  Val dead(12345.0);
  EXPECT_EQ(Num("ds_map_secure_load_buffer", {&dead}), -1);
  EXPECT_EQ(Fatals(), 0);
  EXPECT_EQ(Num("ds_map_secure_save_buffer", {&m, &dead}), -1);
  EXPECT_EQ(Fatals(), 1);
  EXPECT_NE(LastError().find("Illegal Buffer Index 12345"), std::string::npos) << LastError();
}

}  // namespace
}  // namespace filestest
