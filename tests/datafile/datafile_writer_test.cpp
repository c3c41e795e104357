// The writer's own promises: canonical chunk order, one copy of each text, offsets that
// point where the reader expects them.
#include <gtest/gtest.h>

#include <cstring>

#include "datafile_fixture.h"
#include "support/test_support.h"

namespace {

using datafile::DataFileWriter;

// Checks the built image both as raw bytes and by loading it back. ChunkTags starts at offset 8,
// behind the FORM header, and steps over 8 bytes of tag and size plus the body until no full chunk
// header is left. It relies on the sizes being right, so it suits only images straight from the
// writer.
std::vector<std::string> ChunkTags(const std::vector<uint8_t>& v) {
  std::vector<std::string> tags;
  for (size_t at = 8; at + 8 <= v.size();) {
    uint32_t size;
    std::memcpy(&size, &v[at + 4], 4);
    tags.emplace_back(reinterpret_cast<const char*>(&v[at]), 4);
    at += 8 + size;
  }
  return tags;
}

class WriterTest : public DataFileTest {};

TEST_F(WriterTest, ChunksFollowTheRunnersOrderWhateverTheOrderOfAdding) {
  DataFileWriter w;
  w.addFunction("f");
  w.addRawChunk("QQQQ", {});
  w.addRawChunk("ROOM", {0, 0, 0, 0});
  w.addGameEnd(0);
  w.addVariable("v");
  w.addCode("c");
  w.addScript("s", 0);
  w.addRawChunk("SPRT", {0, 0, 0, 0});
  w.addGlobalInit(0);
  // GEN8 and STRG appear without being added. A tag outside the known order goes behind STRG, and
  // its empty body still gets a chunk header.
  EXPECT_EQ(ChunkTags(w.build()),
            (std::vector<std::string>{"GEN8", "SPRT", "SCPT", "GLOB", "TWEN", "ROOM", "CODE",
                                      "VARI", "FUNC", "STRG", "QQQQ"}));
}

TEST_F(WriterTest, EachTextIsStoredOnceAndEveryReferenceFindsIt) {
  DataFileWriter w;
  w.gen8().name = "same";
  w.gen8().displayName = "same";
  w.addCode("same");
  w.addScript("same", 0);
  std::vector<uint8_t> bytes = w.build();
  std::string all(bytes.begin(), bytes.end());
  size_t first = all.find("same");
  // Four uses share one stored copy, so a search from just behind the first hit finds nothing.
  EXPECT_EQ(all.find("same", first + 1), std::string::npos);
  ASSERT_EQ(Load(bytes), "");
  EXPECT_EQ(GameData_Header().name, "same");
  EXPECT_EQ(GameData_Header().displayName, "same");
  ASSERT_TRUE(GameData_SecondPass());
  EXPECT_EQ(Script_Find("same"), 0);
}

TEST_F(WriterTest, FileOnDiskLoadsByName) {
  testsupport::TempDir dir;
  DataFileWriter w;
  w.gen8().name = "OnDisk";
  ASSERT_TRUE(w.writeFile(dir.file("data.win")));
  std::string error;
  ASSERT_TRUE(GameData_Load(dir.file("data.win"), &error)) << error;
  EXPECT_EQ(GameData_Header().name, "OnDisk");
  EXPECT_EQ(GameData_Path(), dir.file("data.win"));
  // The temporary directory holds no options.ini, and the load succeeds without one.
  EXPECT_FALSE(GameData_OptionsIni().found);
}

}  // namespace
