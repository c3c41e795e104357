// The mixer: turns the playing sources of the current context into interleaved device
// samples. Linear resampling in 14-bit fixed point, distance models, cone, doppler,
// panning over the device's speaker layout and linear gain ramps between updates.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "audio/al_internal.h"
#include "core/console.h"

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
// Speaker kinds, which are also the column numbers of a panning row. They do not give the place of
// a channel in the output; the layout's order does that.
constexpr int kFL = 0, kFR = 1, kFC = 2, kLFE = 3, kBL = 4, kBR = 5, kBC = 6, kSL = 7, kSR = 8;

// The mixer's state: one instance, g_mixer, written on the mixer thread (lastMix also by the
// main thread's first audio tick).
struct MixerState {
  // The float mix of one call (frames x device channels) and one source's resampled
  // channels; both only grow, and live as long as the process.
  std::vector<float> mix;
  std::vector<float> scratch;
  std::atomic<int64_t> lastMix{0};  // when the last mix ended, microseconds (AL_TimingTime); 0: never
};
MixerState g_mixer;

// degrees and kinds run in parallel, one entry per speaker that takes part in panning.
// ALu_BuildPanning pans between neighbours, so the angles must ascend. order lists the speaker
// kind of each interleaved output channel and may hold kinds that have no angle, such as kLFE.
struct Layout {
  int speakers;
  float degrees[8];  // in angle order, 0 ahead, positive to the right
  int kinds[8];
  int outputs;
  int order[9];
};

const Layout kMono = {1, {0}, {kFC}, 1, {kFC}};
const Layout kStereo = {2, {-90, 90}, {kFL, kFR}, 2, {kFL, kFR}};
const Layout kQuad = {4, {-135, -45, 45, 135}, {kBL, kFL, kFR, kBR}, 4, {kFL, kFR, kBL, kBR}};
// kLFE is an output but has no angle, so its panning column stays 0 and ALu_ComputeSourceParams
// gives it the source's full gain instead.
const Layout k51 = {5, {-110, -30, 0, 30, 110}, {kBL, kFL, kFC, kFR, kBR}, 6,
                    {kFL, kFR, kFC, kLFE, kBL, kBR}};
const Layout k61 = {6, {-90, -30, 0, 30, 90, 180}, {kSL, kFL, kFC, kFR, kSR, kBC}, 7,
                    {kFL, kFR, kFC, kLFE, kSL, kSR, kBC}};
const Layout k71 = {7, {-150, -90, -30, 0, 30, 90, 150}, {kBL, kSL, kFL, kFC, kFR, kSR, kBR}, 8,
                    {kFL, kFR, kFC, kLFE, kSL, kSR, kBL, kBR}};

const Layout& LayoutFor(int format) {
  switch (format) {
    case AL_FORMAT_MONO8: case AL_FORMAT_MONO16: case AL_FORMAT_MONO_FLOAT32: return kMono;
    case AL_FORMAT_QUAD8: case AL_FORMAT_QUAD16: case AL_FORMAT_QUAD32: return kQuad;
    case AL_FORMAT_51CHN8: case AL_FORMAT_51CHN16: case AL_FORMAT_51CHN32: return k51;
    case AL_FORMAT_61CHN8: case AL_FORMAT_61CHN16: case AL_FORMAT_61CHN32: return k61;
    case AL_FORMAT_71CHN8: case AL_FORMAT_71CHN16: case AL_FORMAT_71CHN32: return k71;
    default: return kStereo;
  }
}

inline float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// A zero vector stays zero instead of dividing by 0. ALu_ComputeSourceParams relies on this for a
// source without a direction and for one at the listener's own position.
inline void Normalize(float* v) {
  float len = std::sqrt(Dot(v, v));
  if (len > 0.0f) {
    v[0] /= len;
    v[1] /= len;
    v[2] /= len;
  }
}

inline void Cross(const float* a, const float* b, float* out) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

