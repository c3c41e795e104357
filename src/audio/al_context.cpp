// The AL layer's context, sources, buffers, listener and error state, the RIFF WAVE loader
// and the layer's start-up and shut-down.
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "audio/al_internal.h"
#include "platform/os.h"

namespace {

// The AL layer's own state: one instance, g_al. The atomic fields may be read from any
// thread that calls into the layer.
struct ALContextState {
  std::atomic<ALCcontext*> current{nullptr};  // the current context (alcMakeContextCurrent); null: none
  std::atomic<int> error{AL_NO_ERROR};        // the last error set since alGetError read it
  std::atomic<int64_t> audioTime{0};          // the audio system's clock, microseconds (AL_SetAudioTime)
  ALCcontext* startedContext = nullptr;       // the context AL_Startup made; AL_Shutdown ends it
  bool started = false;                       // between AL_Startup and AL_Shutdown
};
ALContextState g_al;

// Holds the current context's lock for an entry point's whole duration.
struct ContextLock {
  ALCcontext* ctx;
  // The context is read once and kept, so the destructor unlocks the same mutex even if another
  // context became current meanwhile. Without a context nothing is locked, and the entry points
  // have to cope with a null ctx.
  ContextLock() : ctx(g_al.current.load()) {
    if (ctx) ctx->lock.Lock();
  }
  ~ContextLock() {
    if (ctx) ctx->lock.Unlock();
  }
};

// Two runs of consecutive codes, mono and stereo. The layouts with more channels are refused as
// buffer data, although AL_FormatChannels and AL_FormatBytes know them.
bool IsBufferDataFormat(int format) {
  return (format >= AL_FORMAT_MONO8 && format <= AL_FORMAT_STEREO16) ||
         (format >= AL_FORMAT_MONO_FLOAT32 && format <= AL_FORMAT_STEREO_DOUBLE);
}

// A buffer that is queued or current on a live source must keep its samples.
bool BufferInUse(ALCcontext* ctx, ALCbuffer* b) {
  // The queue link answers at once; the scan finds buffers attached through AL_BUFFER, which sets
  // the current buffer without queueing it. Sources on the free list need no look, as DetachQueue
  // cleared theirs.
  if (b->queuedOn) return true;
  for (ALCsource* s : ctx->sources)
    if (s->current == b) return true;
  return false;
}

void FreeBuffer(ALCbuffer* b) {
  // Bit 0 is the ownership mark from alBufferOwnData. Without it the samples belong to the caller
  // and just the record is freed.
  if (b->flags & 1) std::free(const_cast<uint8_t*>(b->data));
  delete b;
}

// Takes every buffer off the source's queue and drops its current buffer.
void DetachQueue(ALCsource* s) {
  for (ALCbuffer* b = s->queueFirst; b;) {
    // The next link is read before it is cleared, or the walk would stop after one buffer. The
    // buffers themselves stay in the context's list.
    ALCbuffer* next = b->queueNext;
    b->queueNext = b->queuePrev = nullptr;
    b->queuedOn = nullptr;
    b = next;
  }
  s->queueFirst = s->queueLast = nullptr;
  s->queued = s->processed = 0;
  s->current = nullptr;
}

bool ValidFloat(float v) { return !std::isnan(v) && v >= 0.0f; }

}  // namespace

// ---- shared helpers ----------------------------------------------------------------------

int AL_FormatChannels(int format) {
  switch (format) {
    case AL_FORMAT_MONO8: case AL_FORMAT_MONO16: case AL_FORMAT_MONO_FLOAT32:
    case AL_FORMAT_MONO_DOUBLE:
      return 1;
    case AL_FORMAT_STEREO8: case AL_FORMAT_STEREO16: case AL_FORMAT_STEREO_FLOAT32:
    case AL_FORMAT_STEREO_DOUBLE:
      return 2;
    case AL_FORMAT_QUAD8: case AL_FORMAT_QUAD16: case AL_FORMAT_QUAD32: case 0x10004: case 0x10005:
      return 4;
    case AL_FORMAT_51CHN8: case AL_FORMAT_51CHN16: case AL_FORMAT_51CHN32:
      return 6;
    case AL_FORMAT_61CHN8: case AL_FORMAT_61CHN16: case AL_FORMAT_61CHN32:
      return 7;
    case AL_FORMAT_71CHN8: case AL_FORMAT_71CHN16: case AL_FORMAT_71CHN32:
      return 8;
    default:
      return 0;
  }
}

