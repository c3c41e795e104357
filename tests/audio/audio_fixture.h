// A running audio system over a test device whose mixer the test drives, on a virtual
// clock, with sounds (and audio groups) from an image built in memory.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/audio.h"
#include "audio/audio_internal.h"
#include "audio_test_util.h"
#include "core/error.h"
#include "core/shell_hooks.h"
#include "platform/os.h"

namespace audiotest {

// An AGRP chunk body with its names, in an image of its own (offsets from its start).
struct GroupImage {
  std::vector<uint8_t> bytes;
  size_t bodyOffset = 0;
};

inline GroupImage BuildGroups(const std::vector<std::string>& names) {
  std::string img = "HEAD";
  std::vector<uint32_t> nameOff, recordOff;
  for (const std::string& n : names) {
    nameOff.push_back(static_cast<uint32_t>(img.size()));
    img += n;
    img.push_back('\0');
  }
  for (uint32_t off : nameOff) {
    while (img.size() % 4) img.push_back('\0');
    recordOff.push_back(static_cast<uint32_t>(img.size()));
    PutU32(img, off);
  }
  GroupImage out;
  out.bodyOffset = img.size();
  PutU32(img, static_cast<uint32_t>(names.size()));
  for (uint32_t r : recordOff) PutU32(img, r);
  out.bytes.assign(img.begin(), img.end());
  return out;
}

inline std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// A mono 16-bit WAVE of a sine at 48 kHz.
inline std::string Tone(double freq, double amplitude, int frames) {
  return MakeWave(1, 48000, 16, SinePcm16(freq, amplitude, 48000, frames));
}

class AudioFixture : public ::testing::Test {
protected:
  TestDevice dev;
  Image image;
  GroupImage groups;
  os::VirtualClock clock;

  void SetUp() override {
    os::SetClock(&clock);
    EnsureBuiltins();
    Audio_SetNoAudio(false);
    Audio_SetEnabled(true);
    Error_ResetState();
    g_Error.headless = true;
    ShellHooks services = g_ShellHooks;
    services.exitProcess = [](int) {};
    ShellHooks_Set(services);
  }
  void TearDown() override {
    Audio_Quit();
    Audio_SetEnabled(false);
    Audio_SetNoAudio(false);
    ShellHooks services = g_ShellHooks;
    services.exitProcess = ShellHooks_Default().exitProcess;
    ShellHooks_Set(services);
    Error_ResetState();
    os::SetClock(nullptr);
  }
  // Reads the sounds (and groups, when named) and starts the system as the prepare step
  // does: group 0's sounds get their data.
  void Load(const std::vector<SoundSpec>& sounds, const std::vector<std::string>& entries,
            const std::vector<std::string>& groupNames = {}) {
    image = BuildImage(sounds, entries);
    ASSERT_TRUE(Audio_Load(image.at(image.sondOffset), image.sondSize, image.bytes.data(), image.bytes.size()));
    if (!groupNames.empty()) {
      groups = BuildGroups(groupNames);
      ASSERT_TRUE(AudioGroup_Load(groups.bytes.data() + groups.bodyOffset, groups.bytes.size() - groups.bodyOffset,
                                  groups.bytes.data(), groups.bytes.size()));
    }
    ASSERT_TRUE(Audio_WAVs(image.at(image.audoOffset), image.audoSize, image.bytes.data(), image.bytes.size(), 0));
    Audio_Init(nullptr);
    Audio_PrepareSounds();
  }
  ALCsource* SourceOf(int voiceId) {
    CAudioVoice* v = Audio_FindVoice(voiceId);
    return v ? AL_FindSource(dev.context, Audio_State().sources[v->sourceIndex]) : nullptr;
  }
  // Left and right energy of the next n mixed frames.
  std::pair<double, double> MixEnergy(int n) {
    std::vector<float> out = dev.MixFloat(n);
    double l = 0, r = 0;
    for (size_t i = 0; i + 1 < out.size(); i += 2) {
      l += out[i] * out[i];
      r += out[i + 1] * out[i + 1];
    }
    return {l, r};
  }
};

}  // namespace audiotest