template <int B>
inline float Sample(const uint8_t* p) {
  // 8-bit samples are unsigned around 128: 0 gives -1.0, 128 gives 0 and 255 gives about 0.992.
  if constexpr (B == 1) {
    return (static_cast<int>(*p) - 128) * (1.0f / 128.0f);
  } else if constexpr (B == 2) {
    int16_t v;
    // memcpy because a sample may lie at an address not aligned for its type.
    std::memcpy(&v, p, 2);
    return v * (1.0f / 32768.0f);
  } else {
    float v;
    std::memcpy(&v, p, 4);
    return v;
  }
}

// Moves the position onto a frame that exists: wraps a looping buffer, walks a queue.
// False when the data has ended.
template <int C, int B>
inline bool Settle(const ALCbuffer*& buf, uint32_t& pos, const ALCsource* s) {
  // A loop, not a single test: a large step can pass several short queued buffers at once, and a
  // buffer with no frames is walked past in the same way.
  while (pos >= static_cast<uint32_t>(buf->frameCount)) {
    uint32_t count = static_cast<uint32_t>(buf->frameCount);
    // Requiring count > loopStart keeps the modulo from dividing by zero. With 1000 frames and a
    // loop start of 200, position 1850 becomes 200 + 850 % 800 = 250.
    if (s->looping && count > buf->loopStart) {
      pos = buf->loopStart + (pos - count) % (count - buf->loopStart);
    } else {
      // A buffer has one set of links, for the queue it sits in. If that queue belongs to another
      // source, following the link would play the other source's data, so the buffer then counts
      // as having no successor.
      const ALCbuffer* next = buf->queuedOn == s ? buf->queueNext : nullptr;
      // A queued buffer of another layout would be read with the wrong frame size.
      if (!next || next->channels != C || next->bytesPerSample != B) return false;
      pos = next->loopStart + (pos - count);
      buf = next;
    }
  }
  return true;
}

// Resamples up to m frames into out and returns how many are usable. It works on copies of the
// position and fraction and leaves the source untouched; ALu_AdvanceSources moves the real
// position later, so both must use the same step.
template <int C, int B>
int FetchT(float* out, int m, const ALCbuffer* f, const ALCsource* s, uint32_t step) {
  const ALCbuffer* buf = f;
  uint32_t pos = s->playPos, frac = s->fraction;
  // An offset set past the end must not be read from.
  if (!Settle<C, B>(buf, pos, s)) return 0;
  for (int k = 0; k < m; ++k) {
    uint32_t count = static_cast<uint32_t>(buf->frameCount);
    uint32_t nextPos = pos + 1;
    // Picks the second frame for the interpolation. Past the last frame it wraps to the loop start
    // if the source loops; otherwise the last frame is paired with itself, so that nothing beyond
    // the data is read.
    if (nextPos >= count) nextPos = (s->looping && count > buf->loopStart) ? buf->loopStart + (nextPos - count) % (count - buf->loopStart) : pos;
    const uint8_t* cur = buf->data + static_cast<size_t>(pos) * (C * B);
    const uint8_t* nxt = buf->data + static_cast<size_t>(nextPos) * (C * B);
    float t = static_cast<float>(frac) * (1.0f / 16384.0f);
    for (int ch = 0; ch < C; ++ch) {
      float a = Sample<B>(cur + ch * B), b = Sample<B>(nxt + ch * B);
      out[k * C + ch] = a * (1.0f - t) + b * t;
    }
    frac += step;
    // The bits above the low 14 are whole frames. A fraction of 16000 plus a step of 15052 is
    // 31052: one frame forward, with 14668 left as the new fraction.
    pos += frac >> 14;
    frac &= 16383;
    // The frame written in the step that reaches the end is not counted.
    if (!Settle<C, B>(buf, pos, s)) return k;
  }
  return m;
}

typedef int (*FetchFn)(float*, int, const ALCbuffer*, const ALCsource*, uint32_t);

