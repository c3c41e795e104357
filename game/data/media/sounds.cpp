// The sound table: music (group 1, Ogg Vorbis kept compressed) and effects (group 2,
// WAVE), made in parallel, one track a job: each job writes only its own slot, so the
// result does not depend on how the jobs were scheduled.
#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>

#include "media/encode.h"
#include "media/media.h"
#include "media/sound_parts.h"
#include "media/synth.h"

namespace gamemedia {

namespace {

constexpr int kMusicGroup = 1, kEffectGroup = 2;
constexpr int kOggKeptCompressed = 102, kWave = 0;
// Calm pads hide little from a low bit rate; this keeps the music group small and quick
// to load.
constexpr float kMusicQuality = 0.1f;
constexpr int kSerialBase = 0x476C6D00;

}  // namespace

Sound MakeSound(int index) {
  Sound s;
  s.index = index;
  if (index < kMusicTracks) {
    MusicTrack track = ComposeMusic(index);
    s.name = track.name;
    s.group = kMusicGroup;
    s.kind = kOggKeptCompressed;
    s.fileType = ".ogg";
    s.file = EncodeVorbis(track.samples, 2, synth::kRate, kMusicQuality, kSerialBase + index);
  } else {
    Effect effect = MakeEffect(index);
    s.name = effect.name;
    s.group = kEffectGroup;
    s.kind = kWave;
    s.fileType = ".wav";
    s.file = EncodeWave(effect.samples, synth::kRate);
  }
  return s;
}

std::vector<Sound> BuildSounds() {
  std::vector<Sound> sounds(kSoundCount);
  std::vector<std::exception_ptr> failures(kSoundCount);
  std::atomic<int> next{0};
  auto work = [&] {
    for (int i = next++; i < kSoundCount; i = next++) {
      try {
        sounds[static_cast<size_t>(i)] = MakeSound(i);
      } catch (...) {
        failures[static_cast<size_t>(i)] = std::current_exception();
      }
    }
  };
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
  for (const std::exception_ptr& f : failures)
    if (f) std::rethrow_exception(f);
  return sounds;
}

}  // namespace gamemedia
