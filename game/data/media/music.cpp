// The music: sixteen calm tracks, each a chord loop in its own key, tempo and timbres,
// written out bar by bar from a small description. A track opens on its pad alone, the
// bass and the arpeggio join, a melody made of two seeded two-bar phrases comes and goes
// in eight-bar blocks, and it ends on a held tonic chord that rings out.
#include <algorithm>
#include <cmath>

#include "media/sound_parts.h"
#include "media/synth.h"

namespace gamemedia {

namespace {

using synth::Envelope;
using synth::Mix;
using synth::Rng;
using synth::Sends;
using synth::Voice;
using synth::Wave;

enum class Mode { Major, Minor, Dorian, Lydian, Mixolydian };
enum class Tone { None, WarmPad, HollowPad, ChoirPad, GlassPad, OrganPad, Flute, Bell, Pluck, Kalimba, EPiano, Organ };
enum class Pattern { Up, UpDown, Broken, Random };

struct Style {
  const char* name;
  int root;                 // MIDI note of the tonic, 48 .. 59
  Mode mode;
  double bpm;
  int beats;                // per bar
  double seconds;           // at least this long before the ring-out
  std::vector<int> chords;  // scale degrees, one chord a bar, cycled
  bool sevenths;
  Tone pad;
  Tone arp;
  Pattern pattern;
  double arpStep;           // beats between arpeggio notes
  double arpDensity;        // chance that a step sounds
  Tone melody;
  double melodyDensity;     // 0 .. 1: how busy the phrases are
  bool bass, shaker, kick;
  double roomSize, reverb, echo;
  uint32_t seed;
};

const std::vector<Style>& Styles() {
  using M = Mode;
  using T = Tone;
  using P = Pattern;
  static const std::vector<Style> styles = {
      // The menu: unhurried, a warm pad under slow bells.
      {"snd_music_menu", 50, M::Major, 64, 4, 96, {0, 4, 5, 3}, true, T::WarmPad, T::Bell, P::Up, 1.0, 0.8, T::Flute,
       0.45, true, false, false, 0.85, 0.35, 0.2, 11},
      {"snd_music_tide", 57, M::Minor, 72, 4, 72, {0, 5, 2, 6}, false, T::GlassPad, T::Pluck, P::UpDown, 0.5, 0.9,
       T::EPiano, 0.5, true, false, false, 0.7, 0.3, 0.25, 12},
      {"snd_music_meadow", 53, M::Major, 84, 4, 80, {0, 3, 1, 4}, false, T::HollowPad, T::Kalimba, P::Broken, 0.5, 0.85,
       T::Flute, 0.65, true, true, false, 0.6, 0.25, 0.15, 13},
      {"snd_music_dusk", 52, M::Minor, 58, 4, 88, {0, 3, 6, 2}, true, T::ChoirPad, T::None, P::Up, 1.0, 0.0, T::Bell,
       0.4, true, false, false, 0.9, 0.45, 0.3, 14},
      {"snd_music_kite", 55, M::Mixolydian, 92, 4, 68, {0, 6, 3, 0}, false, T::OrganPad, T::Pluck, P::Up, 0.25, 0.9,
       T::Flute, 0.6, true, true, true, 0.55, 0.22, 0.15, 15},
      {"snd_music_prism", 48, M::Lydian, 70, 4, 84, {0, 1, 4, 0}, true, T::GlassPad, T::Bell, P::UpDown, 0.5, 0.7,
       T::EPiano, 0.4, true, false, false, 0.8, 0.35, 0.35, 16},
      {"snd_music_waltz", 58, M::Major, 84, 3, 76, {0, 5, 3, 4}, false, T::WarmPad, T::Kalimba, P::Up, 1.0, 1.0,
       T::Flute, 0.7, true, false, false, 0.6, 0.28, 0.1, 17},
      {"snd_music_lantern", 49, M::Dorian, 76, 4, 90, {0, 3, 0, 6}, true, T::HollowPad, T::EPiano, P::Broken, 0.5, 0.6,
       T::Bell, 0.5, true, false, false, 0.75, 0.3, 0.3, 18},
      {"snd_music_harbor", 51, M::Major, 68, 4, 70, {0, 2, 3, 4}, true, T::ChoirPad, T::Pluck, P::UpDown, 0.5, 0.7,
       T::Flute, 0.6, true, false, false, 0.8, 0.35, 0.2, 19},
      {"snd_music_circuit", 54, M::Minor, 96, 4, 74, {0, 5, 6, 4}, false, T::GlassPad, T::EPiano, P::Up, 0.25, 1.0,
       T::Organ, 0.5, true, true, true, 0.5, 0.2, 0.25, 20},
      {"snd_music_pebble", 57, M::Major, 100, 4, 66, {0, 5, 3, 4}, false, T::WarmPad, T::Kalimba, P::Random, 0.5, 0.85,
       T::Pluck, 0.6, true, true, false, 0.55, 0.22, 0.2, 21},
      {"snd_music_cathedral", 50, M::Minor, 60, 4, 100, {0, 6, 5, 4}, true, T::OrganPad, T::None, P::Up, 1.0, 0.0,
       T::Flute, 0.4, true, false, false, 0.95, 0.5, 0.2, 22},
      {"snd_music_orchard", 55, M::Major, 90, 3, 78, {0, 3, 4, 0}, false, T::HollowPad, T::Pluck, P::Broken, 0.5, 0.8,
       T::Kalimba, 0.6, true, false, false, 0.6, 0.25, 0.15, 23},
      // The credits: brighter and quicker, with a light beat.
      {"snd_music_credits", 48, M::Major, 104, 4, 104, {0, 4, 5, 2, 3, 0, 3, 4}, false, T::WarmPad, T::Bell, P::Up, 0.25,
       0.9, T::Flute, 0.75, true, true, true, 0.6, 0.25, 0.25, 24},
      {"snd_music_mist", 59, M::Minor, 66, 4, 86, {0, 5, 3, 4}, true, T::ChoirPad, T::Pluck, P::UpDown, 1.0 / 3.0, 0.7,
       T::EPiano, 0.5, true, false, false, 0.85, 0.4, 0.35, 25},
      {"snd_music_aurora", 56, M::Lydian, 80, 4, 82, {0, 1, 4, 5}, true, T::GlassPad, T::Bell, P::Broken, 0.5, 0.8,
       T::Flute, 0.55, true, true, false, 0.75, 0.3, 0.25, 26},
  };
  return styles;
}

const int* ModeSteps(Mode m) {
  static const int kMajor[7] = {0, 2, 4, 5, 7, 9, 11}, kMinor[7] = {0, 2, 3, 5, 7, 8, 10},
                   kDorian[7] = {0, 2, 3, 5, 7, 9, 10}, kLydian[7] = {0, 2, 4, 6, 7, 9, 11},
                   kMixolydian[7] = {0, 2, 4, 5, 7, 9, 10};
  switch (m) {
    case Mode::Minor: return kMinor;
    case Mode::Dorian: return kDorian;
    case Mode::Lydian: return kLydian;
    case Mode::Mixolydian: return kMixolydian;
    default: return kMajor;
  }
}

int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The MIDI note of scale step `step` (0 = the tonic, 7 = an octave up, negative below).
int StepPitch(const Style& s, int step) {
  int octave = FloorDiv(step, 7);
  return s.root + 12 * octave + ModeSteps(s.mode)[step - 7 * octave];
}

// The pitch of pitch class `pc` in [low, low + 12).
int InRange(int pc, int low) { return low + ((pc - low) % 12 + 12) % 12; }

const Voice& ToneVoice(Tone t) {
  static const Wave warm({1, .45f, .28f, .17f, .11f, .07f, .05f, .03f});
  static const Wave hollow({1, 0, .35f, 0, .18f, 0, .1f, 0, .05f});
  static const Wave choir({1, .55f, .7f, .45f, .2f, .12f, .07f, .04f});
  static const Wave organ({1, .5f, .3f, .15f, 0, .08f, 0, .05f});
  static const Wave flute({1, .12f, .04f, .02f});
  static const Wave pluck({1, .5f, .33f, .2f, .12f, .08f});
  auto table = [](const Wave& w, Envelope e, int unison, double detune, double spread) {
    Voice v;
    v.wave = &w;
    v.env = e;
    v.unison = unison;
    v.detuneCents = detune;
    v.spread = spread;
    return v;
  };
  auto fm = [](double ratio, double index, double indexDecay, Envelope e, int unison, double detune) {
    Voice v;
    v.fmRatio = ratio;
    v.fmIndex = index;
    v.fmIndexDecay = indexDecay;
    v.env = e;
    v.unison = unison;
    v.detuneCents = detune;
    v.spread = 0.4;
    return v;
  };
  static const Voice kVoices[] = {
      /* None      */ Voice{},
      /* WarmPad   */ table(warm, {1.5, 2.0, 0.85, 1.0}, 3, 8, 0.6),
      /* HollowPad */ table(hollow, {1.2, 2.0, 0.9, 1.0}, 2, 6, 0.5),
      /* ChoirPad  */ [&] {
        Voice v = table(choir, {1.8, 2.0, 0.9, 1.2}, 3, 10, 0.7);
        v.vibratoHz = 4.5;
        v.vibratoCents = 6;
        return v;
      }(),
      /* GlassPad  */ fm(2.0, 0.8, 3.0, {0.8, 3.0, 0.6, 1.0}, 2, 5),
      /* OrganPad  */ table(organ, {0.4, 1.0, 0.95, 0.6}, 2, 3, 0.4),
      /* Flute     */ [&] {
        Voice v = table(flute, {0.08, 0.5, 0.85, 0.35}, 1, 0, 0);
        v.vibratoHz = 5.0;
        v.vibratoCents = 14;
        v.vibratoDelay = 0.25;
        v.glideSemitones = -0.3;
        v.glideTime = 0.04;
        return v;
      }(),
      /* Bell      */ fm(3.5, 2.2, 0.5, {0.003, 1.0, 0.0, 0.6}, 1, 0),
      /* Pluck     */ table(pluck, {0.004, 0.35, 0.0, 0.25}, 1, 0, 0),
      /* Kalimba   */ fm(3.0, 1.4, 0.06, {0.002, 0.6, 0.0, 0.4}, 1, 0),
      /* EPiano    */ fm(1.0, 1.6, 0.7, {0.004, 1.5, 0.2, 0.5}, 2, 4),
      /* Organ     */ [&] {
        Voice v = table(organ, {0.03, 0.5, 0.9, 0.2}, 1, 0, 0);
        v.vibratoHz = 5.5;
        v.vibratoCents = 8;
        return v;
      }(),
  };
  return kVoices[static_cast<int>(t)];
}

const Voice& BassVoice() {
  static const Wave wave({1, .25f, .08f});
  static const Voice v = [] {
    Voice b;
    b.wave = &wave;
    b.env = {0.04, 0.8, 0.7, 0.3};
    return b;
  }();
  return v;
}

// A melodic note: where it starts in its phrase (beats), how long it lasts, its scale step.
struct PhraseNote {
  double start, length;
  int step;
};
using Phrase = std::vector<PhraseNote>;

// Rhythms of one bar, in beats.
const std::vector<std::vector<double>>& Cells(int beats) {
  static const std::vector<std::vector<double>> four = {{4},       {2, 2},    {3, 1},       {2, 1, 1},   {1, 1, 2},
                                                        {1.5, .5, 2}, {1, 1, 1, 1}, {2, 1.5, .5}, {1, 2, 1}},
                                                three = {{3}, {2, 1}, {1, 1, 1}, {1, 2}, {1.5, .5, 1}};
  return beats == 3 ? three : four;
}

// A two-bar phrase: a random walk over the scale between an octave and two above the
// tonic, busier with `density`, resting now and then, ending on a long note.
Phrase MakePhrase(const Style& s, Rng& rng, int startStep) {
  const auto& cells = Cells(s.beats);
  Phrase p;
  int step = startStep;
  static const int kMoves[] = {-2, -1, -1, 0, 1, 1, 2, 3, -3, 1, -1};
  for (int bar = 0; bar < 2; ++bar) {
    // Busy styles draw from the whole list; calm ones from its first, longer cells.
    const int choices = std::max(2, static_cast<int>(cells.size() * (0.35 + 0.65 * s.melodyDensity)));
    const std::vector<double>& cell = bar == 1 && rng.Chance(0.5) ? cells[rng.Below(2)] : cells[rng.Below(choices)];
    double at = bar * s.beats;
    for (size_t c = 0; c < cell.size(); ++c) {
      const double len = cell[c];
      const bool last = bar == 1 && c + 1 == cell.size();
      if (!p.empty() && !last && rng.Chance(0.18 * (1.0 - s.melodyDensity) + 0.05)) {
        at += len;  // a rest
        continue;
      }
      step = std::clamp(step + kMoves[rng.Below(11)], 6, 15);
      p.push_back({at, len, step});
      at += len;
    }
  }
  return p;
}

// The step nearest to `step` that is a tone of the chord on `degree`.
int NearestChordStep(int step, int degree) {
  for (int d = 0; d < 4; ++d)
    for (int sign : {-1, 1}) {
      int candidate = step + sign * d;
      int rel = ((candidate - degree) % 7 + 7) % 7;
      if (rel == 0 || rel == 2 || rel == 4) return candidate;
    }
  return step;
}

}  // namespace

MusicTrack ComposeMusic(int soundIndex) {
  const Style& s = Styles().at(static_cast<size_t>(soundIndex));
  Rng rng(s.seed);
  const double beat = 60.0 / s.bpm, bar = beat * s.beats;
  const int bars = static_cast<int>(std::ceil(s.seconds / bar));
  const double ringOut = 5.0;
  Mix mix(static_cast<size_t>((bars * bar + ringOut) * synth::kRate));

  const int intro = std::max(2, bars / 10);
  const int lastChordBar = bars - 2;  // the closing tonic holds the last two bars
  const Phrase phraseA = MakePhrase(s, rng, 9), phraseB = MakePhrase(s, rng, 11);
  std::vector<int> arpOrder;
  const Voice& padVoice = ToneVoice(s.pad);
  const Sends padSends{0.45, 0.0}, bassSends{0.1, 0.0};
  const Sends arpSends{0.3, s.echo}, melodySends{0.35, s.echo};

  for (int b = 0; b < bars; ++b) {
    const bool closing = b >= lastChordBar;
    const int degree = closing ? 0 : s.chords[static_cast<size_t>(b) % s.chords.size()];
    const double t0 = b * bar;
    const double held = closing ? (bars - b) * bar : bar;

    // Pad: the chord in close position around middle C.
    std::vector<int> chord;
    for (int k = 0; k < (s.sevenths && !closing ? 4 : 3); ++k) chord.push_back(InRange(StepPitch(s, degree + 2 * k), 55));
    std::sort(chord.begin(), chord.end());
    if (b <= lastChordBar)
      for (size_t k = 0; k < chord.size(); ++k)
        synth::AddNote(mix, padVoice, t0, held + 0.3, chord[k], 0.14, (k % 2 ? 0.25 : -0.25), padSends);

    // Bass: the chord's root, with its fifth in the second half of busier bars.
    if (s.bass && b >= intro && b <= lastChordBar) {
      const int rootNote = InRange(StepPitch(s, degree), 36);
      if (closing || s.beats == 3 || s.bpm < 80) {
        synth::AddNote(mix, BassVoice(), t0, held * 0.95, rootNote, 0.2, 0, bassSends);
      } else {
        synth::AddNote(mix, BassVoice(), t0, bar * 0.45, rootNote, 0.2, 0, bassSends);
        const int fifth = InRange(StepPitch(s, degree + 4), 36);
        synth::AddNote(mix, BassVoice(), t0 + bar * 0.5, bar * 0.45, b % 2 ? fifth : rootNote, 0.17, 0, bassSends);
      }
    }

    // Arpeggio over the chord an octave up.
    if (s.arp != Tone::None && b >= intro && !closing) {
      std::vector<int> notes = chord;
      for (int& n : notes) n += 12;
      notes.push_back(notes.front() + 12);
      const int count = static_cast<int>(notes.size());
      if (arpOrder.empty() || b % static_cast<int>(s.chords.size()) == 0) {
        arpOrder.clear();
        switch (s.pattern) {
          case Pattern::Up: for (int i = 0; i < count; ++i) arpOrder.push_back(i); break;
          case Pattern::UpDown:
            for (int i = 0; i < count; ++i) arpOrder.push_back(i);
            for (int i = count - 2; i > 0; --i) arpOrder.push_back(i);
            break;
          case Pattern::Broken: arpOrder = {0, 2, 1, 3, 2, 4 % count}; break;
          case Pattern::Random:
            for (int i = 0; i < 8; ++i) arpOrder.push_back(rng.Below(count));
            break;
        }
      }
      const int steps = static_cast<int>(std::lround(s.beats / s.arpStep));
      for (int i = 0; i < steps; ++i) {
        if (!rng.Chance(s.arpDensity)) continue;
        const double at = i * s.arpStep;
        const bool onBeat = std::fabs(at - std::round(at)) < 1e-6;
        const int note = notes[static_cast<size_t>(arpOrder[static_cast<size_t>(i) % arpOrder.size()])];
        synth::AddNote(mix, ToneVoice(s.arp), t0 + at * beat, s.arpStep * beat * 1.5, note, onBeat ? 0.11 : 0.08,
                       i % 2 ? 0.35 : -0.35, arpSends);
      }
    }

    // Melody: phrases A B A B' in eight-bar blocks, then four bars of rest.
    const int fromMelody = b - intro - 4;
    if (s.melody != Tone::None && fromMelody >= 0 && b < lastChordBar && fromMelody % 12 < 8 && fromMelody % 2 == 0) {
      const int slot = (fromMelody % 12) / 2;  // 0 .. 3 within the block
      const Phrase& phrase = slot % 2 ? phraseB : phraseA;
      for (size_t i = 0; i < phrase.size(); ++i) {
        const PhraseNote& n = phrase[i];
        const int phraseBar = static_cast<int>(n.start / s.beats);
        if (b + phraseBar >= lastChordBar) break;
        const int chordDegree = s.chords[static_cast<size_t>(b + phraseBar) % s.chords.size()];
        int step = n.step;
        const double inBar = n.start - phraseBar * s.beats;
        if (inBar == 0 || inBar * 2 == s.beats) step = NearestChordStep(step, chordDegree);
        if (slot == 3 && i + 1 == phrase.size()) step = 7;  // the block closes on the tonic
        synth::AddNote(mix, ToneVoice(s.melody), t0 + n.start * beat, n.length * beat * 0.92, StepPitch(s, step), 0.2,
                       0.1, melodySends);
      }
    }

    // A light beat for the quicker tracks.
    if (b >= intro + 2 && b < lastChordBar) {
      if (s.kick)
        for (int k = 0; k < s.beats; k += 2) synth::AddKick(mix, t0 + k * beat, 0.35, Sends{0.05, 0.0});
      if (s.shaker)
        for (int k = 0; k < s.beats * 2; ++k)
          synth::AddShaker(mix, rng, t0 + k * beat / 2, k % 2 ? 0.05 : 0.08, k % 2 ? 0.3 : -0.2, Sends{0.15, 0.0});
    }
  }

  const double echoTime = std::min(0.75 * beat, 0.6);  // a dotted eighth
  synth::ApplyEffects(mix, s.roomSize, 0.5, s.reverb, echoTime, 0.4, s.echo > 0 ? 0.6 : 0.0);
  return {s.name, synth::Master(mix, 0.09, 0.7, 1.0, 3.0)};
}

}  // namespace gamemedia