// Has to know the same codes as AL_FormatChannels: alBufferData divides by the product of the two
// results, for example 2 * 2 = 4 bytes per frame for stereo 16-bit.
int AL_FormatBytes(int format) {
  switch (format) {
    case AL_FORMAT_MONO8: case AL_FORMAT_STEREO8: case AL_FORMAT_QUAD8: case AL_FORMAT_51CHN8:
    case AL_FORMAT_61CHN8: case AL_FORMAT_71CHN8: case 0x10004:
      return 1;
    case AL_FORMAT_MONO16: case AL_FORMAT_STEREO16: case AL_FORMAT_QUAD16: case AL_FORMAT_51CHN16:
    case AL_FORMAT_61CHN16: case AL_FORMAT_71CHN16: case 0x10005:
      return 2;
    case AL_FORMAT_MONO_FLOAT32: case AL_FORMAT_STEREO_FLOAT32: case AL_FORMAT_QUAD32:
    case AL_FORMAT_51CHN32: case AL_FORMAT_61CHN32: case AL_FORMAT_71CHN32:
      return 4;
    case AL_FORMAT_MONO_DOUBLE: case AL_FORMAT_STEREO_DOUBLE:
      return 8;
    default:
      return 0;
  }
}

// The caller holds the context lock, since the list may change otherwise. A null context is
// accepted, which lets entry points pass theirs unchecked, and a deleted source is not found
// because it has left this list.
ALCsource* AL_FindSource(ALCcontext* ctx, int id) {
  if (!ctx || id <= 0) return nullptr;
  for (ALCsource* s : ctx->sources)
    if (s->id == id) return s;
  return nullptr;
}

ALCbuffer* AL_FindBuffer(ALCcontext* ctx, int id) {
  if (!ctx || id <= 0) return nullptr;
  for (ALCbuffer* b : ctx->buffers)
    if (b->id == id) return b;
  return nullptr;
}

void AL_SetError(int code) { g_al.error = code; }
int64_t AL_AudioTime() { return g_al.audioTime.load(); }
void AL_SetAudioTime(int64_t micros) { g_al.audioTime = micros; }
void AL_NoteFirstTick(int64_t micros) {
  if (ALu_LastMixTime() == 0) ALu_SetLastMixTime(micros);
}
int64_t AL_TimingTime() { return os::NowMicros(); }

// Reading and clearing are one atomic step, so an error that another thread sets at that moment is
// either returned or kept for the next call.
int alGetError() { return g_al.error.exchange(AL_NO_ERROR); }

// ---- context -------------------------------------------------------------------------------

ALCdevice_struct::ALCdevice_struct() : thread(new Thread()) {}

ALCdevice_struct::~ALCdevice_struct() { delete thread; }

ALCcontext* alcCreateContext(ALCdevice* device, const int*) {
  ALCcontext* ctx = new ALCcontext();
  ctx->device = device;
  return ctx;
}

bool alcMakeContextCurrent(ALCcontext* context) {
  g_al.current = context;
  return true;
}

ALCcontext* alcGetCurrentContext() { return g_al.current.load(); }

ALCdevice* alcGetContextsDevice(ALCcontext* context) { return context ? context->device : nullptr; }

void alcDestroyContext(ALCcontext* context) {
  if (!context) return;
  // Entry points called from here on find no context. If a different context is current, it stays
  // so.
  if (g_al.current.load() == context) g_al.current = nullptr;
  {
    // The inner block ends before the delete because the lock is a member of the context: it must
    // be released while it still exists.
    MutexLock hold(context->lock);
    for (ALCsource* s : context->sources) {
      // Clears the buffers' links to this source, so that no buffer points at a deleted one while
      // the lists are taken down.
      DetachQueue(s);
      delete s;
    }
    for (ALCsource* s : context->freeList) delete s;
    for (ALCbuffer* b : context->buffers) FreeBuffer(b);
    context->sources.clear();
    context->freeList.clear();
    context->buffers.clear();
  }
  delete context;
}

