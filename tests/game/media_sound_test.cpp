// The game's sounds and fonts as the data file will carry them: every sound at its index
// in its group, the music playable by the runner's Ogg layer for as long as the queue
// expects, the effects well-formed short waves, the same bytes every time; the font faces
// on disk and rasterisable.
#include <gtest/gtest.h>
#include <tremor/ivorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "../audio/audio_test_util.h"
#include "audio/al.h"
#include "audio/audio_internal.h"
#include "audio/audio_ogg.h"
#include "datafile/font_raster.h"
#include "media/media.h"
#include "media/sound_parts.h"
#include "media/synth.h"

namespace {

uint32_t U32(const std::vector<uint8_t>& v, size_t at) {
  uint32_t x = 0;
  std::memcpy(&x, v.data() + at, 4);
  return x;
}
uint16_t U16(const std::vector<uint8_t>& v, size_t at) {
  uint16_t x = 0;
  std::memcpy(&x, v.data() + at, 2);
  return x;
}

struct MemoryFile {
  const std::vector<uint8_t>* bytes;
  size_t pos = 0;
};
size_t Read(void* to, size_t size, size_t count, void* from) {
  auto* m = static_cast<MemoryFile*>(from);
  const size_t n = std::min(size * count, m->bytes->size() - m->pos);
  std::memcpy(to, m->bytes->data() + m->pos, n);
  m->pos += n;
  return size ? n / size : 0;
}

struct Decoded {
  bool opened = false;
  int channels = 0;
  long rate = 0;
  int64_t frames = 0;
  int peak = 0;             // largest sample
  int edge = 0;             // largest sample of the first and the last 20 ms
};

// Decodes an Ogg Vorbis stream to its end with Tremor (no seeking: what the runner's
// streaming threads do).
Decoded DecodeWhole(const std::vector<uint8_t>& ogg) {
  Decoded d;
  MemoryFile file{&ogg};
  OggVorbis_File vf;
  ov_callbacks callbacks = {Read, nullptr, nullptr, nullptr};
  if (ov_open_callbacks(&file, &vf, nullptr, 0, callbacks) != 0) return d;
  d.opened = true;
  vorbis_info* info = ov_info(&vf, -1);
  d.channels = info->channels;
  d.rate = info->rate;
  std::vector<int16_t> pcm;
  char buffer[8192];
  int section = 0;
  for (long n; (n = ov_read(&vf, buffer, sizeof buffer, &section)) != 0;) {
    if (n < 0) continue;  // a hole: decoding goes on
    const size_t at = pcm.size();
    pcm.resize(at + static_cast<size_t>(n) / 2);
    std::memcpy(pcm.data() + at, buffer, static_cast<size_t>(n));
  }
  ov_clear(&vf);
  d.frames = static_cast<int64_t>(pcm.size()) / d.channels;
  for (int16_t s : pcm) d.peak = std::max(d.peak, std::abs(int{s}));
  const size_t edge = static_cast<size_t>(d.rate / 50 * d.channels);
  for (size_t i = 0; i < edge && i < pcm.size(); ++i)
    d.edge = std::max({d.edge, std::abs(int{pcm[i]}), std::abs(int{pcm[pcm.size() - 1 - i]})});
  return d;
}

// The whole table, made once for the test that needs all of it (it takes a while).
const std::vector<gamemedia::Sound>& AllSounds() {
  static const std::vector<gamemedia::Sound> sounds = gamemedia::BuildSounds();
  return sounds;
}

}  // namespace

