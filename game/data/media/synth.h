// The small synthesiser the game's sounds are made with: a seeded random generator,
// wavetable and FM voices with envelopes, a stereo mix with reverb and echo sends, noise
// filters and the final levelling. Everything is plain float arithmetic in a fixed order,
// so the same call gives the same samples on every build.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace gamemedia::synth {

// Calm pads and short effects need no more bandwidth than this, and it keeps the
// build's synthesis and encoding quick.
constexpr int kRate = 32000;

// xorshift64*: small, fast and the same everywhere.
class Rng {
public:
  explicit Rng(uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull) {
    if (s_ == 0) s_ = 1;
  }
  uint32_t Next() {
    s_ ^= s_ >> 12;
    s_ ^= s_ << 25;
    s_ ^= s_ >> 27;
    return static_cast<uint32_t>((s_ * 0x2545F4914F6CDD1Dull) >> 32);
  }
  double Uniform() { return Next() * (1.0 / 4294967296.0); }  // [0, 1)
  double Range(double lo, double hi) { return lo + (hi - lo) * Uniform(); }
  int Below(int n) { return static_cast<int>(Uniform() * n); }
  bool Chance(double p) { return Uniform() < p; }

private:
  uint64_t s_;
};

// Every wave is a table of this many steps a cycle (and one more, a copy of the first).
constexpr int kTableBits = 12;
constexpr int kTableSize = 1 << kTableBits;

// sin(2 pi phase) from a table; phase in cycles, any value.
float Sine(double phase);
double MidiToHz(double note);

// One cycle of a periodic wave from its harmonic amplitudes (index 0 = fundamental),
// scaled to a peak of 1.
class Wave {
public:
  explicit Wave(const std::vector<float>& harmonics);
  float At(double phase) const;
  const float* Table() const { return table_.data(); }  // kTableSize + 1 entries

private:
  std::vector<float> table_;
};

// Attack (linear), then an exponential fall toward the sustain level with time constant
// `decay`; after the note's end an exponential release with time constant `release`.
struct Envelope {
  double attack = 0.01, decay = 0.3, sustain = 1.0, release = 0.2;
};

// A voice: a wavetable, or two-operator FM (carrier at the note, modulator at `fmRatio`
// times it, modulation index falling from `fmIndex` with time constant `fmIndexDecay`).
struct Voice {
  const Wave* wave = nullptr;   // null: FM
  double fmRatio = 1.0, fmIndex = 0.0, fmIndexDecay = 1.0;
  Envelope env;
  int unison = 1;               // detuned copies spread across the stereo field
  double detuneCents = 0.0;
  double spread = 0.0;          // 0 .. 1 of the stereo field the copies cover
  double vibratoHz = 0.0, vibratoCents = 0.0, vibratoDelay = 0.0;
  double glideSemitones = 0.0, glideTime = 0.05;  // starts off-pitch and slides in
};

// A stereo bus with two mono sends (reverb, echo), all `frames` long.
struct Mix {
  explicit Mix(size_t frames) : left(frames), right(frames), reverb(frames), echo(frames) {}
  size_t Frames() const { return left.size(); }
  std::vector<float> left, right, reverb, echo;
};

struct Sends {
  double reverb = 0.0, echo = 0.0;
};

// Adds one note: starts at `start` seconds, held `length` seconds, then released.
// `pan` -1 (left) .. 1 (right). Samples past the bus's end are dropped.
void AddNote(Mix& mix, const Voice& voice, double start, double length, double midiNote, double gain,
             double pan, Sends sends);

// Percussion for the lighter tracks: a filtered-noise shaker hit and a soft sine kick.
void AddShaker(Mix& mix, Rng& rng, double start, double gain, double pan, Sends sends);
void AddKick(Mix& mix, double start, double gain, Sends sends);

// Runs the sends through a stereo reverb (`size` 0 .. 1 scales the room, `damp` 0 .. 1
// darkens the tail) and a ping-pong echo of `echoSeconds` with `echoFeedback`, and adds
// the returns to the stereo bus.
void ApplyEffects(Mix& mix, double size, double damp, double reverbLevel, double echoSeconds,
                  double echoFeedback, double echoLevel);

// Scales to the target loudness (RMS), never past `peak`; fades in and out linearly over
// the given seconds. Returns the interleaved stereo result.
std::vector<float> Master(const Mix& mix, double targetRms, double peak, double fadeIn, double fadeOut);

// ---- mono effects ----------------------------------------------------------------------
// A state-variable filter (Chamberlin), one sample at a time: low, band and high outputs.
struct Svf {
  float low = 0, band = 0, high = 0;
  // The tuning coefficient of a cut-off frequency (kept below a sixth of the rate, where
  // this filter stays stable).
  static float Tune(double cutoffHz);
  void Run(float in, float tune, float damping) {
    low += tune * band;
    high = in - low - damping * band;
    band += tune * high;
  }
};

// Scales a mono sound so its peak is `peak`, fading the last `fadeOut` seconds to zero.
void Normalise(std::vector<float>& samples, double peak, double fadeOut);

}  // namespace gamemedia::synth