bool AL_Startup(int* argc, char** argv) {
  if (g_al.started || ((argc == nullptr) != (argv == nullptr))) return false;
  ALCdevice* device = alcOpenDevice(nullptr);
  ALCcontext* ctx = alcCreateContext(device, nullptr);
  if (!ctx) {
    alcCloseDevice(device);
    return false;
  }
  alcMakeContextCurrent(ctx);
  g_al.startedContext = ctx;
  g_al.started = true;
  return true;
}

bool AL_Shutdown() {
  if (!g_al.started) return false;
  // The current context is cleared first, so that new calls into the layer do nothing during the
  // teardown.
  alcMakeContextCurrent(nullptr);
  // Fetched now because the pointer is kept in the context. Once the device is closed the
  // context's pointer to it is stale, so alcDestroyContext must not use it.
  ALCdevice* device = alcGetContextsDevice(g_al.startedContext);
  // The mixer thread may still be inside the context: join it before the context goes.
  alcCloseDevice(device);
  alcDestroyContext(g_al.startedContext);
  g_al.startedContext = nullptr;
  g_al.started = false;
  return true;
}

bool AL_IsStarted() { return g_al.started; }

// ---- sources -------------------------------------------------------------------------------

void alGenSources(int n, int* ids) {
  ContextLock l;
  if (!l.ctx || !ids) return;
  for (int i = 0; i < n; ++i) {
    ALCsource* s;
    // The source deleted last is reused first: with sources 1, 2 and 3, deleting 2 makes the next
    // call return 2 again. Callers must forget deleted ids, or they will steer a stranger's
    // source.
    if (!l.ctx->freeList.empty()) {
      // A recycled source starts clean: only its id survives.
      s = l.ctx->freeList.back();
      l.ctx->freeList.pop_back();
      int id = s->id;
      *s = ALCsource();
      s->id = id;
    } else {
      s = new ALCsource();
      s->id = l.ctx->nextSourceId++;
    }
    l.ctx->sources.push_back(s);
    ids[i] = s->id;
  }
}

// Unknown ids are skipped without an error. The source object isn't freed but goes to the free
// list, from which alGenSources takes it before making a new one.
void alDeleteSources(int n, const int* ids) {
  ContextLock l;
  if (!l.ctx || !ids) return;
  for (int i = 0; i < n; ++i) {
    auto& list = l.ctx->sources;
    for (size_t k = 0; k < list.size(); ++k) {
      if (list[k]->id != ids[i]) continue;
      ALCsource* s = list[k];
      list.erase(list.begin() + static_cast<long>(k));
      DetachQueue(s);  // its buffers become free to delete
      l.ctx->freeList.push_back(s);
      break;
    }
  }
}

void alSourcePlay(int id) {
  ContextLock l;
  ALCsource* s = AL_FindSource(l.ctx, id);
  if (!s) return;
  // Replaces whatever mask the source had, so alSourceMask takes effect only when called after
  // alSourcePlay.
  s->listenerMask = l.ctx->playMask;
  // This is the time last handed to AL_SetAudioTime, not a fresh clock reading, so sources started
  // between two updates share one stamp.
  s->playTime = AL_AudioTime();
  s->firstMix = true;
  s->pendingStart = true;
  s->delayedFrames = 0;
  // A paused source goes on where it was; in any other state it starts from frame 0, also when it
  // is already playing. An offset set before the play call is therefore lost unless the source is
  // paused.
  if (s->state != AL_PAUSED) {
    s->playPos = 0;
    s->fraction = 0;
  }
  s->state = AL_PLAYING;
}

void alSourcePause(int id) {
  ContextLock l;
  if (ALCsource* s = AL_FindSource(l.ctx, id)) s->state = AL_PAUSED;
}

void alSourceStop(int id) {
  ContextLock l;
  ALCsource* s = AL_FindSource(l.ctx, id);
  if (!s) return;
  s->state = AL_STOPPED;
  // Counts the whole queue as processed, so alSourceUnqueueBuffers can then take off all of it.
  s->processed = s->queued;
}