TEST(GameSounds, EveryIndexIsInItsGroupAndPlaysAsItsKindSays) {
  const std::vector<gamemedia::Sound>& sounds = AllSounds();
  ASSERT_EQ(31u, sounds.size());
  audiotest::TestDevice device;  // the runner's own wave loader makes the effects' buffers
  std::set<std::string> names;
  for (const gamemedia::Sound& s : sounds) {
    SCOPED_TRACE(s.index);
    EXPECT_EQ(s.index, &s - sounds.data());
    EXPECT_EQ(0u, s.name.rfind("snd_", 0)) << s.name;
    EXPECT_TRUE(names.insert(s.name).second) << "two sounds named " << s.name;
    EXPECT_EQ(1.0f, s.volume);
    if (s.index <= 15) {
      // Music: kept compressed, played through the Ogg layer, fading 6 s before its end.
      EXPECT_EQ(1, s.group);
      EXPECT_EQ(102, s.kind);
      EXPECT_EQ(".ogg", s.fileType);
      CAudioSound sound;
      sound.name = s.name;
      sound.compressedData = s.file.data();
      sound.compressedLength = static_cast<int>(s.file.size());
      Audio_Ogg().GetSoundInfo(&sound);
      EXPECT_EQ(2, sound.channels);
      EXPECT_EQ(gamemedia::synth::kRate, sound.sampleRate);
      EXPECT_GE(sound.length, 60.0f);
      EXPECT_LE(sound.length, 125.0f);
      const Decoded d = DecodeWhole(s.file);
      ASSERT_TRUE(d.opened);
      EXPECT_EQ(sound.totalFrames, d.frames) << "the stream ends before its stated length";
      EXPECT_GT(d.peak, 6000) << "nearly silent";
      EXPECT_LT(d.peak, 30000) << "clips";
      EXPECT_LT(d.edge, 400) << "starts or stops with a jump";
    } else {
      // Effects: 16-bit mono PCM waves, loaded whole.
      EXPECT_EQ(2, s.group);
      EXPECT_EQ(0, s.kind);
      EXPECT_EQ(".wav", s.fileType);
      const std::vector<uint8_t>& w = s.file;
      ASSERT_GE(w.size(), 46u);
      EXPECT_EQ(0, std::memcmp(w.data(), "RIFF", 4));
      EXPECT_EQ(w.size() - 8, U32(w, 4));
      EXPECT_EQ(0, std::memcmp(w.data() + 8, "WAVEfmt ", 8));
      EXPECT_EQ(16u, U32(w, 16));
      EXPECT_EQ(1, U16(w, 20));  // PCM
      EXPECT_EQ(1, U16(w, 22));  // mono: effects play at a position
      EXPECT_EQ(static_cast<uint32_t>(gamemedia::synth::kRate), U32(w, 24));
      EXPECT_EQ(2u * gamemedia::synth::kRate, U32(w, 28));
      EXPECT_EQ(2, U16(w, 32));
      EXPECT_EQ(16, U16(w, 34));
      EXPECT_EQ(0, std::memcmp(w.data() + 36, "data", 4));
      EXPECT_EQ(w.size() - 44, U32(w, 40));
      const int buffer = AL_CreateBufferFromWave(w.data(), static_cast<int64_t>(w.size()));
      ASSERT_NE(0, buffer);
      int value = 0;
      alGetBufferi(buffer, AL_CHANNELS, &value);
      EXPECT_EQ(1, value);
      alGetBufferi(buffer, AL_FREQUENCY, &value);
      EXPECT_EQ(gamemedia::synth::kRate, value);
      alGetBufferi(buffer, AL_SIZE, &value);
      EXPECT_EQ(static_cast<int>(w.size() - 44), value);
      alDeleteBuffers(1, &buffer);
    }
  }
  // The two spare slots repeat the soft tick.
  EXPECT_EQ(sounds[26].file, sounds[21].file);
  EXPECT_EQ(sounds[26].file, sounds[22].file);

  // The same bytes again, made alone rather than beside the other jobs.
  for (int index : {5, 13, 16, 23}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(sounds[static_cast<size_t>(index)].file, gamemedia::MakeSound(index).file);
  }
}

TEST(GameSounds, EffectsAreShortAndStartAndEndInSilence) {
  struct Case {
    int index;
    double minSeconds, maxSeconds;
  };
  const Case cases[] = {
      {16, 0.5, 1.5},  {17, 0.1, 0.4},  {18, 0.4, 1.2},  {19, 0.4, 1.2},  {20, 0.4, 1.2},
      {21, 0.003, 0.02}, {22, 0.003, 0.02}, {23, 0.3, 1.0}, {24, 0.15, 0.6}, {25, 0.01, 0.05},
      {26, 0.003, 0.02}, {27, 0.2, 1.0},  {28, 0.2, 1.0},  {29, 0.2, 1.0},  {30, 0.2, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    const gamemedia::Effect e = gamemedia::MakeEffect(c.index);
    ASSERT_FALSE(e.samples.empty());
    const double seconds = static_cast<double>(e.samples.size()) / gamemedia::synth::kRate;
    EXPECT_GE(seconds, c.minSeconds);
    EXPECT_LE(seconds, c.maxSeconds);
    float peak = 0;
    for (float s : e.samples) peak = std::max(peak, std::fabs(s));
    EXPECT_GT(peak, 0.3f);
    EXPECT_LE(peak, 0.7f);
    EXPECT_LT(std::fabs(e.samples.front()), 0.05f) << "starts with a click";
    EXPECT_LT(std::fabs(e.samples.back()), 1e-3f) << "ends with a click";
  }
  EXPECT_THROW(gamemedia::MakeEffect(31), std::out_of_range);
}

TEST(GameFonts, FacesAreOnDiskAndRasteriseTheirRange) {
  const std::vector<gamemedia::Font> fonts = gamemedia::FontTable();
  ASSERT_EQ(4u, fonts.size());
  for (const gamemedia::Font& f : fonts) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(f.index, &f - fonts.data());
    EXPECT_EQ(0u, f.name.rfind("fnt_", 0));
    datafile::RasterFont r;
    // The rasteriser takes points at 96 dpi.
    ASSERT_TRUE(datafile::RasterizeFontFile(f.faceFile, f.sizePx * 0.75f, static_cast<uint32_t>(f.firstChar),
                                            static_cast<uint32_t>(f.lastChar), true, &r))
        << f.faceFile << " (fonts-dejavu-core / fonts-dejavu-extra)";
    EXPECT_EQ(0u, f.displayName.rfind(r.familyName, 0)) << r.familyName;
    EXPECT_EQ(f.bold, r.bold);
    // Every printable character of the range: 95 below 127 and 96 from 160.
    EXPECT_GE(r.glyphs.size(), 191u);
    EXPECT_GE(r.lineHeight, f.sizePx);
    EXPECT_LE(r.lineHeight, f.sizePx * 2);
  }
}