// Covers one or two channels with 1, 2 or 4 bytes per sample. Any other layout gives nullptr,
// which the caller must test before calling.
FetchFn FetchFor(int channels, int bytes) {
  static const FetchFn table[2][3] = {
      {FetchT<1, 1>, FetchT<1, 2>, FetchT<1, 4>},
      {FetchT<2, 1>, FetchT<2, 2>, FetchT<2, 4>},
  };
  int bi = bytes == 1 ? 0 : bytes == 2 ? 1 : bytes == 4 ? 2 : -1;
  if (channels < 1 || channels > 2 || bi < 0) return nullptr;
  return table[channels - 1][bi];
}

// Adds c interleaved source channels to the C device channels of mix. R holds the gains the
// previous update ended on, G the new ones; the gain moves in a line over L frames and then stays
// constant. N is the number of frames fetched and can be smaller than L when the source ends
// early.
void MixSourceChannels(int c, const float* scratch, int C, float* mix, float* R, const float* G,
                       int L, int N) {
  for (int i = 0; i < c; ++i) {
    for (int j = 0; j < C; ++j) {
      float w = c == 1 ? 1.0f : ALu_StereoWeight(C, i, j);
      float g = R[j] * w;
      float target = G[j] * w;
      // With L = 0, on the first mix of a start, there is no ramp and the gain in R applies at
      // once. ALu_Mix has filled R with the current gains by then.
      float delta = L > 0 ? (target - g) / static_cast<float>(L) : 0.0f;
      int ramped = 0;
      if (std::fabs(delta) > 1.1920929e-7f) {
        ramped = std::min(N, L);
        for (int k = 0; k < ramped; ++k) {
          mix[k * C + j] += g * scratch[k * c + i];
          g += delta;
        }
        if (ramped == L) g = G[j];
        R[j] = g;
      }
      // The constant part begins where the ramp stopped. Gains of 0.001 or less are skipped to
      // save the loop.
      if (std::fabs(g) > 0.001f)
        for (int k = ramped; k < N; ++k) mix[k * C + j] += g * scratch[k * c + i];
    }
  }
}

}  // namespace

int64_t ALu_LastMixTime() { return g_mixer.lastMix.load(); }
void ALu_SetLastMixTime(int64_t t) { g_mixer.lastMix = t; }

// Inverse of the index computed in ALu_ComputeSourceParams, for p from 0 to 511; in that range no
// divisor reaches 0. Each quarter has 128 steps: 0 is ahead, 64 is 45 degrees right, 128 right,
// 256 behind (-180 degrees) and 448 is 45 degrees left.
float ALu_PanIndexToAngle(int p) {
  float fp = static_cast<float>(p);
  if (p < 128) return std::atan(fp / (128.0f - fp));
  if (p < 256) return std::atan((fp - 128.0f) / (256.0f - fp)) + kHalfPi;
  if (p < 384) return std::atan((fp - 256.0f) / (384.0f - fp)) - kPi;
  return std::atan((fp - 384.0f) / (512.0f - fp)) - kHalfPi;
}

// Share of channel i of a stereo source in output channel j. Left and right go to the front, side
// and back outputs of their own side, while outputs 2 and 3 (centre and LFE in the six and eight
// channel layouts) take half of each.
float ALu_StereoWeight(int C, int i, int j) {
  switch (C) {
    case 1: return 0.5f;
    case 2: return j == i ? 1.0f : 0.0f;
    case 4: return (j % 2 == i) ? 1.0f : 0.0f;
    case 6:
      if (j == 2 || j == 3) return 0.5f;
      return (j == i || j == i + 4) ? 1.0f : 0.0f;
    case 8:
      if (j == 2 || j == 3) return 0.5f;
      return (j == i || j == i + 4 || j == i + 6) ? 1.0f : 0.0f;
    default: return 0.0f;
  }
}