void alSourcef(int id, int param, float value) {
  ContextLock l;
  ALCsource* s = AL_FindSource(l.ctx, id);
  if (!s) return;
  // Checked before the property is looked at: a negative value or NaN reports AL_INVALID_VALUE
  // even for an unknown property.
  if (!ValidFloat(value)) return AL_SetError(AL_INVALID_VALUE);
  // Refuses values above the limit and leaves the field as it was: a minimum gain of 1.5 sets the
  // error and changes nothing.
  auto upTo = [&](float limit, float& field) {
    if (value > limit) return AL_SetError(AL_INVALID_VALUE);
    field = value;
  };
  switch (param) {
    // Raised to a small minimum instead of refused, so a pitch of 0 becomes 0.001 and the stored
    // pitch stays above zero.
    case AL_PITCH: s->pitch = value < 0.001f ? 0.001f : value; break;
    case AL_GAIN: s->gain = value; break;
    case AL_MIN_GAIN: upTo(1.0f, s->minGain); break;
    case AL_MAX_GAIN: upTo(1.0f, s->maxGain); break;
    case AL_CONE_INNER_ANGLE: upTo(360.0f, s->coneInner); break;
    case AL_CONE_OUTER_ANGLE: upTo(360.0f, s->coneOuter); break;
    case AL_CONE_OUTER_GAIN: upTo(1.0f, s->coneOuterGain); break;
    case AL_REFERENCE_DISTANCE: s->referenceDistance = value; break;
    case AL_ROLLOFF_FACTOR: s->rolloff = value; break;
    case AL_MAX_DISTANCE: s->maxDistance = value; break;
    // Seconds become a frame position through the buffer's rate: 0.5 at 44,100 Hz is frame 22050.
    // With no current buffer there is no rate, and the call has no effect.
    case AL_SEC_OFFSET:
      if (s->current) s->playPos = static_cast<uint32_t>(value * static_cast<float>(s->current->frequency));
      break;
    case AL_SAMPLE_OFFSET: s->playPos = static_cast<uint32_t>(value); break;
    case AL_BYTE_OFFSET: break;
    case AL_DOPPLER_FACTOR: upTo(1.0f, s->dopplerFactor); break;
    default: AL_SetError(AL_INVALID_ENUM); break;
  }
}

void alSource3f(int id, int param, float x, float y, float z) {
  ContextLock l;
  ALCsource* s = AL_FindSource(l.ctx, id);
  if (!s) return;
  // The switch picks the vector and the common lines below fill it. An unknown property returns
  // before anything is written.
  float* v;
  switch (param) {
    case AL_POSITION: v = s->position; break;
    case AL_VELOCITY: v = s->velocity; break;
    case AL_DIRECTION: v = s->direction; break;
    default: return AL_SetError(AL_INVALID_ENUM);
  }
  v[0] = x;
  v[1] = y;
  v[2] = z;
}

void alSourcei(int id, int param, int value) {
  ContextLock l;
  ALCsource* s = AL_FindSource(l.ctx, id);
  if (!s) return;
  switch (param) {
    case AL_SOURCE_RELATIVE:
    case AL_LOOPING:
      if (value != 0 && value != 1) return AL_SetError(AL_INVALID_VALUE);
      (param == AL_LOOPING ? s->looping : s->relative) = value == 1;
      break;
    case AL_BUFFER: {
      // A playing or paused source keeps its buffer; stop it before attaching another.
      if (s->state != AL_INITIAL && s->state != AL_STOPPED) return AL_SetError(AL_INVALID_VALUE);
      // Id 0 and unknown ids both give null here, which detaches the current buffer.
      ALCbuffer* b = AL_FindBuffer(l.ctx, value);
      s->current = b;
      if (b) {
        s->playPos = b->loopStart;
        s->fraction = 0;
      } else {
        s->processed = 0;
        s->playPos = 0;
        s->fraction = 0;
      }
      break;
    }
    case AL_DISTANCE_MODEL: s->distanceModel = value; break;
    case AL_NON_SPATIAL: s->nonSpatial = value != 0; break;
    default: AL_SetError(AL_INVALID_ENUM); break;
  }
}

