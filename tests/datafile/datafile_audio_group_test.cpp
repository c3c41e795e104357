// Audio group files: what the writer makes is what the audio system binds. A data file
// names the sounds and their groups; the sounds of group 1 find their bytes in the group
// file, those of group 0 in the data file itself.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "audio/audio_internal.h"
#include "datafile/chunk_sond.h"
#include "datafile/writer.h"

namespace {

struct ChunkAt {
  size_t body = 0, size = 0;
};

// The body of the chunk `tag` in a FORM file; size 0 when it is not there.
ChunkAt FindChunk(const std::vector<uint8_t>& file, const char* tag) {
  for (size_t at = 8; at + 8 <= file.size();) {
    uint32_t size = 0;
    std::memcpy(&size, file.data() + at + 4, 4);
    if (std::memcmp(file.data() + at, tag, 4) == 0) return {at + 8, size};
    at += 8 + size;
  }
  return {};
}

uint32_t U32(const std::vector<uint8_t>& v, size_t at) {
  uint32_t x = 0;
  std::memcpy(&x, v.data() + at, 4);
  return x;
}

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

class AudioGroupFile : public ::testing::Test {
protected:
  void SetUp() override { Audio_SetEnabled(true); }
  void TearDown() override {
    Audio_Quit();
    Audio_SetEnabled(false);
  }
};

}  // namespace

TEST_F(AudioGroupFile, HasOneAudoChunkWithOffsetsFromTheFileStart) {
  // Lengths that are not whole words: each entry still starts on a word.
  const std::vector<std::vector<uint8_t>> entries = {Bytes("abcde"), {}, Bytes("xyz")};
  const std::vector<uint8_t> file = datafile::BuildAudioGroupFile(entries);
  ASSERT_GE(file.size(), 16u);
  EXPECT_EQ(0, std::memcmp(file.data(), "FORM", 4));
  EXPECT_EQ(file.size() - 8, U32(file, 4));
  EXPECT_EQ(0, std::memcmp(file.data() + 8, "AUDO", 4));
  EXPECT_EQ(file.size() - 16, U32(file, 12));
  ASSERT_EQ(3u, U32(file, 16));
  for (size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(i);
    const uint32_t at = U32(file, 20 + 4 * i);
    EXPECT_EQ(0u, at % 4);
    ASSERT_LE(at + 4 + entries[i].size(), file.size());
    EXPECT_EQ(entries[i].size(), U32(file, at));
    EXPECT_TRUE(std::equal(entries[i].begin(), entries[i].end(), file.begin() + at + 4));
  }
  // Even with nothing in it the chunk is not empty (the loader refuses a chunk of size 0).
  EXPECT_EQ(4u, U32(datafile::BuildAudioGroupFile({}), 12));
}

TEST_F(AudioGroupFile, BindsItsSoundsAndLeavesTheOthersAlone) {
  datafile::DataFileWriter w;
  w.chunk<datafile::AgrpChunk>().groups = {"audiogroup_default", "music"};
  datafile::SoundRecord inFile;
  inFile.name = "snd_in_file";
  datafile::AddSound(w, inFile, Bytes("RIFF-in-the-data-file"));
  for (int i = 0; i < 2; ++i) {
    datafile::SoundRecord music;
    music.name = "snd_music_" + std::to_string(i);
    music.kind = 102;
    music.fileType = ".ogg";
    music.group = 1;
    music.audioIndex = 1 - i;  // the group file's order need not be the table's
    datafile::AddSound(w, music, {});
  }
  const std::vector<uint8_t> image = w.build();
  const ChunkAt sond = FindChunk(image, "SOND"), agrp = FindChunk(image, "AGRP"), audo = FindChunk(image, "AUDO");
  ASSERT_NE(0u, sond.size);
  ASSERT_NE(0u, agrp.size);
  ASSERT_NE(0u, audo.size);
  ASSERT_TRUE(Audio_Load(image.data() + sond.body, sond.size, image.data(), image.size()));
  ASSERT_TRUE(AudioGroup_Load(image.data() + agrp.body, agrp.size, image.data(), image.size()));
  ASSERT_TRUE(Audio_WAVs(image.data() + audo.body, audo.size, image.data(), image.size(), 0));

  const std::vector<std::vector<uint8_t>> entries = {Bytes("OggS-second"), Bytes("OggS-first-sound")};
  const std::vector<uint8_t> group = datafile::BuildAudioGroupFile(entries);
  ASSERT_TRUE(Audio_WAVs(group.data() + 16, U32(group, 12), group.data(), group.size(), 1));

  ASSERT_EQ(3, Audio_AssetCount());
  EXPECT_STREQ("music", AudioGroup_GetName(1));
  const CAudioSound* own = Audio_GetSound(0);
  ASSERT_NE(nullptr, own->audioData);
  EXPECT_TRUE(own->audioData > image.data() && own->audioData < image.data() + image.size());
  for (int id = 1; id <= 2; ++id) {
    SCOPED_TRACE(id);
    const CAudioSound* s = Audio_GetSound(id);
    EXPECT_EQ(1, s->group);
    ASSERT_NE(nullptr, s->audioData);
    ASSERT_TRUE(s->audioData > group.data() && s->audioData < group.data() + group.size());
    const std::vector<uint8_t>& expected = entries[static_cast<size_t>(s->audioIndex)];
    uint32_t length = 0;
    std::memcpy(&length, s->audioData, 4);
    ASSERT_EQ(expected.size(), length);
    EXPECT_EQ(0, std::memcmp(s->audioData + 4, expected.data(), length));
  }
}