// A 44100 Hz buffer on a 48000 Hz device at pitch 1 gives 0.91875 * 16384 = 15052.
uint32_t ALu_Step(const ALCsource* s, const ALCbuffer* f, const ALCdevice_struct* d, float pf) {
  float step = pf * s->pitch * static_cast<float>(f->frequency) / static_cast<float>(d->frequency) * 16384.0f;
  // Written as a negation so that NaN is caught along with zero and negative values. A step of 0
  // holds the source on its frame.
  if (!(step > 0.0f)) return 0;
  // 4294967040 is the largest float below 2^32; converting a larger value to uint32_t would be
  // undefined.
  if (step >= 4294967040.0f) return 4294967040u;
  return static_cast<uint32_t>(step);
}

// Fills the table that ALu_ComputeSourceParams reads, so it must run before the first mix and
// again if the format changes. Each row holds the gains per speaker kind for one direction.
void ALu_BuildPanning(ALCdevice_struct* d) {
  const Layout& lay = LayoutFor(d->format);
  d->numChannels = lay.outputs;
  std::memset(d->panning, 0, sizeof d->panning);
  float ang[8];
  for (int s = 0; s < lay.speakers; ++s) ang[s] = lay.degrees[s] * kPi / 180.0f;
  for (int p = 0; p < 512; ++p) {
    float* row = d->panning[p];
    if (lay.speakers == 1) {
      row[lay.kinds[0]] = 1.0f;
      continue;
    }
    float a = ALu_PanIndexToAngle(p);
    bool found = false;
    for (int s = 0; s + 1 < lay.speakers; ++s) {
      if (ang[s] <= a && a < ang[s + 1]) {
        // Maps the place between two speakers to 0..90 degrees, so that the squares of the cosine
        // and sine gains add up to 1 and the power stays even. In stereo, straight ahead gives 45
        // degrees and about 0.707 on each side.
        float t = (a - ang[s]) * kHalfPi / (ang[s + 1] - ang[s]);
        row[lay.kinds[s]] = std::cos(t);
        row[lay.kinds[s + 1]] = std::sin(t);
        found = true;
        break;
      }
    }
    // The direction lies in the gap behind, between the last speaker and the first. A full turn is
    // added to keep the arithmetic ascending: in stereo, 135 degrees gives 45 / 180 of the gap,
    // about 0.924 right and 0.383 left.
    if (!found) {
      int last = lay.speakers - 1;
      if (a < ang[0]) a += 2.0f * kPi;
      float t = (a - ang[last]) * kHalfPi / (ang[0] + 2.0f * kPi - ang[last]);
      row[lay.kinds[last]] = std::cos(t);
      row[lay.kinds[0]] = std::sin(t);
    }
  }
  for (int i = 0; i < 9; ++i) d->speakerToChannel[i] = i < lay.outputs ? lay.order[i] : 0;
}