namespace {

// The float reading of a source property; false for an unknown property.
bool ReadSourceFloat(ALCsource* s, int param, float* out) {
  // Positions are reported for playing and paused sources; in other states the offset reads 0 even
  // if playPos holds something else.
  bool live = s->state == AL_PLAYING || s->state == AL_PAUSED;
  switch (param) {
    case AL_CONE_INNER_ANGLE: *out = s->coneInner; return true;
    case AL_CONE_OUTER_ANGLE: *out = s->coneOuter; return true;
    case AL_PITCH: *out = s->pitch; return true;
    // Reads currentGain, not the gain field that alSourcef writes, so a value just set need not
    // read back.
    case AL_GAIN: *out = s->currentGain; return true;
    case AL_MIN_GAIN: *out = s->minGain; return true;
    case AL_MAX_GAIN: *out = s->maxGain; return true;
    case AL_REFERENCE_DISTANCE: *out = s->referenceDistance; return true;
    case AL_ROLLOFF_FACTOR: *out = s->rolloff; return true;
    case AL_CONE_OUTER_GAIN: *out = s->coneOuterGain; return true;
    case AL_MAX_DISTANCE: *out = s->maxDistance; return true;
    case AL_DOPPLER_FACTOR: *out = s->dopplerFactor; return true;
    case AL_SEC_OFFSET:
      *out = (live && s->current && s->current->frequency > 0)
                 ? static_cast<float>(s->playPos) / static_cast<float>(s->current->frequency)
                 : 0.0f;
      return true;
    case AL_SAMPLE_OFFSET: *out = live ? static_cast<float>(s->playPos) : 0.0f; return true;
    case AL_BYTE_OFFSET: *out = 0.0f; return true;
    default: return false;
  }
}

}  // namespace

void alGetSourcef(int id, int param, float* value) {
  ContextLock l;
  if (!value) return AL_SetError(AL_INVALID_VALUE);
  ALCsource* s = AL_FindSource(l.ctx, id);
  // Unlike the setters, which ignore an unknown source, the getters report it. On an error the
  // caller's variable stays untouched.
  if (!s) return AL_SetError(AL_INVALID_NAME);
  float v;
  if (!ReadSourceFloat(s, param, &v)) return AL_SetError(AL_INVALID_ENUM);
  *value = v;
}

void alGetSourcei(int id, int param, int* value) {
  ContextLock l;
  if (!value) return AL_SetError(AL_INVALID_VALUE);
  ALCsource* s = AL_FindSource(l.ctx, id);
  if (!s) return AL_SetError(AL_INVALID_NAME);
  switch (param) {
    case AL_SOURCE_RELATIVE: *value = s->relative ? 1 : 0; return;
    case AL_LOOPING: *value = s->looping ? 1 : 0; return;
    case AL_BUFFER: *value = s->current ? s->current->id : 0; return;
    case AL_SOURCE_STATE: *value = s->state; return;
    case AL_BUFFERS_QUEUED: *value = s->queued; return;
    case AL_BUFFERS_PROCESSED: *value = s->processed; return;
    case AL_SOURCE_TYPE: *value = s->sourceType; return;
    case AL_DISTANCE_MODEL: *value = s->distanceModel; return;
    // These go through the float reading and lose their fraction: an offset of 1.9 seconds reads
    // as 1. Pitch and the gains are not in the list and report AL_INVALID_ENUM here.
    case AL_CONE_INNER_ANGLE: case AL_CONE_OUTER_ANGLE: case AL_REFERENCE_DISTANCE:
    case AL_ROLLOFF_FACTOR: case AL_MAX_DISTANCE: case AL_DOPPLER_FACTOR: case AL_SEC_OFFSET:
    case AL_SAMPLE_OFFSET: case AL_BYTE_OFFSET: {
      float v = 0;
      ReadSourceFloat(s, param, &v);
      // The largest float max distance does not fit an int: saturate rather than overflow.
      *value = v >= 2147483647.0f ? 2147483647 : static_cast<int>(v);
      return;
    }
    default: AL_SetError(AL_INVALID_ENUM); return;
  }
}

void alSourceQueueBuffers(int id, int n, const int* buffers) {
  ContextLock l;
  ALCsource* s = AL_FindSource(l.ctx, id);
  if (!s || !buffers) return;
  for (int i = 0; i < n; ++i) {
    ALCbuffer* b = AL_FindBuffer(l.ctx, buffers[i]);
    // An id without a buffer is passed over and the rest are still queued.
    if (!b) continue;
    // Queue links live in the buffer: a second queue would corrupt the first.
    if (b->queuedOn) {
      AL_SetError(AL_INVALID_VALUE);
      continue;
    }
    // Appends at the tail. Queueing 4 and 5 on an empty source gives first 4, last 5 and a queued
    // count of 2.
    b->queueNext = nullptr;
    b->queuePrev = s->queueLast;
    if (s->queueLast) s->queueLast->queueNext = b;
    else s->queueFirst = b;
    s->queueLast = b;
    b->queuedOn = s;
    s->queued++;
  }
  // Gives a source without a current buffer the head of its queue. This is also how it gets one
  // again after its current buffer was unqueued.
  if (!s->current) s->current = s->queueFirst;
}

