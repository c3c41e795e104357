/*
 * Renders notes and percussion additively into a shared Mix, then turns the mix into finished
 * samples. AddNote, AddShaker and AddKick each clip their time range to the bus and add to four
 * buffers: left, right and the two mono sends. ApplyEffects reads the sends and adds its returns
 * to left and right, so it has to run after the voices and before Master, which measures the level
 * and interleaves. Oscillators read interpolated one-cycle tables. Normalise stands apart and
 * levels a mono buffer in place.
 */
#include "media/synth.h"

#include <algorithm>
#include <cmath>

namespace gamemedia::synth {

namespace {

constexpr double kPi = 3.14159265358979323846;
// AddNote relies on unsigned overflow to wrap its phases at this value, so no explicit modulo is
// needed.
constexpr double kPhaseUnit = 4294967296.0;  // a whole cycle of a 32-bit phase

// Built on first use. The language guards the initialisation of a local static, so jobs on several
// threads may call this at once.
const float* SineTable() {
  static const std::vector<float> table = [] {
    std::vector<float> t(kTableSize + 1);
    for (int i = 0; i <= kTableSize; ++i) t[i] = static_cast<float>(std::sin(2.0 * kPi * i / kTableSize));
    return t;
  }();
  return table.data();
}

// A table at a 32-bit phase (the whole range is one cycle), interpolated.
inline float At32(const float* table, uint32_t phase) {
  // The top 12 bits pick the entry and the low 20 bits become the fraction: phase 0x40080000 gives
  // i = 1024 and f = 0.5. The largest i is 4095, so i + 1 stays within the table's extra last
  // entry.
  const uint32_t i = phase >> (32 - kTableBits);
  const float f = static_cast<float>(phase << kTableBits) * (1.0f / 4294967296.0f);
  return table[i] + f * (table[i + 1] - table[i]);
}

// Subtracting the floor brings negative phases into range: -0.25 becomes 0.75, or 0xC0000000. For
// a tiny negative input the difference can round up to exactly 1.0; the 64-bit step holds that
// 2^32 and the narrowing wraps it to 0.
uint32_t ToPhase(double cycles) {
  return static_cast<uint32_t>(static_cast<uint64_t>((cycles - std::floor(cycles)) * kPhaseUnit));
}

float Lookup(const float* table, double phase) { return At32(table, ToPhase(phase)); }

// Per-sample factor of an exponential fall with time constant `seconds`.
double Fall(double seconds) { return seconds > 0 ? std::exp(-1.0 / (seconds * kRate)) : 0.0; }

// Sample range [first, end) of a sound starting at `start` seconds lasting `seconds`,
// clipped to the bus.
bool Span(const Mix& mix, double start, double seconds, size_t* first, size_t* end) {
  // A negative start moves to 0 without shortening the sound.
  if (start < 0) start = 0;
  *first = static_cast<size_t>(std::llround(start * kRate));
  *end = std::min(mix.Frames(), *first + static_cast<size_t>(seconds * kRate));
  // False when nothing is left to render, for instance when the start lies past the bus's end;
  // callers then return before writing.
  return *first < *end;
}

// Equal-power panning: the squares of the two gains sum to 1, so loudness holds across the field.
// Pan 0 gives 0.7071 on both sides, pan -1 gives 1 and 0.
void PanGains(double pan, float* l, float* r) {
  double a = (std::clamp(pan, -1.0, 1.0) + 1.0) * kPi / 4.0;
  *l = static_cast<float>(std::cos(a));
  *r = static_cast<float>(std::sin(a));
}

// Feedback comb with a low-pass in its loop, and a Schroeder all-pass.
struct Comb {
  std::vector<float> buf;
  size_t at = 0;
  float store = 0;
  // The buffer's length is the delay, so it must be sized before the first call. The low-pass sits
  // in the feedback path, so each trip round the loop loses more treble; damp 0 leaves the loop
  // unfiltered.
  float Run(float in, float feedback, float damp) {
    float out = buf[at];
    store = out * (1 - damp) + store * damp;
    buf[at] = in + store * feedback;
    if (++at == buf.size()) at = 0;
    return out;
  }
};
struct AllPass {
  std::vector<float> buf;
  size_t at = 0;
  float Run(float in) {
    float held = buf[at];
    buf[at] = in + held * 0.5f;
    if (++at == buf.size()) at = 0;
    return held - in;
  }
};

}  // namespace

float Sine(double phase) { return Lookup(SineTable(), phase); }

double MidiToHz(double note) { return 440.0 * std::exp2((note - 69.0) / 12.0); }

Wave::Wave(const std::vector<float>& harmonics) {
  table_.assign(kTableSize + 1, 0.0f);
  for (int i = 0; i <= kTableSize; ++i) {
    double v = 0;
    for (size_t h = 0; h < harmonics.size(); ++h) v += harmonics[h] * std::sin(2.0 * kPi * (h + 1) * i / kTableSize);
    table_[i] = static_cast<float>(v);
  }
  float peak = 0;
  for (float v : table_) peak = std::max(peak, std::fabs(v));
  // All-zero harmonics leave a silent table rather than dividing by zero.
  if (peak > 0)
    for (float& v : table_) v /= peak;
}

float Wave::At(double phase) const { return Lookup(table_.data(), phase); }

void AddNote(Mix& mix, const Voice& v, double start, double length, double midiNote, double gain, double pan,
             Sends sends) {
  // Seven time constants fall to e^-7, about 0.0009, just below the 0.001 at which the release
  // loop stops. A release of 0.2 s reserves 1.4 s.
  const double tail = std::max(0.02, v.env.release * 7.0);  // down to -60 dB
  size_t first, end;
  if (!Span(mix, start, length + tail, &first, &end)) return;
  // The attack test comes first in the loop, so a note shorter than its attack still finishes the
  // ramp, then goes straight into release without decaying.
  const size_t attack = std::max<size_t>(1, static_cast<size_t>(v.env.attack * kRate));
  const size_t held = std::max<size_t>(1, static_cast<size_t>(length * kRate));
  const double decayFall = Fall(v.env.decay), releaseFall = Fall(v.env.release);
  const double indexFall = Fall(v.fmIndexDecay), glideFall = Fall(v.glideTime);
  // Linear form of the cents-to-ratio formula, which spares an exp2 per sample: 10 cents gives
  // 0.00578.
  const double vibratoDepth = v.vibratoCents * std::log(2.0) / 1200.0;
  const size_t vibratoStart = static_cast<size_t>(v.vibratoDelay * kRate);
  const int copies = std::max(1, v.unison);
  // Detuned copies add roughly in power, so four copies each get half the gain.
  const float copyGain = static_cast<float>(gain / std::sqrt(static_cast<double>(copies)));
  const float reverbSend = static_cast<float>(sends.reverb), echoSend = static_cast<float>(sends.echo);

  const float* sine = SineTable();
  const float* table = v.wave ? v.wave->Table() : sine;
  const bool fm = !v.wave;
  for (int c = 0; c < copies; ++c) {
    // Runs from -1 to 1 over the copies, and sets both pan and detune: three copies get -1, 0 and
    // 1. A single copy is handled apart because the formula would divide by zero.
    const double side = copies == 1 ? 0.0 : 2.0 * c / (copies - 1) - 1.0;
    float gl, gr;
    PanGains(pan + v.spread * side, &gl, &gr);
    const double hz = MidiToHz(midiNote) * std::exp2(v.detuneCents * side / 1200.0);
    const double baseStep = hz / kRate * kPhaseUnit;
    // Staggered start phases keep the copies from beginning in step.
    uint32_t phase = ToPhase(0.37 * c), modPhase = 0;
    double level = 0.0, fall = 1.0, index = v.fmIndex / (2.0 * kPi) * kPhaseUnit, glide = 1.0, lfo = 0.0;
    for (size_t i = 0; i < end - first; ++i) {
      if (i < attack) {
        level = static_cast<double>(i) / attack;
      } else if (i < held) {
        level = v.env.sustain + (1.0 - v.env.sustain) * fall;
        fall *= decayFall;
      } else {
        // Scales whatever level the previous stage left, so release begins without a jump.
        level *= releaseFall;
        if (level < 1e-3) break;
      }
      double step = baseStep;
      // Once the remaining glide is negligible the exp2 is skipped.
      if (glide > 1e-4 && v.glideSemitones != 0.0) {
        step *= std::exp2(v.glideSemitones * glide / 12.0);
        glide *= glideFall;
      }
      if (vibratoDepth != 0.0 && i >= vibratoStart) {
        step *= 1.0 + vibratoDepth * Sine(lfo);
        lfo += v.vibratoHz / kRate;
      }
      float s;
      if (fm) {
        // Phase modulation: the modulator shifts the carrier's phase by up to `index` radians.
        const auto shift = static_cast<int64_t>(index * At32(sine, modPhase));
        // The signed shift wraps modulo 2^32 on conversion, so negative shifts move the phase
        // backwards correctly.
        s = At32(sine, phase + static_cast<uint32_t>(shift));
        // Uses the bent step, so the modulator keeps its ratio to the carrier through glide and
        // vibrato.
        modPhase += static_cast<uint32_t>(step * v.fmRatio);
        index *= indexFall;
      } else {
        s = At32(table, phase);
      }
      phase += static_cast<uint32_t>(step);
      const float out = s * static_cast<float>(level) * copyGain;
      const size_t k = first + i;
      mix.left[k] += out * gl;
      mix.right[k] += out * gr;
      mix.reverb[k] += out * reverbSend;
      mix.echo[k] += out * echoSend;
    }
  }
}

// Draws one random number per rendered sample, so a hit clipped by the bus's end also changes what
// later users of the same generator receive.
void AddShaker(Mix& mix, Rng& rng, double start, double gain, double pan, Sends sends) {
  size_t first, end;
  if (!Span(mix, start, 0.2, &first, &end)) return;
  float gl, gr;
  PanGains(pan, &gl, &gr);
  const double fall = Fall(0.03);
  double level = gain;
  Svf filter;
  const float tune = Svf::Tune(7000.0);
  for (size_t k = first; k < end; ++k) {
    const double attack = std::min(1.0, (k - first) / (0.003 * kRate));
    filter.Run(static_cast<float>(rng.Range(-1.0, 1.0)), tune, 0.8f);
    const float out = filter.high * static_cast<float>(level * attack);
    level *= fall;
    mix.left[k] += out * gl;
    mix.right[k] += out * gr;
    mix.reverb[k] += out * static_cast<float>(sends.reverb);
    mix.echo[k] += out * static_cast<float>(sends.echo);
  }
}

void AddKick(Mix& mix, double start, double gain, Sends sends) {
  size_t first, end;
  if (!Span(mix, start, 0.7, &first, &end)) return;
  const double ampFall = Fall(0.16), pitchFall = Fall(0.035);
  double amp = gain, sweep = 1.0, phase = 0.0;
  for (size_t k = first; k < end; ++k) {
    const double attack = std::min(1.0, (k - first) / (0.002 * kRate));
    const float out = Sine(phase) * static_cast<float>(amp * attack);
    // The pitch falls from 120 Hz toward 48 Hz as sweep decays from 1.
    phase += (48.0 + 72.0 * sweep) / kRate;
    sweep *= pitchFall;
    amp *= ampFall;
    mix.left[k] += out * 0.7071f;
    mix.right[k] += out * 0.7071f;
    mix.reverb[k] += out * static_cast<float>(sends.reverb);
    mix.echo[k] += out * static_cast<float>(sends.echo);
  }
}

void ApplyEffects(Mix& mix, double size, double damp, double reverbLevel, double echoSeconds, double echoFeedback,
                  double echoLevel) {
  const size_t n = mix.Frames();
  if (reverbLevel > 0) {
    // A classic eight-comb, four-all-pass room per channel; the right channel's lines are
    // a little longer so the two sides decorrelate.
    static const int kCombs[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    static const int kPasses[4] = {556, 441, 341, 225};
    // Ranges from 0.7 at size 0 to 0.98 at size 1; it must stay below 1 for the tail to die away.
    const float feedback = static_cast<float>(0.7 + 0.28 * size);
    const float dampen = static_cast<float>(0.4 * damp);
    const float wet = static_cast<float>(reverbLevel * 3.0);
    for (int ch = 0; ch < 2; ++ch) {
      Comb combs[8];
      AllPass passes[4];
      // The line lengths are tuned in samples at 44.1 kHz.
      auto length = [&](int samples) { return static_cast<size_t>((samples + 23 * ch) * (kRate / 44100.0)); };
      // At 32 kHz the first comb is 809 samples on the left and 826 on the right.
      for (int i = 0; i < 8; ++i) combs[i].buf.assign(length(kCombs[i]), 0.0f);
      for (int i = 0; i < 4; ++i) passes[i].buf.assign(length(kPasses[i]), 0.0f);
      std::vector<float>& out = ch ? mix.right : mix.left;
      for (size_t k = 0; k < n; ++k) {
        const float in = mix.reverb[k] * 0.015f;
        float sum = 0;
        for (Comb& c : combs) sum += c.Run(in, feedback, dampen);
        for (AllPass& p : passes) sum = p.Run(sum);
        out[k] += sum * wet;
      }
    }
  }
  if (echoLevel > 0 && echoSeconds > 0) {
    const size_t length = std::max<size_t>(1, static_cast<size_t>(echoSeconds * kRate));
    std::vector<float> lineL(length, 0.0f), lineR(length, 0.0f);
    float toneL = 0, toneR = 0;
    const float fb = static_cast<float>(echoFeedback), level = static_cast<float>(echoLevel);
    size_t at = 0;
    for (size_t k = 0; k < n; ++k) {
      const float outL = lineL[at], outR = lineR[at];
      toneL += 0.4f * (outL - toneL);
      toneR += 0.4f * (outR - toneR);
      // Input enters the left line alone. With a 0.25 s echo the repeats come at 0.25 s left, 0.5
      // s right, 0.75 s left, each duller through the tone filters.
      lineL[at] = mix.echo[k] + toneR * fb;  // ping-pong: each side feeds the other
      lineR[at] = toneL * fb;
      if (++at == length) at = 0;
      mix.left[k] += outL * level;
      mix.right[k] += outR * level;
    }
  }
}

std::vector<float> Master(const Mix& mix, double targetRms, double peak, double fadeIn, double fadeOut) {
  const size_t n = mix.Frames();
  double sum = 0, top = 0;
  for (size_t k = 0; k < n; ++k) {
    sum += double(mix.left[k]) * mix.left[k] + double(mix.right[k]) * mix.right[k];
    top = std::max({top, double(std::fabs(mix.left[k])), double(std::fabs(mix.right[k]))});
  }
  const double rms = n ? std::sqrt(sum / (2.0 * n)) : 0.0;
  double gain = rms > 0 ? targetRms / rms : 1.0;
  // The peak limit wins over loudness: with RMS 0.1, top 0.8, target 0.2 and peak 0.9, the gain
  // drops from 2 to 1.125.
  if (top * gain > peak) gain = top > 0 ? peak / top : 1.0;
  const double in = std::max(1.0, fadeIn * kRate), out = std::max(1.0, fadeOut * kRate);
  std::vector<float> result(2 * n);
  for (size_t k = 0; k < n; ++k) {
    // The first and last frames come out as zero even with no fades, because both lengths are at
    // least one sample.
    double g = gain * std::min({1.0, k / in, (n - 1 - k) / out});
    result[2 * k] = static_cast<float>(mix.left[k] * g);
    result[2 * k + 1] = static_cast<float>(mix.right[k] * g);
  }
  return result;
}

float Svf::Tune(double cutoffHz) {
  // At 32 kHz the limit is 5333 Hz, where the coefficient is 1; AddShaker's 7000 Hz lands there.
  return static_cast<float>(2.0 * std::sin(kPi * std::min(cutoffHz, kRate / 6.0) / kRate));
}

void Normalise(std::vector<float>& samples, double peak, double fadeOut) {
  float top = 0;
  for (float s : samples) top = std::max(top, std::fabs(s));
  // Measured before the fade, so a loudest sample inside the fade ends below `peak`.
  const double gain = top > 0 ? peak / top : 1.0;
  const size_t n = samples.size();
  const double out = std::max(1.0, fadeOut * kRate);
  for (size_t k = 0; k < n; ++k) samples[k] = static_cast<float>(samples[k] * gain * std::min(1.0, (n - 1 - k) / out));
}

}  // namespace gamemedia::synth
