// The sound effects: chimes for hits, a soft blip for a miss, a whoosh and a slide for
// movement, a click and a tick for the pointer, and four comic boings. All short and mono
// (they play at the pointer's position), levelled to a peak each.
#include <cmath>
#include <stdexcept>

#include "media/sound_parts.h"
#include "media/synth.h"

namespace gamemedia {

namespace {

using synth::kRate;

constexpr double kPi = 3.14159265358979323846;

std::vector<float> Silence(double seconds) { return std::vector<float>(static_cast<size_t>(seconds * kRate), 0.0f); }

// Notes through the synthesiser with a small room around them, folded to mono.
std::vector<float> Chime(const std::vector<double>& notes, double spacing, double seconds) {
  synth::Voice glass;
  glass.fmRatio = 2.0;
  glass.fmIndex = 1.5;
  glass.fmIndexDecay = 0.15;
  glass.env = {0.002, 0.5, 0.0, 0.4};
  synth::Voice shimmer = glass;  // an inharmonic partial that dies away quickly
  shimmer.fmRatio = 3.5;
  shimmer.fmIndex = 0.8;
  shimmer.env = {0.002, 0.12, 0.0, 0.1};
  synth::Mix mix(static_cast<size_t>(seconds * kRate));
  for (size_t i = 0; i < notes.size(); ++i) {
    const double at = i * spacing;
    synth::AddNote(mix, glass, at, 0.3, notes[i], 0.5, 0, {0.3, 0});
    synth::AddNote(mix, shimmer, at, 0.05, notes[i] + 12, 0.12, 0, {0.2, 0});
  }
  synth::ApplyEffects(mix, 0.4, 0.6, 0.25, 0, 0, 0);
  std::vector<float> mono(mix.Frames());
  for (size_t k = 0; k < mono.size(); ++k) mono[k] = (mix.left[k] + mix.right[k]) * 0.7071f;
  return mono;
}

// A pitch-swept tone: `hz(t)` gives the frequency, `amp(t)` the level; the wave's
// harmonics give the colour.
template <class Hz, class Amp>
std::vector<float> Sweep(double seconds, const synth::Wave& wave, Hz hz, Amp amp) {
  std::vector<float> out = Silence(seconds);
  double phase = 0;
  for (size_t k = 0; k < out.size(); ++k) {
    const double t = static_cast<double>(k) / kRate;
    out[k] = wave.At(phase) * static_cast<float>(amp(t));
    phase += hz(t) / kRate;
  }
  return out;
}

double Attack(double t, double seconds) { return t < seconds ? t / seconds : 1.0; }

// A spring: the pitch jumps up by `rise` octaves and wobbles at `wobbleHz` as it settles.
std::vector<float> Boing(double baseHz, double rise, double wobbleHz, double wobbleDepth, double seconds,
                         const synth::Wave& wave) {
  return Sweep(
      seconds, wave,
      [=](double t) {
        return baseHz * std::exp2(rise * (1.0 - std::exp(-t / 0.06))) *
               (1.0 + wobbleDepth * std::exp(-t / 0.3) * std::sin(2.0 * kPi * wobbleHz * t));
      },
      [=](double t) { return Attack(t, 0.005) * std::exp(-t / (seconds * 0.4)); });
}

// Noise through a band-pass whose centre follows `centre(t)`, shaped by `amp(t)`.
template <class Centre, class Amp>
std::vector<float> FilteredNoise(double seconds, uint64_t seed, double q, bool lowPass, Centre centre, Amp amp) {
  std::vector<float> out = Silence(seconds);
  synth::Rng rng(seed);
  synth::Svf filter;
  for (size_t k = 0; k < out.size(); ++k) {
    const double t = static_cast<double>(k) / kRate;
    filter.Run(static_cast<float>(rng.Range(-1.0, 1.0)), synth::Svf::Tune(centre(t)), static_cast<float>(q));
    out[k] = (lowPass ? filter.low : filter.band) * static_cast<float>(amp(t));
  }
  return out;
}

// Adds `from` into `to`, starting `at` seconds in.
void AddInto(std::vector<float>& to, const std::vector<float>& from, double gain, double at = 0) {
  const size_t offset = static_cast<size_t>(at * kRate);
  for (size_t k = 0; k < from.size() && offset + k < to.size(); ++k) to[offset + k] += static_cast<float>(from[k] * gain);
}

std::vector<float> Tick() {
  // A few milliseconds of a high sine, gone almost at once.
  const synth::Wave sine({1});
  std::vector<float> s = Sweep(0.012, sine, [](double) { return 3200.0; },
                               [](double t) { return Attack(t, 0.0005) * std::exp(-t / 0.002); });
  synth::Normalise(s, 0.4, 0.002);
  return s;
}

std::vector<float> Make(int index, std::string* name) {
  static const synth::Wave sine({1}), soft({1, .1f}), buzzy({1, .5f, .3f, .2f}),
      rubber({1, .5f, .33f, .25f, .2f, .16f, .14f, .12f});
  std::vector<float> s;
  switch (index) {
    case 16:
      *name = "snd_hit_step";  // a difficulty step beaten: three notes rising
      s = Chime({88, 92, 95}, 0.075, 1.1);
      synth::Normalise(s, 0.6, 0.2);
      return s;
    case 17:
      *name = "snd_miss";
      s = Sweep(0.25, soft, [](double t) { return 220.0 * std::exp2(0.58 * std::exp(-t / 0.04)); },
                [](double t) { return Attack(t, 0.006) * std::exp(-t / 0.06); });
      synth::Normalise(s, 0.55, 0.03);
      return s;
    case 18:
      *name = "snd_hit";
      s = Chime({84, 91}, 0.08, 0.8);
      synth::Normalise(s, 0.6, 0.15);
      return s;
    case 19:
      *name = "snd_hit_third";
      s = Chime({86, 90}, 0.07, 0.8);
      synth::Normalise(s, 0.6, 0.15);
      return s;
    case 20:
      *name = "snd_hit_fourth";
      s = Chime({88, 93}, 0.09, 0.8);
      synth::Normalise(s, 0.6, 0.15);
      return s;
    case 21:
    case 22:
      *name = index == 21 ? "snd_tick_spare" : "snd_tick_spare_2";
      return Tick();
    case 23:
      *name = "snd_whoosh";  // the room transition: noise swept up and back down
      s = FilteredNoise(
          0.65, 23, 0.9, false,
          [](double t) { return t < 0.35 ? 400.0 * std::pow(10.0, t / 0.35) : 4000.0 * std::pow(0.3, (t - 0.35) / 0.3); },
          [](double t) { return std::pow(std::sin(kPi * t / 0.65), 2.0); });
      synth::Normalise(s, 0.5, 0.05);
      return s;
    case 24: {
      *name = "snd_slide";  // a drawer or menu: a soft falling rustle over a low glide
      s = FilteredNoise(
          0.35, 24, 1.2, true, [](double t) { return 1600.0 * std::pow(0.3, t / 0.35); },
          [](double t) { return Attack(t, 0.03) * std::exp(-t / 0.12); });
      AddInto(s,
              Sweep(0.35, soft, [](double t) { return 300.0 - 120.0 * t / 0.35; },
                    [](double t) { return Attack(t, 0.02) * std::exp(-t / 0.1); }),
              0.15);
      synth::Normalise(s, 0.45, 0.05);
      return s;
    }
    case 25:
      *name = "snd_click";
      s = Sweep(0.03, sine, [](double) { return 1800.0; },
                [](double t) { return Attack(t, 0.0005) * std::exp(-t / 0.004); });
      AddInto(s, FilteredNoise(0.03, 25, 0.7, false, [](double) { return 5000.0; },
                               [](double t) { return Attack(t, 0.0005) * std::exp(-t / 0.0015); }),
              0.8);
      synth::Normalise(s, 0.6, 0.005);
      return s;
    case 26:
      *name = "snd_tick";
      return Tick();
    case 27:
      *name = "snd_boing";
      s = Boing(150, 1.0, 12, 0.18, 0.6, buzzy);
      break;
    case 28:
      *name = "snd_boing_whistle";  // a slide whistle falling two octaves
      s = Sweep(0.55, soft,
                [](double t) { return 1400.0 * std::pow(0.25, t / 0.5) * (1.0 + 0.02 * std::sin(2.0 * kPi * 7 * t)); },
                [](double t) { return Attack(t, 0.02) * (t < 0.45 ? 1.0 : std::exp(-(t - 0.45) / 0.03)); });
      break;
    case 29:
      *name = "snd_boing_low";
      s = Boing(80, 0.8, 7, 0.3, 0.7, rubber);
      break;
    case 30: {
      *name = "snd_boing_double";
      s = Silence(0.55);
      AddInto(s, Boing(260, 0.7, 16, 0.15, 0.3, buzzy), 0.8);
      AddInto(s, Boing(330, 0.7, 16, 0.15, 0.35, buzzy), 1.0, 0.2);
      break;
    }
    default:
      throw std::out_of_range("no sound effect at this index");
  }
  synth::Normalise(s, 0.6, 0.04);
  return s;
}

}  // namespace

Effect MakeEffect(int soundIndex) {
  Effect e;
  e.samples = Make(soundIndex, &e.name);
  return e;
}

}  // namespace gamemedia
