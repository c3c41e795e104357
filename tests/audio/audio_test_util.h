// Helpers of the audio tests: a device without a thread that a test drives by hand, WAVE
// and data-file images built in memory, and small sample-analysis functions.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "audio/al.h"
#include "audio/al_internal.h"
#include "audio/audio.h"
#include "audio/audio_builtins.h"
#include "core/console.h"
#include "core/rvalue.h"
#include "data/ds.h"
#include "support/builtin_call.h"
#include "support/test_support.h"

namespace audiotest {

// A device whose mixer the test calls itself: ALu_Mix and ALu_AdvanceSources on demand.
struct TestDevice {
  ALCdevice_struct device;
  ALCcontext* context = nullptr;

  explicit TestDevice(int format = AL_FORMAT_STEREO_FLOAT32, int frequency = 48000) {
    device.format = format;
    device.frequency = frequency;
    ALu_BuildPanning(&device);
    context = alcCreateContext(&device, nullptr);
    alcMakeContextCurrent(context);
    ALu_SetLastMixTime(0);
    AL_SetAudioTime(0);
    alGetError();
  }
  ~TestDevice() {
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
  }
  // One update: mix n frames (floats or S16 by the device format) and advance.
  std::vector<float> MixFloat(int n) {
    std::vector<float> out(static_cast<size_t>(n) * device.numChannels, -99.0f);
    ALu_Mix(&device, out.data(), n);
    ALu_AdvanceSources(&device, n);
    return out;
  }
  std::vector<int16_t> MixS16(int n) {
    std::vector<int16_t> out(static_cast<size_t>(n) * device.numChannels, 0);
    ALu_Mix(&device, out.data(), n);
    ALu_AdvanceSources(&device, n);
    return out;
  }
};

inline void PutU16(std::string& s, uint16_t v) { s.append(reinterpret_cast<const char*>(&v), 2); }
inline void PutU32(std::string& s, uint32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); }

// A RIFF WAVE image of PCM samples (already little-endian bytes).
inline std::string MakeWave(int channels, int rate, int bits, const std::string& pcm,
                            const std::string& extraChunkBeforeFmt = "") {
  std::string body = "WAVE";
  body += extraChunkBeforeFmt;
  body += "fmt ";
  PutU32(body, 16);
  PutU16(body, 1);
  PutU16(body, static_cast<uint16_t>(channels));
  PutU32(body, static_cast<uint32_t>(rate));
  PutU32(body, static_cast<uint32_t>(rate * channels * bits / 8));
  PutU16(body, static_cast<uint16_t>(channels * bits / 8));
  PutU16(body, static_cast<uint16_t>(bits));
  body += "data";
  PutU32(body, static_cast<uint32_t>(pcm.size()));
  body += pcm;
  std::string out = "RIFF";
  PutU32(out, static_cast<uint32_t>(body.size()));
  return out + body;
}

// Mono 16-bit sine PCM.
inline std::string SinePcm16(double freq, double amplitude, int rate, int frames) {
  std::string pcm;
  for (int i = 0; i < frames; ++i) {
    double v = amplitude * std::sin(2.0 * M_PI * freq * i / rate);
    PutU16(pcm, static_cast<uint16_t>(static_cast<int16_t>(std::lround(v * 32767.0))));
  }
  return pcm;
}

// A game-data-like image with a SOND chunk and an AUDO chunk (offsets from the image
// start). Each sound: name, kind, volume, group, audio index; each entry: its bytes.
struct SoundSpec {
  SoundSpec(std::string n, int32_t k, float v, int32_t g, int32_t i, std::string file = "", std::string type = "")
      : name(std::move(n)), kind(k), volume(v), group(g), audioIndex(i), fileName(std::move(file)),
        fileType(std::move(type)) {}
  std::string name;
  int32_t kind = 0;
  float volume = 1.0f;
  int32_t group = 0;
  int32_t audioIndex = 0;
  std::string fileName;
  std::string fileType;  // none when empty
};

struct Image {
  std::vector<uint8_t> bytes;
  size_t sondOffset = 0, sondSize = 0, audoOffset = 0, audoSize = 0;
  const uint8_t* at(size_t off) const { return bytes.data() + off; }
};