// Computes the target gain per output channel in G and the pitch factor in P from the source and
// listener state. It only reads that state; ALu_Mix stores the results for ramping. The caller
// must hold the context lock.
void ALu_ComputeSourceParams(ALCsource* S, ALCcontext* ctx, ALCdevice_struct* dev, float g,
                             float* G, float* P) {
  const ALClistener& L = ctx->listener;
  float rel[3], dir[3], svel[3], lvel[3];
  if (!S->relative) {
    float at[3] = {L.at[0], L.at[1], L.at[2]}, up[3] = {L.up[0], L.up[1], L.up[2]}, right[3];
    Normalize(at);
    Normalize(up);
    Cross(at, up, right);
    Normalize(right);
    float d[3] = {S->position[0] - L.position[0], S->position[1] - L.position[1],
                  S->position[2] - L.position[2]};
    // Into listener axes: x to the right, y up and z backwards, so a point ahead has a negative z.
    auto toListener = [&](const float* w, float* out) {
      out[0] = Dot(right, w);
      out[1] = Dot(up, w);
      out[2] = -Dot(at, w);
    };
    toListener(d, rel);
    toListener(S->direction, dir);
    toListener(S->velocity, svel);
    toListener(L.velocity, lvel);
  } else {
    // A relative source is already given in listener axes, and its velocity is measured against
    // the listener, whose own velocity is therefore 0.
    for (int i = 0; i < 3; ++i) {
      rel[i] = S->position[i];
      dir[i] = S->direction[i];
      svel[i] = S->velocity[i];
      lvel[i] = 0.0f;
    }
  }
  float x = rel[0], z = rel[2];
  float toL[3] = {-rel[0], -rel[1], -rel[2]};
  Normalize(toL);
  Normalize(dir);
  float dist = std::sqrt(Dot(rel, rel));

  // Attenuation by the source's own distance model.
  float r = S->referenceDistance, M = S->maxDistance, R = S->rolloff;
  float clamped = std::min(std::max(dist, r), M);
  // With reference distance 1 and rolloff 1, a distance of 4 gives 0.25. A divisor of zero or less
  // yields no attenuation.
  auto inverse = [&](float e) {
    float t = (e - r) * R + r;
    return (r > 0.0f && t > 0.0f) ? r / t : 1.0f;
  };
  auto linear = [&](float e) { return M == r ? 1.0f : 1.0f - (std::min(e, M) - r) * R / (M - r); };
  auto exponent = [&](float e) { return (e > 0.0f && r > 0.0f) ? std::pow(e / r, -R) : 1.0f; };
  float a = 1.0f;
  switch (S->distanceModel) {
    case AL_INVERSE_DISTANCE: a = inverse(dist); break;
    case AL_INVERSE_DISTANCE_CLAMPED: a = M < r ? 1.0f : inverse(clamped); break;
    case AL_LINEAR_DISTANCE: a = linear(dist); break;
    case AL_LINEAR_DISTANCE_CLAMPED: a = M < r ? 1.0f : linear(clamped); break;
    case AL_EXPONENT_DISTANCE: a = exponent(dist); break;
    case AL_EXPONENT_DISTANCE_CLAMPED: a = M < r ? 1.0f : exponent(clamped); break;
    default: break;
  }

  // Cone.
  float angle = 90.0f;
  if (Dot(dir, dir) > 0.0f) {
    // Rounding can push the dot product of two unit vectors just past 1, where acos returns NaN.
    float c = std::max(-1.0f, std::min(1.0f, Dot(toL, dir)));
    angle = std::acos(c) * 180.0f / kPi;
  }
  float cone = 1.0f, I = S->coneInner, O = S->coneOuter, K = S->coneOuterGain;
  // Between the two angles the gain goes in a line from 1 to K: inner 60, outer 120, K 0.5 and an
  // angle of 90 give 0.75. Equal angles take K directly, which avoids dividing by 0.
  if (I <= angle && angle <= O) cone = O > I ? 1.0f + (K - 1.0f) * (angle - I) / (O - I) : K;
  else if (angle > O) cone = K;

  float q = cone * a * g;
  // The order matters: the minimum is applied last and wins if it exceeds the maximum, and the
  // listener's gain comes after both, so it can take the result outside these limits.
  q = std::min(q, S->maxGain);
  q = std::max(q, S->minGain);
  q *= L.gain;

  int C = dev->numChannels;
  for (int i = 0; i < 9; ++i) G[i] = 0.0f;
  // No panning or doppler here, but q still carries the distance and cone attenuation.
  if (S->nonSpatial) {
    *P = 1.0f;
    for (int i = 0; i < C && i < 9; ++i) G[i] = q;
    return;
  }

  // Doppler.
  float D = S->dopplerFactor * ctx->dopplerFactor;
  if (D == 0.0f) {
    *P = 1.0f;
  } else {
    // Velocities are projected on the line from source to listener, so a positive vs means
    // approaching. Both are kept 1 short of the limit, or the divisor could reach 0 or change
    // sign. At speed 343.3 and D = 1, approaching at 34.33 gives a pitch factor of about 1.11.
    float s = ctx->speedOfSound * ctx->dopplerVelocity, limit = s / D;
    float vl = Dot(toL, lvel), vs = Dot(toL, svel);
    if (vl >= limit) vl = limit - 1.0f;
    if (vl <= -limit) vl = 1.0f - limit;
    if (vs >= limit) vs = limit - 1.0f;
    if (vs <= -limit) vs = 1.0f - limit;
    *P = (s - D * vl) / (s - D * vs);
  }

  // Panning.
  float e = std::max(dist, r);
  if (e > 0.0f) {
    x /= e;
    z /= e;
  }
  float f = -z, sum = std::fabs(f) + std::fabs(x);
  // Index within one quarter, then mirrored for behind and for left. Equal parts right and behind
  // give 64, then 256 - 64 = 192, which is 135 degrees. The final modulo brings 512 back to 0.
  int p = sum == 0.0f ? 0 : static_cast<int>(128.0f * std::fabs(x) / sum + 0.5f);
  if (f < 0.0f) p = 256 - p;
  if (x < 0.0f) p = 512 - p;
  p = ((p % 512) + 512) % 512;
  float w = std::sqrt(x * x + z * z);
  float spread = 1.0f / std::sqrt(static_cast<float>(C));
  for (int i = 0; i < C && i < 9; ++i) {
    int k = dev->speakerToChannel[i];
    // Blends the panned gain with an even spread. In stereo, a source straight right at half its
    // reference distance has w = 0.5: about 0.854 right and 0.354 left.
    G[i] = k == kLFE ? q : (dev->panning[p][k] * w + spread * (1.0f - w)) * q;
  }
}