void alSourceUnqueueBuffers(int id, int n, int* buffers) {
  ContextLock l;
  ALCsource* s = AL_FindSource(l.ctx, id);
  if (!s || n <= 0) return;
  // All or nothing: with one buffer processed, asking for two sets the error and removes none.
  if (s->processed < n) return AL_SetError(AL_INVALID_VALUE);
  for (int i = 0; i < n; ++i) {
    ALCbuffer* b = s->queueFirst;
    if (!b) break;
    s->queueFirst = b->queueNext;
    if (s->queueFirst) s->queueFirst->queuePrev = nullptr;
    else s->queueLast = nullptr;
    // The ids come out in queue order, oldest first. With a null array the buffers are still
    // removed, just not reported.
    if (buffers) buffers[i] = b->id;
    b->queueNext = b->queuePrev = nullptr;
    b->queuedOn = nullptr;
    // Without this BufferInUse would still find the buffer on the source, and alDeleteBuffers
    // would keep it.
    if (s->current == b) s->current = nullptr;
    s->queued--;
    s->processed--;
  }
}

void alDistanceModel(int model) {
  ContextLock l;
  // Relies on the six distance models having consecutive codes, from AL_INVERSE_DISTANCE to
  // AL_EXPONENT_DISTANCE_CLAMPED.
  if (model != AL_NONE && (model < AL_INVERSE_DISTANCE || model > AL_EXPONENT_DISTANCE_CLAMPED))
    return AL_SetError(AL_INVALID_VALUE);
  if (l.ctx) l.ctx->distanceModel = model;
}

void alSourceMask(int id, uint32_t mask) {
  ContextLock l;
  if (ALCsource* s = AL_FindSource(l.ctx, id)) s->listenerMask = mask;
}

void alPlayMask(uint32_t mask) {
  if (ALCcontext* ctx = g_al.current.load()) {
    MutexLock hold(ctx->lock);
    // Reaches a source at its next alSourcePlay, which copies the mask; sources already playing
    // keep theirs.
    ctx->playMask = mask;
  }
}

// ---- listener ------------------------------------------------------------------------------

void alListener3f(int param, float x, float y, float z) {
  ContextLock l;
  if (!l.ctx) return;
  float* v;
  switch (param) {
    case AL_POSITION: v = l.ctx->listener.position; break;
    case AL_VELOCITY: v = l.ctx->listener.velocity; break;
    default: return AL_SetError(AL_INVALID_ENUM);
  }
  v[0] = x;
  v[1] = y;
  v[2] = z;
}

void alListenerf(int param, float value) {
  ContextLock l;
  if (!l.ctx) return;
  if (param != AL_GAIN) return AL_SetError(AL_INVALID_ENUM);
  // Written as a negation so that NaN is refused too, since any comparison with NaN is false.
  if (!(value >= 0.0f)) return AL_SetError(AL_INVALID_VALUE);
  l.ctx->listener.gain = value;
}

void alListenerfv(int param, const float* values) {
  ContextLock l;
  if (!l.ctx) return;
  if (!values) return AL_SetError(AL_INVALID_VALUE);
  switch (param) {
    // The called functions take the context lock again while this one holds it, so the lock must
    // allow repeated locking by one thread.
    case AL_POSITION: case AL_VELOCITY: return alListener3f(param, values[0], values[1], values[2]);
    case AL_GAIN: return alListenerf(param, values[0]);
    case AL_ORIENTATION:
      // Expects six floats: the first three are the at vector, the next three the up vector.
      for (int i = 0; i < 3; ++i) {
        l.ctx->listener.at[i] = values[i];
        l.ctx->listener.up[i] = values[3 + i];
      }
      return;
    default: return AL_SetError(AL_INVALID_ENUM);
  }
}

// ---- buffers -------------------------------------------------------------------------------