inline Image BuildImage(const std::vector<SoundSpec>& sounds, const std::vector<std::string>& entries) {
  std::string img = "HEAD";  // offset 0 means "none": keep real data away from it
  std::vector<uint32_t> nameOff, fileOff, typeOff, recordOff, entryOff;
  for (const SoundSpec& s : sounds) {
    typeOff.push_back(s.fileType.empty() ? 0 : static_cast<uint32_t>(img.size()));
    if (!s.fileType.empty()) img += s.fileType + '\0';
    nameOff.push_back(static_cast<uint32_t>(img.size()));
    img += s.name;
    img.push_back('\0');
    fileOff.push_back(static_cast<uint32_t>(img.size()));
    img += s.fileName.empty() ? s.name + ".wav" : s.fileName;
    img.push_back('\0');
  }
  for (size_t i = 0; i < sounds.size(); ++i) {
    while (img.size() % 4) img.push_back('\0');
    recordOff.push_back(static_cast<uint32_t>(img.size()));
    PutU32(img, nameOff[i]);
    PutU32(img, static_cast<uint32_t>(sounds[i].kind));
    PutU32(img, typeOff[i]);
    PutU32(img, fileOff[i]);
    PutU32(img, 0);
    uint32_t vol;
    std::memcpy(&vol, &sounds[i].volume, 4);
    PutU32(img, vol);
    PutU32(img, 0);
    PutU32(img, static_cast<uint32_t>(sounds[i].group));
    PutU32(img, static_cast<uint32_t>(sounds[i].audioIndex));
  }
  for (const std::string& e : entries) {
    while (img.size() % 4) img.push_back('\0');
    entryOff.push_back(static_cast<uint32_t>(img.size()));
    PutU32(img, static_cast<uint32_t>(e.size()));
    img += e;
  }
  Image out;
  out.sondOffset = img.size();
  PutU32(img, static_cast<uint32_t>(sounds.size()));
  for (uint32_t r : recordOff) PutU32(img, r);
  out.sondSize = img.size() - out.sondOffset;
  out.audoOffset = img.size();
  PutU32(img, static_cast<uint32_t>(entries.size()));
  for (uint32_t e : entryOff) PutU32(img, e);
  out.audoSize = img.size() - out.audoOffset;
  out.bytes.assign(img.begin(), img.end());
  return out;
}

// ---- builtins as game code calls them ------------------------------------------------------

// The sound family, and the ds_* family for reading the maps it makes, registered once.
inline void EnsureBuiltins() {
  static bool done = false;
  if (done) return;
  done = true;
  InitDSFunctions();
  InitSoundFunctions();
}

inline RValue Real(double d) {
  RValue v;
  RValue_MakeReal(&v, d);
  return v;
}
inline RValue Text(const char* s) {
  RValue v;
  RValue_MakeString(&v, s);
  return v;
}

// Calls builtin `name` with `args` (released afterwards); the caller releases the result.
inline RValue Call(const char* name, std::vector<RValue> args) {
  EnsureBuiltins();
  RValue r = testsupport::CallBuiltin(name, args);
  for (RValue& a : args) RValue_Free(&a);
  return r;
}

// The number a builtin answers; NaN (and a failure) when it answers something else.
inline double Num(const char* name, const std::vector<double>& args = {}) {
  std::vector<RValue> values;
  for (double d : args) values.push_back(Real(d));
  RValue r = Call(name, std::move(values));
  EXPECT_EQ(r.Kind(), VALUE_NUMBER) << name;
  double d = r.Kind() == VALUE_NUMBER ? r.real : std::nan("");
  RValue_Free(&r);
  return d;
}

// A builtin that answers nothing: the result stays undefined.
inline void Do(const char* name, const std::vector<double>& args = {}) {
  std::vector<RValue> values;
  for (double d : args) values.push_back(Real(d));
  RValue r = Call(name, std::move(values));
  EXPECT_EQ(r.Kind(), VALUE_UNDEFINED) << name;
  RValue_Free(&r);
}

inline std::string Str(const char* name, const std::vector<double>& args = {}) {
  std::vector<RValue> values;
  for (double d : args) values.push_back(Real(d));
  RValue r = Call(name, std::move(values));
  EXPECT_EQ(r.Kind(), VALUE_STRING) << name;
  std::string text = r.Kind() == VALUE_STRING ? RValue_GetCString(&r) : "";
  RValue_Free(&r);
  return text;
}

// A value of a ds_map the builtins made, read through ds_map_find_value.
inline RValue MapValue(double map, const char* key) {
  return Call("ds_map_find_value", {Real(map), Text(key)});
}

// What the debug console (and the quiet console, which it turns on) writes while it lives.
class DebugLog {
public:
  DebugLog() {
    Console_EnableQuiet();
    Console_SetDebugOutputFile(dir_.file("debug.txt"));
  }
  ~DebugLog() {
    Console_SetDebugOutputFile("");
    Console_DisableQuiet();
  }
  std::string Text() const { return testsupport::ReadFile(dir_.file("debug.txt")); }
  bool Has(const std::string& line) const { return Text().find(line) != std::string::npos; }

private:
  testsupport::TempDir dir_;
};

}  // namespace audiotest