void ALu_Mix(ALCdevice_struct* dev, void* out, int n) {
  ALCcontext* ctx = alcGetCurrentContext();
  if (!ctx || n <= 0) return;
  // Held for the whole mix but released before ALu_AdvanceSources, so a source can be started
  // between the two; pendingStart covers that case.
  MutexLock hold(ctx->lock);

  ALCsource* stackList[256];
  std::vector<ALCsource*> heapList;
  ALCsource** list = stackList;
  int count = 0, maxChannels = 1;
  if (ctx->sources.size() > 256) {
    heapList.resize(ctx->sources.size());
    list = heapList.data();
  }
  for (ALCsource* s : ctx->sources) {
    // Cleared for each source, even those not mixed, because a start that came before this mix may
    // be advanced after it.
    s->pendingStart = false;
    // A source the device's mask excludes is not heard, yet ALu_AdvanceSources still moves it on.
    if (s->state != AL_PLAYING || !s->current || !(s->listenerMask & dev->mask)) continue;
    list[count++] = s;
    maxChannels = std::max(maxChannels, s->current->channels);
  }

  int C = AL_FormatChannels(dev->format), B = AL_FormatBytes(dev->format);
  if (C <= 0) C = dev->numChannels;
  size_t mixSize = static_cast<size_t>(C) * n;
  if (g_mixer.mix.size() < mixSize) g_mixer.mix.resize(mixSize);
  if (g_mixer.scratch.size() < static_cast<size_t>(maxChannels) * n)
    g_mixer.scratch.resize(static_cast<size_t>(maxChannels) * n);
  std::fill(g_mixer.mix.begin(), g_mixer.mix.begin() + static_cast<long>(mixSize), 0.0f);

  int64_t lastMix = g_mixer.lastMix.load();
  for (int i = 0; i < count; ++i) {
    ALCsource* S = list[i];
    ALCbuffer* F = S->current;
    int start = 0, m = n;
    S->delayedFrames = 0;
    if (S->playPos == 0 && lastMix > 0) {
      // A sound started between two updates begins where its start time falls.
      int64_t offset = (S->playTime - lastMix) * F->frequency / 1000000;
      if (offset >= 1 && offset < n) {
        start = static_cast<int>(offset);
        m = n - start;
        // ALu_AdvanceSources then moves the source by only the frames that were mixed, not by the
        // full update.
        S->delayedFrames = m;
      }
    }
    bool first = S->firstMix;
    int rampLength = m;
    if (first) {
      S->currentGain = S->gain;
      // Sets the previous gains to the current ones, so a new sound starts at its full level
      // instead of fading in from those of an earlier play.
      ALu_ComputeSourceParams(S, ctx, dev, S->gain, S->ramp, &S->ramp[9]);
      S->firstMix = false;
      rampLength = 0;
    }
    float G[9], P;
    ALu_ComputeSourceParams(S, ctx, dev, S->gain, G, &P);
    FetchFn fetch = FetchFor(F->channels, F->bytesPerSample);
    if (!fetch) {
      // Once per start, not every update: the message would flood the log.
      if (first)
        DebugConsole->Output("no mixing function for %d source channels %d source bytes\n", F->channels,
                             F->bytesPerSample);
      continue;
    }
    // Kept for ALu_AdvanceSources, which derives its step from it to land where the fetch got to.
    S->pitchFactor = P;
    int k = fetch(g_mixer.scratch.data(), m, F, S, ALu_Step(S, F, dev, P));
    MixSourceChannels(F->channels, g_mixer.scratch.data(), C, g_mixer.mix.data() + static_cast<size_t>(start) * C,
                      S->ramp, G, rampLength, std::min(k, m));
    // The targets become the starting gains of the next update's ramp.
    std::memcpy(S->ramp, G, sizeof G);
    S->ramp[9] = P;
    S->currentGain = S->gain;
  }

  if (B == 2) {
    int16_t* o = static_cast<int16_t*>(out);
    for (size_t i = 0; i < mixSize; ++i) {
      float v = g_mixer.mix[i] * 32768.0f;
      // Clamped before the conversion, since sources add up past full scale and a float outside
      // the int16_t range has no defined result. Even a plain 1.0 scales to 32768, one too many.
      v = v > 32767.0f ? 32767.0f : (v < -32768.0f ? -32768.0f : v);
      o[i] = static_cast<int16_t>(v);
    }
  } else if (B == 4) {
    std::memcpy(out, g_mixer.mix.data(), mixSize * sizeof(float));
  }
  g_mixer.lastMix = AL_TimingTime();
}