void alGenBuffers(int n, int* ids) {
  ContextLock l;
  if (!l.ctx || !ids) return;
  for (int i = 0; i < n; ++i) {
    ALCbuffer* b = new ALCbuffer();
    // Buffer ids count up and are not reused, unlike source ids, so the id of a deleted buffer is
    // simply not found.
    b->id = l.ctx->nextBufferId++;
    l.ctx->buffers.push_back(b);
    ids[i] = b->id;
  }
}

void alDeleteBuffers(int n, const int* ids) {
  ContextLock l;
  if (!l.ctx || !ids) return;
  for (int i = 0; i < n; ++i) {
    auto& list = l.ctx->buffers;
    for (size_t k = 0; k < list.size(); ++k) {
      ALCbuffer* b = list[k];
      if (b->id != ids[i]) continue;
      // A buffer still in use is left alone without an error, and alIsBuffer goes on answering
      // true. Unqueue it or detach it from its source first, then delete it.
      if (!BufferInUse(l.ctx, b)) {
        list.erase(list.begin() + static_cast<long>(k));
        FreeBuffer(b);
      }
      break;
    }
  }
}

bool alIsBuffer(int id) {
  ContextLock l;
  return AL_FindBuffer(l.ctx, id) != nullptr;
}

void alBufferData(int id, int format, const void* data, int size, int frequency) {
  ContextLock l;
  ALCbuffer* b = AL_FindBuffer(l.ctx, id);
  if (!b) return AL_SetError(AL_INVALID_NAME);
  // Replacing the samples of a buffer in use would pull them from under its source. On this and
  // the other refusals the buffer keeps its old contents.
  if (size <= 0 || !data || BufferInUse(l.ctx, b)) return AL_SetError(AL_INVALID_VALUE);
  if (!IsBufferDataFormat(format)) return AL_SetError(AL_INVALID_ENUM);
  int channels = AL_FormatChannels(format), bytes = AL_FormatBytes(format);
  // Not zero, as the format check above lets through only codes that both helpers know. The size
  // must be whole frames: 4001 bytes of stereo 16-bit leave a remainder of 1 and are refused.
  int frameBytes = channels * bytes;
  if (size % frameBytes != 0) return AL_SetError(AL_INVALID_VALUE);
  // Samples the buffer owned are its to free; the new ones belong to the caller.
  if (b->flags & 1) std::free(const_cast<uint8_t*>(b->data));
  // New data starts out unowned, so alBufferOwnData has to be called after alBufferData, and again
  // after each replacement.
  b->flags &= ~1;
  b->data = static_cast<const uint8_t*>(data);
  b->size = size;
  b->format = format;
  b->frequency = frequency;
  b->channels = channels;
  b->bytesPerSample = bytes;
  b->bytesPerFrame = frameBytes;
  b->loopStart = 0;
  // For example, 176,400 bytes of stereo 16-bit are 176400 / 4 = 44100 frames.
  b->frameCount = size / frameBytes;
}

void alGetBufferi(int id, int param, int* value) {
  ContextLock l;
  if (!value) return AL_SetError(AL_INVALID_VALUE);
  ALCbuffer* b = AL_FindBuffer(l.ctx, id);
  if (!b) return AL_SetError(AL_INVALID_NAME);
  switch (param) {
    case AL_FREQUENCY: *value = b->frequency; return;
    case AL_BITS: *value = b->bytesPerSample * 8; return;
    case AL_CHANNELS: *value = b->channels; return;
    case AL_SIZE: *value = b->size; return;
    default: AL_SetError(AL_INVALID_ENUM); return;
  }
}

void alBufferName(int id, const char* name) {
  ContextLock l;
  if (ALCbuffer* b = AL_FindBuffer(l.ctx, id)) b->name = name ? name : "";
}

void alBufferOwnData(int id) {
  ContextLock l;
  // The data pointer must be one that malloc returned. A buffer made by AL_CreateBufferFromWave
  // points into the middle of its image and must not be marked.
  if (ALCbuffer* b = AL_FindBuffer(l.ctx, id)) b->flags |= 1;
}

// ---- WAVE images ---------------------------------------------------------------------------

