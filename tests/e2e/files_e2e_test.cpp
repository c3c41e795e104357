// Files as games meet them, from bytecode in the plain runner: an archive unpacked into the
// save area, an ini file written back, JSON text with more after its object and a map
// holding control characters, and image files that are there but do not decode.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "bytecode_game.h"
#include "datafile/chunk_objt.h"

namespace {

using bytecode_e2e::BytecodeGame;
using bytecode_e2e::LinesInOrder;
using namespace bytecode_e2e::text;

uint32_t Crc32(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : bytes) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void Put16(std::string& out, uint32_t v) {
  out += char(v & 0xFF);
  out += char((v >> 8) & 0xFF);
}
void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// A zip archive of stored entries (names ending in '/' are folders), as any archiver
// writes one: local headers with the bytes, the central directory, its end record.
std::string StoredZip(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string out, central;
  for (const auto& [name, body] : entries) {
    const uint32_t offset = uint32_t(out.size()), crc = Crc32(body), size = uint32_t(body.size());
    Put32(out, 0x04034b50u);
    for (uint32_t v : {20u, 0u, 0u, 0u, 0u}) Put16(out, v);  // version, flags, stored, time, date
    Put32(out, crc);
    Put32(out, size);
    Put32(out, size);
    Put16(out, uint32_t(name.size()));
    Put16(out, 0);
    out += name + body;
    Put32(central, 0x02014b50u);
    for (uint32_t v : {20u, 20u, 0u, 0u, 0u, 0u}) Put16(central, v);
    Put32(central, crc);
    Put32(central, size);
    Put32(central, size);
    for (uint32_t v : {uint32_t(name.size()), 0u, 0u, 0u, 0u}) Put16(central, v);
    Put32(central, name.back() == '/' ? 0x10u : 0u);  // the folder attribute
    Put32(central, offset);
    central += name;
  }
  const uint32_t centralAt = uint32_t(out.size());
  out += central;
  Put32(out, 0x06054b50u);
  for (uint32_t v : {0u, 0u, uint32_t(entries.size()), uint32_t(entries.size())}) Put16(out, v);
  Put32(out, uint32_t(central.size()));
  Put32(out, centralAt);
  Put16(out, 0);
  return out;
}

// Its text with each CR shown as '|', so the line ends a file holds can be read in the output.
std::string CrShown(const std::string& pushText) {
  return CallWith("string_replace_all", {pushText, CallWith("chr", {I(13)}), S("|")});
}

TEST(FilesE2E, ArchivesIniFilesAndJsonAsTheGameSeesThem) {
  BytecodeGame g;
  g.AddFile("pack.zip", StoredZip({{"maps/", ""}, {"maps/one.txt", "L1"}, {"empty.txt", ""}, {"notes/", ""}}));
  g.AddFile("order.ini", "[a]\nx=1\ny=2\n[b]\nz=3\n");
  g.w.setVariableCounts(0, 1, 0);
  g.w.addVariable("map", -1, 0);
  const std::string code =
      // Four entries counted; the one file with bytes written, its folder with it.
      Show(CallWith("zip_unzip", {S("pack.zip"), S("out")})) +
      Show(CallWith("file_exists", {S("out/maps/one.txt")})) +
      Show(CallWith("file_exists", {S("out/empty.txt")})) +
      Show(CallWith("directory_exists", {S("out/notes")})) +
      // Written back newest first: the new section, then the file's in reverse order.
      Drop(CallWith("ini_open", {S("order.ini")})) +
      Drop(CallWith("ini_write_string", {S("c"), S("w"), S("4")})) + Show(CrShown(CallWith("ini_close", {}))) +
      // The first complete object is the one read.
      Store(CallWith("json_decode", {S("{\\\"a\\\":\\\"b\\\"}#{}")}), 0) +
      Show(CallWith("ds_map_find_value", {Self(0), S("a")})) +
      Show(CallWith("ds_map_size", {CallWith("json_decode", {S("{}}")})})) +
      // A form feed is written as a number, a tab by its letter.
      Store(CallWith("ds_map_create", {}), 0) +
      Drop(CallWith("ds_map_add", {Self(0), S("k"), CallWith("chr", {I(12)})})) +
      Drop(CallWith("ds_map_add", {Self(0), S("t"), CallWith("chr", {I(9)})})) +
      Show(CallWith("json_encode", {Self(0)})) + Drop(CallWith("game_end", {I(0)}));
  datafile::ObjectRecord o;
  o.name = "o_files";
  o.events.push_back({datafile::kEvCreate, 0, g.Code("gml_Object_o_files_Create_0", code)});
  g.AddRoomWith(datafile::AddObject(g.w, o));
  const e2e::RunResult r = g.Run();
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_FALSE(r.timedOut) << r.output;
  EXPECT_EQ(0, r.exitCode) << r.output;
  EXPECT_TRUE(LinesInOrder(r.output, {"4", "1", "0", "0", "[c]|", "w=\"4\"|", "[b]|", "z=\"3\"|", "[a]|", "y=\"2\"|",
                                      "x=\"1\"|", "b", "0"}))
      << r.output;
  const bool tabFirst = r.Contains("{ \"t\": \"\\t\", \"k\": \"\\u000c\" }");
  EXPECT_TRUE(tabFirst || r.Contains("{ \"k\": \"\\u000c\", \"t\": \"\\t\" }")) << r.output;
  EXPECT_FALSE(r.Contains("ERROR!!!")) << r.output;
}

// A file that is there but is no image adds no background (-1), as a missing one does; a
// PNG the game saved itself adds one.
TEST(FilesE2E, ABackgroundFileThatDoesNotDecodeAddsNothing) {
  BytecodeGame g;
  g.AddFile("junk.png", "plain text, not an image");
  g.AddFile("cut.jpg", std::string("\xFF\xD8\xFF\xE0\0\x10JFIF", 10));
  g.w.setVariableCounts(0, 1, 0);
  g.w.addVariable("back", -1, 0);
  const std::string code =
      Show(CallWith("background_add", {S("junk.png"), I(0), I(0)})) +
      Show(CallWith("background_add", {S("cut.jpg"), I(1), I(0)})) +
      Store(CallWith("background_create_colour", {I(6), I(4), I(255)}), 0) +
      Drop(CallWith("background_save", {Self(0), S("red.png")})) +
      Show(CallWith("background_replace", {Self(0), S("junk.png"), I(0), I(0)})) +
      Show(CallWith("background_get_width", {CallWith("background_add", {S("red.png"), I(0), I(0)})})) +
      Drop(CallWith("game_end", {I(0)}));
  datafile::ObjectRecord o;
  o.name = "o_backs";
  o.events.push_back({datafile::kEvCreate, 0, g.Code("gml_Object_o_backs_Create_0", code)});
  g.AddRoomWith(datafile::AddObject(g.w, o));
  const e2e::RunResult r = g.Run();
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_FALSE(r.timedOut) << r.output;
  EXPECT_EQ(0, r.exitCode) << r.output;
  EXPECT_TRUE(LinesInOrder(r.output, {"-1", "-1", "0", "6"})) << r.output;
  EXPECT_FALSE(r.Contains("ERROR!!!")) << r.output;
}

}  // namespace