// Moves the playing sources on by the n frames just mixed, and must follow ALu_Mix for the same
// update, as it uses the delayedFrames and pitchFactor set there.
void ALu_AdvanceSources(ALCdevice_struct* dev, int n) {
  ALCcontext* ctx = alcGetCurrentContext();
  if (!ctx) return;
  MutexLock hold(ctx->lock);
  for (ALCsource* S : ctx->sources) {
    if (S->state != AL_PLAYING || !S->current) continue;
    // Started after this update's mix: nothing of it was heard yet.
    if (S->pendingStart) continue;
    ALCbuffer* F = S->current;
    uint64_t frames = S->delayedFrames > 0 ? static_cast<uint64_t>(S->delayedFrames) : static_cast<uint64_t>(n);
    // 64 bits, because the step alone can come close to 2^32. For 480 frames at step 15052 the
    // total is 7224960: 440 frames and a fraction of 16000.
    uint64_t total = frames * ALu_Step(S, F, dev, S->pitchFactor) + S->fraction;
    uint64_t pos = S->playPos + (total >> 14);
    S->fraction = static_cast<uint32_t>(total & 16383);
    while (pos >= static_cast<uint64_t>(F->frameCount)) {
      uint64_t count = static_cast<uint64_t>(F->frameCount);
      // Looping comes first, so a looping source with a queue repeats its current buffer and does
      // not reach the next one.
      if (S->looping && count > F->loopStart) {
        pos = F->loopStart + (pos - count) % (count - F->loopStart);
      } else if (S->queueFirst) {
        pos -= count;
        F = F->queuedOn == S ? F->queueNext : nullptr;
        // Counts each queued buffer that was played through, the last one included. When the queue
        // runs out, current is null and the source stops.
        S->processed++;
        S->current = F;
        if (!F) {
          pos = 0;
          S->state = AL_STOPPED;
          break;
        }
      } else {
        // Without a queue the source keeps its current buffer and goes back to frame 0.
        pos = 0;
        S->state = AL_STOPPED;
        break;
      }
    }
    S->playPos = static_cast<uint32_t>(pos);
  }
}