namespace {

// Walks an image; every read checks the bytes that remain first.
struct WaveReader {
  const uint8_t* p;
  uint64_t left;
  // Copies n bytes and moves on, or just skips them when out is null. When too few remain, neither
  // the position nor the count changes.
  bool Take(void* out, uint64_t n) {
    if (left < n) return false;
    if (out) std::memcpy(out, p, n);
    p += n;
    left -= n;
    return true;
  }
  bool U16(uint16_t& v) {
    uint8_t b[2];
    if (!Take(b, 2)) return false;
    // Least significant byte first: the bytes 0x44 0xAC give 0xAC44, which is 44100.
    v = static_cast<uint16_t>(b[0] | (b[1] << 8));
    return true;
  }
  bool U32(uint32_t& v) {
    uint8_t b[4];
    if (!Take(b, 4)) return false;
    // The top byte is widened to unsigned before the shift, since a value of 0x80 or more would
    // run into the sign bit of an int.
    v = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
    return true;
  }
};

}  // namespace

int AL_CreateBufferFromPCM(const void* data, int size, int channels, int bits, int rate) {
  // Stays 0 when no context is current, because alGenBuffers then writes nothing; the check below
  // turns that into a failure.
  int id = 0;
  alGenBuffers(1, &id);
  if (alGetError() != AL_NO_ERROR || id == 0) return 0;
  int format = 0;
  // Just mono and stereo with 8 or 16 bits have a format here; other combinations leave it 0 and
  // are refused.
  if (channels == 1 && bits == 8) format = AL_FORMAT_MONO8;
  else if (channels == 1 && bits == 16) format = AL_FORMAT_MONO16;
  else if (channels == 2 && bits == 8) format = AL_FORMAT_STEREO8;
  else if (channels == 2 && bits == 16) format = AL_FORMAT_STEREO16;
  if (format == 0) {
    alDeleteBuffers(1, &id);  // nothing else would ever free it
    return 0;
  }
  alBufferData(id, format, data, size, rate);
  // alBufferData returns nothing, so the error state is the way to learn that it refused the data,
  // for instance a size of 0 or a partial frame.
  if (alGetError() != AL_NO_ERROR) {
    alDeleteBuffers(1, &id);
    return 0;
  }
  return id;
}

int AL_CreateBufferFromWave(const void* image, int64_t length) {
  if (!image || length <= 0) return 0;
  WaveReader r{static_cast<const uint8_t*>(image), static_cast<uint64_t>(length)};
  char tag[4];
  uint32_t size;
  if (!r.Take(tag, 4) || std::memcmp(tag, "RIFF", 4) != 0) return 0;
  // The size in the RIFF header is read but not used; the limits come from the length of the image
  // itself.
  if (!r.U32(size) || !r.Take(tag, 4) || std::memcmp(tag, "WAVE", 4) != 0) return 0;
  bool haveFmt = false;
  uint16_t channels = 0, bits = 0;
  uint32_t rate = 0;
  // Goes from chunk to chunk until the data chunk is found. Each round uses up at least the 8
  // header bytes, so an image without one runs out and returns 0.
  for (;;) {
    if (!r.Take(tag, 4) || !r.U32(size)) return 0;
    if (std::memcmp(tag, "fmt ", 4) == 0) {
      uint16_t audioFormat, align;
      uint32_t byteRate;
      // The fields read below add up to 16 bytes. A longer chunk is allowed and its remainder
      // skipped: with size 18, two more bytes are passed over.
      if (size < 16) return 0;
      if (!r.U16(audioFormat) || !r.U16(channels) || !r.U32(rate) || !r.U32(byteRate) ||
          !r.U16(align) || !r.U16(bits) || !r.Take(nullptr, size - 16))
        return 0;
      // Format 1 is uncompressed PCM; anything else would need a decoder.
      if (audioFormat != 1) return 0;
      haveFmt = true;
    } else if (std::memcmp(tag, "data", 4) == 0) {
      // A data chunk longer than the image would read past it: refuse the sound.
      if (!haveFmt || size > r.left || size > 0x7FFFFFFF) return 0;
      return AL_CreateBufferFromPCM(r.p, static_cast<int>(size), channels, bits, static_cast<int>(rate));
    } else if (!r.Take(nullptr, size)) {
      return 0;
    }
    // RIFF chunks are padded to an even length, and the size doesn't count the padding: a chunk of
    // 5 bytes is followed by one byte to skip, or the next tag would be read one byte off.
    if ((size & 1) && !r.Take(nullptr, 1)) return 0;
  }
}
