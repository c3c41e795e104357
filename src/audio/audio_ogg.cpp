// Ogg Vorbis decoding through Tremor's vorbisfile interface: whole decodes into AL buffers
// and the streaming threads that keep two 16 KiB buffers queued on each playing channel.
#include "audio/audio_ogg.h"

#include <tremor/ivorbisfile.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/al.h"
#include "audio/audio_debug_sync.h"
#include "audio/audio_internal.h"
#include "core/console.h"
#include "core/threads.h"
#include "platform/os.h"

namespace {

// Size of one decoded half. In 16-bit stereo it holds 16384 / 4 = 4096 sample frames, about 93 ms
// at 44100 Hz, so two queued halves easily cover the stream thread's 16 ms pass.
constexpr int kHalfBytes = 16384;
// Play, loop, pause and seek are flags that combine in one command byte. Stop is compared as a
// whole value, so it must stand alone and is never merged with the others.
constexpr uint8_t kPlay = 0x01, kLoop = 0x02, kPausedMark = 0x04, kSeek = 0x10, kStop = 8;

// Compressed bytes held in memory, read through the decoder's callbacks.
struct MemSource {
  // Borrowed from the sound, not owned. The position never passes length, which keeps length - pos
  // from wrapping.
  const uint8_t* data = nullptr;
  size_t length = 0;
  size_t pos = 0;
};

size_t MemRead(void* dest, size_t size, size_t count, void* ds) {
  MemSource* m = static_cast<MemSource*>(ds);
  if (size == 0 || count == 0) return 0;
  // The product is capped, so an oversized request reads what is left instead of wrapping to a
  // small number.
  size_t want = (count > SIZE_MAX / size) ? SIZE_MAX : size * count;
  size_t n = std::min(want, m->length - m->pos);
  std::memcpy(dest, m->data + m->pos, n);
  m->pos += n;
  return n;
}

int MemSeek(void* ds, ogg_int64_t offset, int origin) {
  MemSource* m = static_cast<MemSource*>(ds);
  ogg_int64_t base;
  switch (origin) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = static_cast<ogg_int64_t>(m->pos); break;
    case SEEK_END: base = static_cast<ogg_int64_t>(m->length); break;
    default: return -1;
  }
  ogg_int64_t target = base + offset;
  if (target < 0) return -1;
  // Seeking past the end fails but leaves the position at the end: with 100 bytes, a seek to 120
  // returns -1 and later reads give 0.
  if (target > static_cast<ogg_int64_t>(m->length)) {
    m->pos = m->length;
    return -1;
  }
  m->pos = static_cast<size_t>(target);
  return 0;
}

// The bytes belong to the sound, so there is nothing to release when ov_clear closes the decoder.
int MemClose(void*) { return 0; }

long MemTell(void* ds) { return static_cast<long>(static_cast<MemSource*>(ds)->pos); }

const ov_callbacks kMemCallbacks = {MemRead, MemSeek, MemClose, MemTell};

// Opens a decoder on a sound: its bytes in memory, or its file in the game's folder.
// Returns the vorbisfile code (0 on success); *fileMissing tells a file that didn't open.
int OpenDecoder(OggVorbis_File* vf, MemSource* mem, const CAudioSound* sound, bool* fileMissing) {
  *fileMissing = false;
  if (!sound->streamed) {
    mem->data = sound->compressedData;
    // Missing data or a negative length becomes an empty source, so the open fails with a code
    // instead of reading a null pointer.
    mem->length = sound->compressedData ? static_cast<size_t>(std::max(sound->compressedLength, 0)) : 0;
    mem->pos = 0;
    return ov_open_callbacks(mem, vf, nullptr, 0, kMemCallbacks);
  }
  std::FILE* f = sound->resolvedPath.empty() ? nullptr : os::OpenFile(sound->resolvedPath, "rb");
  if (!f) {
    *fileMissing = true;
    return -1;
  }
  // After a successful open the decoder owns the file and ov_clear closes it; after a failed one
  // it is still ours to close.
  int r = ov_open(f, vf, nullptr, 0);
  if (r != 0) std::fclose(f);
  return r;
}

}  // namespace

struct SOggChannel {
  // The decoder keeps a pointer to mem, so a channel must stay at the same address while it is
  // open. Channels live in a fixed array for that reason. The stream thread alone uses the
  // decoder, the halves and state; the main thread leaves its wishes in command and pendingSound
  // under the thread's lock.
  OggVorbis_File vf{};
  MemSource mem;
  vorbis_info* info = nullptr;
  // One allocation holds both halves; half[] points into it, so only block is freed.
  uint8_t* block = nullptr;
  uint8_t* half[2] = {nullptr, nullptr};
  int currentHalf = 0;
  int buffers[2] = {0, 0};
  int source = -1;
  int voiceIndex = -1;
  CAudioSound* sound = nullptr;
  int state = 0;  // 0 closed, 1 open, 2 open and looping, 3 ended
  bool buffersMade = false;
  // Set by the main thread when a play is posted and cleared by the worker when the stream is
  // over. COggAudio::Tick releases the voice once it reads false.
  bool active = false;
  uint8_t command = 0;
  // What the main thread wants played. The worker copies it to sound when it picks up a command,
  // so a running stream doesn't see its sound change halfway.
  CAudioSound* pendingSound = nullptr;
  int listenerMask = 1;
  std::atomic<int> recycled{0};  // counted on the stream thread, read by track positions
  int startMs = 0;
  float startSeconds = 0.0f;
  // The gain at the end of the last mixed chunk, where the next chunk's ramp begins. Used in sync
  // groups only.
  float mixGain = 1.0f;
  // Length in sample frames at which a sync group member wraps; the maximum stands for unknown,
  // which leaves positions unwrapped.
  int64_t syncLength = INT64_MAX;
};

struct COggThread {
  // Filled by Report on the worker and emptied by the main thread, both under lock.
  char errorText[2048] = {};
  bool errorPending = false;
  bool stopRequested = false;
  bool started = false;
  SOggChannel* channels = nullptr;
  int channelCount = 0;
  int threadNumber = -1;
  int first = 0;
  int stride = 1;
  // Commands copied out under the lock, so the thread can decode and call AL without holding it.
  std::vector<uint8_t> snapshot;
  Mutex lock{"OggMutex"};
  Thread* thread = nullptr;

  // Worker threads never write to a console: messages wait here for the main thread.
  void Report(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
    char line[256];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(line, sizeof line, fmt, args);
    va_end(args);
    MutexLock hold(lock);
    size_t used = std::strlen(errorText), add = std::strlen(line);
    // When the buffer is full the new text is cut, leaving room for the final zero; earlier
    // messages are kept.
    if (used + add > sizeof errorText - 1) add = sizeof errorText - 1 - used;
    std::memcpy(errorText + used, line, add);
    errorText[used + add] = 0;
    errorPending = true;
  }
};

namespace {

COggAudio g_ogg;

// Decodes up to one half into the channel's current half; the byte count read, -1 after a
// decoder error (reported).
int ReadChunk(COggThread* t, SOggChannel& ch, bool looping) {
  uint8_t* half = ch.half[ch.currentHalf];
  int got = 0;
  // Tells a wrap that led to more data from one that led to none, so a loop over an empty stream
  // ends.
  bool readSinceSeek = true;
  while (got < kHalfBytes) {
    int section = 0;
    // One call may return far less than asked, so the loop runs until the half is full. A loop
    // therefore joins its end and its start inside one buffer, with no gap.
    long r = ov_read(&ch.vf, reinterpret_cast<char*>(half + got), kHalfBytes - got, &section);
    if (r == OV_HOLE) continue;  // a gap in the data, not its end
    if (r < 0) {
      t->Report("ov_read error: %ld\n", r);
      return -1;
    }
    if (r == 0) {
      // An empty stream would wrap forever.
      if (!looping || !readSinceSeek) break;
      // A rewind to byte 0. If it fails, what was decoded so far is still returned and played.
      int e = ov_raw_seek(&ch.vf, 0);
      if (e != 0) {
        t->Report("ov_raw_seek error %d\n", e);
        break;
      }
      readSinceSeek = false;
      continue;
    }
    readSinceSeek = true;
    got += static_cast<int>(r);
  }
  return got;
}

// Decodes into the channel's current half and hands it to `buffer`; the byte count read.
int FillBuffer(COggThread* t, SOggChannel& ch, int buffer, bool looping) {
  int got = ReadChunk(t, ch, looping);
  if (got < 0) {
    // Each path switches halves, so the next decode doesn't write over the one just handed out.
    ch.currentHalf ^= 1;
    return 0;
  }
  if (got > 0) {
    int format = (ch.info && ch.info->channels == 1) ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    int frameBytes = format == AL_FORMAT_MONO16 ? 2 : 4;
    // Drops a partial frame at the end: 4098 bytes of stereo become 4096, since a frame takes 4
    // bytes.
    got -= got % frameBytes;
    if (got > 0) alBufferData(buffer, format, ch.half[ch.currentHalf], got, ch.info ? static_cast<int>(ch.info->rate) : 44100);
  }
  ch.currentHalf ^= 1;
  return got;
}

void QueueStarted(SOggChannel& ch, int second) {
  int ids[2] = {ch.buffers[0], ch.buffers[1]};
  // A very short sound may fill only the first buffer. The second is then left off the queue, as
  // it holds no new data.
  alSourceQueueBuffers(ch.source, second > 0 ? 2 : 1, ids);
}

void StopChannel(SOggChannel& ch) {
  if (ch.state == 0) return;
  // The stop comes first: AL only lets processed buffers be taken off, and stopping a source marks
  // all of its queue as processed.
  alSourceStop(ch.source);
  int queued = 0;
  alGetSourcei(ch.source, AL_BUFFERS_QUEUED, &queued);
  for (int i = 0; i < queued; ++i) {
    int id;
    alSourceUnqueueBuffers(ch.source, 1, &id);
  }
  // Closes the file of a streamed sound too. The state check at the top keeps a closed decoder
  // from being cleared again.
  ov_clear(&ch.vf);
  ch.info = nullptr;
  ch.state = 0;
  ch.recycled = 0;
}

void ClearActive(COggThread* t, SOggChannel& ch) {
  // The lock is needed because the main thread reads this flag in Tick and sets it in PlaySound.
  MutexLock hold(t->lock);
  ch.active = false;
}

// Opens the decoder, fills both buffers and only then starts the source. Every failure leaves the
// channel closed and inactive, which is how the main thread learns that the voice is free.
void StartStream(COggThread* t, SOggChannel& ch, bool loop, int startMs) {
  if (!ch.sound) return ClearActive(t, ch);
  bool missing = false;
  int r = OpenDecoder(&ch.vf, &ch.mem, ch.sound, &missing);
  if (r != 0) {
    if (!ch.sound->streamed) t->Report("ov_open_callbacks error %d\n", r);
    else if (missing) t->Report("Could not open Ogg file %s\n", ch.sound->resolvedPath.c_str());
    else t->Report("ov_open error %d\n", r);
    // Nothing will ever play: let the audio system release the voice.
    return ClearActive(t, ch);
  }
  ch.state = loop ? 2 : 1;
  ch.info = ov_info(&ch.vf, -1);
  ch.recycled = 0;
  // The source may still carry a buffer from a plain sound, and AL doesn't let buffers be queued
  // on a source that has a static one.
  alSourcei(ch.source, AL_BUFFER, 0);
  if (int e = alGetError()) t->Report("AL Error %x detaching buffer", e);
  // Looping is done by the decoder; if the source looped, its buffers would never count as
  // processed and the stream would stall.
  alSourcei(ch.source, AL_LOOPING, 0);
  if (int e = alGetError()) t->Report("AL Error %x set looping to false", e);
  // Tremor's seek takes whole milliseconds, which is why the start position is kept as startMs.
  if (startMs > 0) ov_time_seek(&ch.vf, startMs);
  ch.currentHalf = 0;
  // No data at all means nothing to queue, so the channel closes at once.
  if (FillBuffer(t, ch, ch.buffers[0], loop) == 0) {
    StopChannel(ch);
    return ClearActive(t, ch);
  }
  int second = FillBuffer(t, ch, ch.buffers[1], loop);
  QueueStarted(ch, second);
  alPlayMask(static_cast<uint32_t>(ch.listenerMask));
  alSourcePlay(ch.source);
}

// Takes each played buffer off the source, decodes the next part into it and queues it again. When
// the data ends the state becomes 3 and the buffers still queued play out before the channel
// closes.
void RefillChannel(COggThread* t, SOggChannel& ch) {
  int processed = 0;
  alGetSourcei(ch.source, AL_BUFFERS_PROCESSED, &processed);
  for (int i = 0; i < processed; ++i) {
    int id = 0;
    alSourceUnqueueBuffers(ch.source, 1, &id);
    if (id == 0) break;
    // Counts the buffers played since the start or the last seek; FindChannel passes it on for
    // working out the track position.
    ch.recycled++;
    if (FillBuffer(t, ch, id, ch.state == 2) > 0) alSourceQueueBuffers(ch.source, 1, &id);
    else ch.state = 3;
  }
  int state = 0;
  alGetSourcei(ch.source, AL_SOURCE_STATE, &state);
  // A stopped source has two meanings. In state 3 it has played everything and the channel can
  // close; otherwise it ran out of buffers while the thread was late, and is started again.
  if (state == AL_STOPPED) {
    if (ch.state == 3) {
      StopChannel(ch);
      ClearActive(t, ch);
    } else {
      alSourcePlay(ch.source);  // it ran dry before the refill
    }
  }
}

void SeekChannel(COggThread* t, SOggChannel& ch, int ms) {
  if (ch.state == 0) return;
  int state = 0;
  alGetSourcei(ch.source, AL_SOURCE_STATE, &state);
  // Stopping the source loses the pause, so it is remembered here and put back at the end.
  bool wasPaused = state == AL_PAUSED;
  alSourceStop(ch.source);
  int queued = 0;
  alGetSourcei(ch.source, AL_BUFFERS_QUEUED, &queued);
  for (int i = 0; i < queued; ++i) {
    int id;
    alSourceUnqueueBuffers(ch.source, 1, &id);
  }
  // Positions count from the new start, so the buffers played before the seek no longer matter.
  ch.recycled = 0;
  ov_time_seek(&ch.vf, ms);
  ch.currentHalf = 0;
  // A seek to or beyond the end of a sound that doesn't loop decodes nothing and ends the stream.
  if (FillBuffer(t, ch, ch.buffers[0], ch.state == 2) == 0) {
    StopChannel(ch);
    return ClearActive(t, ch);
  }
  int second = FillBuffer(t, ch, ch.buffers[1], ch.state == 2);
  QueueStarted(ch, second);
  alSourcePlay(ch.source);
  alSourcef(ch.source, AL_SAMPLE_OFFSET, 0);
  if (wasPaused) alSourcePause(ch.source);
}

// Worker threads pace themselves on the real clock, whatever clock the frame loop follows.
int64_t RealMillis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Each pass copies the commands under the lock, carries them out without it, then refills every
// open channel. AL calls and decoding take time, and holding the lock over them would make the
// main thread wait.
int32_t StreamThread(Thread* thread) {
  COggThread* t = static_cast<COggThread*>(thread->data);
  for (;;) {
    int64_t begin = RealMillis();
    bool stop;
    {
      MutexLock hold(t->lock);
      // Either flag ends the loop, but only after this block, so the commands are taken in one
      // consistent step.
      stop = t->stopRequested || thread->stopRequested;
      for (int i = 0; i < t->channelCount; ++i) {
        SOggChannel& ch = t->channels[i];
        t->snapshot[i] = ch.command;
        // Taken over together with the command and under the lock, because Tick compares this
        // pointer under the same lock before it deletes a destroyed stream.
        if (ch.command != 0) ch.sound = ch.pendingSound;
        ch.command = 0;
        ch.startMs = static_cast<int>(ch.startSeconds * 1000.0f);
      }
    }
    if (stop) break;
    for (int i = 0; i < t->channelCount; ++i) {
      SOggChannel& ch = t->channels[i];
      uint8_t c = t->snapshot[i];
      if (c == 0 && ch.state == 0) continue;
      // A new play on a busy channel closes the old stream first, so its file and queued buffers
      // don't leak into the new one.
      if (((c & kPlay) || c == kStop) && ch.state != 0) StopChannel(ch);
      if (c == kStop) {
        ClearActive(t, ch);
      } else if (c & kPlay) {
        // The position counts only when the seek flag is set, so a plain play starts at 0.
        StartStream(t, ch, (c & kLoop) != 0, (c & kSeek) ? ch.startMs : 0);
        // A stream paused before it started begins paused.
        if ((c & kPausedMark) && ch.state != 0) alSourcePause(ch.source);
      } else if (c & kSeek) {
        SeekChannel(t, ch, ch.startMs);
      }
      if (ch.state != 0) RefillChannel(t, ch);
    }
    // Keeps passes about 16 ms apart: after 5 ms of work the thread sleeps 11, and after 20 ms it
    // goes on at once.
    int64_t elapsedMs = RealMillis() - begin;
    if (16 - elapsedMs > 0) Thread_Sleep(16 - elapsedMs);
  }
  MutexLock hold(t->lock);
  for (int i = 0; i < t->channelCount; ++i) {
    // Closes the decoders on the thread that used them, before the owner frees the channels.
    StopChannel(t->channels[i]);
    t->channels[i].active = false;
  }
  return 0;
}

void FreeChannels(COggThread* t) {
  // Call this only when the thread has ended or never started, as it frees the memory that the
  // thread decodes into.
  for (int i = 0; i < t->channelCount; ++i) {
    SOggChannel& ch = t->channels[i];
    if (ch.buffersMade) alDeleteBuffers(2, ch.buffers);
    std::free(ch.block);
  }
  delete[] t->channels;
  t->channels = nullptr;
  t->snapshot.clear();
}


// ---- sync groups ---------------------------------------------------------------------------

constexpr int kMixBytes = 16384;

}  // namespace

// One group: its members' channels (no AL source of their own), the software mix of them
// in two 16 KiB halves, and the one AL source that plays the mix.
struct COggSyncThread : COggThread {
  // Set by the group thread when a member can't be opened. The thread then leaves its loop, and
  // COggAudio::Tick deletes the group.
  bool failed = false;
  int capacity = 0;
  int soundsAdded = 0;
  int groupIndex = 0;
  std::atomic<int64_t> positionBase{0};
  // Frames mixed so far, used by the group thread alone; positionBase is the atomic copy meant for
  // other threads.
  int64_t framesQueued = 0;
  std::atomic<int> restarts{0};
  // Requests from the main thread, set under the lock and all cleared together when the group
  // thread picks them up.
  bool requestStop = false, requestPlay = false, requestPause = false, requestResume = false;
  bool looping = false;
  bool playing = false;
  // Slightly larger than two halves, because mix[] starts at the first 128-byte boundary inside
  // it. Free this pointer, not mix[0].
  uint8_t* mixBlock = nullptr;
  int16_t* mix[2] = {nullptr, nullptr};
  int buffers[2] = {0, 0};
  int source = 0;
  int currentHalf = 0;
  int members = 0;  // members opened at the last play
  int format = AL_FORMAT_STEREO16;
  int rate = 44100;
  int frames = kMixBytes / 4;  // sample frames in one half
};

namespace {

void CloseMember(COggSyncThread* g, SOggChannel& ch) {
  // The state guard allows a second call on a closed member, which happens when the thread ends.
  if (ch.state != 0) ov_clear(&ch.vf);
  ch.info = nullptr;
  ch.state = 0;
  ch.recycled = 0;
  MutexLock hold(g->lock);
  ch.active = false;
}

// Reads one chunk of a member and mixes it into the group's current half, ramping the
// member's gain from the last chunk's to its sound's gain now.
int MixChunk(COggSyncThread* g, SOggChannel& ch) {
  int got = ReadChunk(g, ch, g->looping);
  if (got < 0) {
    ch.currentHalf ^= 1;
    return 0;
  }
  if (got > 0) {
    const int16_t* in = reinterpret_cast<const int16_t*>(ch.half[ch.currentHalf]);
    int16_t* out = g->mix[g->currentHalf];
    // Samples, not bytes: a full half of 16384 bytes holds 8192 of them. Stereo channels are mixed
    // one after the other with the same ramp.
    const int m = std::min(got, kMixBytes) / 2;
    const float g0 = ch.mixGain, g1 = ch.sound ? ch.sound->gain : 0.0f;
    for (int i = 0; i < m; ++i) {
      // The gain moves in a straight line across the chunk, which avoids clicks on a sudden
      // change. Going from 1 to 0, sample 4096 of 8192 gets 0.5; an input of 1000 over a mix of
      // 200 then gives 700.
      float v = (static_cast<float>(i) / m * (g1 - g0) + g0) * in[i] + out[i];
      v = std::trunc(v);
      // Several loud members can add up to more than 16 bits hold, so the sum is clamped instead
      // of wrapping around.
      out[i] = static_cast<int16_t>(std::clamp(v, -32767.0f, 32767.0f));
    }
    ch.mixGain = g1;
  }
  ch.currentHalf ^= 1;
  return got;
}

bool OpenMembers(COggSyncThread* g) {
  // Opens each member from its beginning and mixes its first chunk into the current half. One
  // member that fails to open fails the whole group, while one with no data is only closed.
  for (int i = 0; i < g->members; ++i) {
    SOggChannel& ch = g->channels[i];
    if (!ch.sound) continue;
    // The ramp starts at the current gain, so the first chunk plays at a steady level.
    ch.mixGain = ch.sound->gain;
    if (ch.state != 0) {
      ov_clear(&ch.vf);
      ch.state = 0;
    }
    bool missing = false;
    if (OpenDecoder(&ch.vf, &ch.mem, ch.sound, &missing) != 0) {
      g->Report("failed to open stream file!");
      return false;
    }
    ch.state = 2;
    ch.info = ov_info(&ch.vf, -1);
    ch.recycled = 0;
    ch.syncLength = ov_pcm_total(&ch.vf, -1);
    // An unknown or empty length becomes the maximum, which also keeps the modulo in RefillMembers
    // from dividing by zero.
    if (ch.syncLength <= 0) ch.syncLength = INT64_MAX;
    ch.currentHalf = 0;
    // A silent member stays open but isn't decoded. When its gain rises, RefillMembers seeks it to
    // the group's position.
    if (ch.sound->gain < 0.01f) continue;
    if (MixChunk(g, ch) == 0) CloseMember(g, ch);
  }
  return true;
}

void RefillMembers(COggSyncThread* g) {
  for (int i = 0; i < g->members; ++i) {
    SOggChannel& ch = g->channels[i];
    bool active;
    {
      MutexLock hold(g->lock);
      active = ch.active;
    }
    if (!ch.sound || !active || ch.state == 0) continue;
    // Both gains must be near zero to skip the work: a member that was just turned down still gets
    // one more chunk, in which it ramps to silence.
    if (ch.mixGain < 0.01f && ch.sound->gain < 0.01f) continue;
    // With 100000 frames queued and a length of 30000 the member belongs at frame 10000. The seek
    // that follows happens only if the decoder isn't already there, as it is for members that
    // played without a break.
    const int64_t p = g->framesQueued % ch.syncLength;
    ch.recycled++;
    // Every member stays at the group's position, wrapped at its own length.
    if (ov_pcm_tell(&ch.vf) != p) ov_pcm_seek(&ch.vf, p);
    if (MixChunk(g, ch) == 0) CloseMember(g, ch);
  }
}

void StopGroupSource(COggSyncThread* g) {
  // As with a single channel, the stop marks the whole queue as processed so that it can be taken
  // off.
  alSourceStop(g->source);
  int queued = 0;
  alGetSourcei(g->source, AL_BUFFERS_QUEUED, &queued);
  for (int i = 0; i < queued; ++i) {
    int id = 0;
    alSourceUnqueueBuffers(g->source, 1, &id);
  }
}

// Runs one group: it takes the requests, starts or stops the mix, and refills each buffer that the
// source has finished. All members go into one buffer before it is queued, so they can't drift
// apart.
int32_t SyncThread(Thread* thread) {
  COggSyncThread* g = static_cast<COggSyncThread*>(thread->data);
  for (;;) {
    int64_t begin = RealMillis();
    bool stop, failed, play, stopRequest, pause, resume;
    {
      MutexLock hold(g->lock);
      stop = g->stopRequested || thread->stopRequested;
      failed = g->failed;
      play = g->requestPlay;
      stopRequest = g->requestStop;
      pause = g->requestPause;
      resume = g->requestResume;
      // Cleared under the same lock as they are read, so a request made during this pass waits for
      // the next one and isn't lost.
      g->requestPlay = g->requestStop = g->requestPause = g->requestResume = false;
      for (int i = 0; i < g->channelCount; ++i) {
        // Copied on every pass, not only with a play. A sound added after the start isn't opened
        // until the next play, since members is counted there.
        g->channels[i].sound = g->channels[i].pendingSound;
        g->channels[i].command = 0;
      }
    }
    if (failed || stop) break;
    int state = 0;
    alGetSourcei(g->source, AL_SOURCE_STATE, &state);
    if (play) {
      if (state == AL_PLAYING) {
        g->Report("OggSyncThread already playing, ignoring new play request\n");
        continue;
      }
      // MixChunk adds to what the half already holds, so both must start silent.
      std::memset(g->mixBlock, 0, 2 * kMixBytes + 127);
      g->framesQueued = 0;
      // Becomes the highest used slot plus one; empty slots below it are passed over.
      g->members = 0;
      for (int i = 0; i < g->channelCount; ++i)
        if (g->channels[i].sound) g->members = i + 1;
      g->currentHalf = 0;
      if (!OpenMembers(g)) {
        MutexLock hold(g->lock);
        g->failed = true;
        continue;
      }
      // The first member sets the format and rate for the whole mix. Samples are added without
      // conversion, so the other members need the same channel count and rate.
      const SOggChannel& first = g->channels[0];
      int channels = first.info ? first.info->channels : 2;
      g->format = channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
      g->rate = first.info ? static_cast<int>(first.info->rate) : 44100;
      g->frames = kMixBytes / (2 * (channels == 1 ? 1 : 2));
      StopGroupSource(g);
      alBufferData(g->buffers[0], g->format, g->mix[0], kMixBytes, g->rate);
      g->currentHalf = 1;
      // Moved on before RefillMembers, which reads it as the frame where the chunk about to be
      // mixed begins. The first half covers frames from 0 and the second starts at g->frames.
      g->framesQueued += g->frames;
      g->positionBase = g->framesQueued;
      RefillMembers(g);
      alBufferData(g->buffers[1], g->format, g->mix[1], kMixBytes, g->rate);
      g->framesQueued += g->frames;
      alSourceQueueBuffers(g->source, 2, g->buffers);
      g->positionBase = g->framesQueued;
      alSourcePlay(g->source);
      // The source is created with gain 0, so this is what makes the group heard.
      alSourcef(g->source, AL_GAIN, 1.0f);
      g->currentHalf = 0;
      alGetSourcei(g->source, AL_SOURCE_STATE, &state);
    }
    if (stopRequest) {
      StopGroupSource(g);
      // With no members the stopped source isn't mistaken below for one that ran dry.
      g->members = 0;
      alGetSourcei(g->source, AL_SOURCE_STATE, &state);
    }
    // The source stopped on its own although the group is playing, so both buffers ran out before
    // this pass. They are refilled below and the source is started again.
    const bool restart = state == AL_STOPPED && g->members > 0;
    if (state == AL_PLAYING || restart) {
      int processed = 0;
      alGetSourcei(g->source, AL_BUFFERS_PROCESSED, &processed);
      for (int i = 0; i < processed; ++i) {
        int id = 0;
        alSourceUnqueueBuffers(g->source, 1, &id);
        if (id == 0) break;
        g->positionBase = g->framesQueued + g->frames;
        // The old mix is still in this half, and the members would be added on top of it.
        std::memset(g->mix[g->currentHalf], 0, kMixBytes);
        RefillMembers(g);
        alBufferData(id, g->format, g->mix[g->currentHalf], kMixBytes, g->rate);
        g->currentHalf ^= 1;
        // Only now does the count include this chunk, since RefillMembers needed its starting
        // frame.
        g->framesQueued = g->positionBase;
        alSourceQueueBuffers(g->source, 1, &id);
      }
      if (restart) {
        alSourcePlay(g->source);
        g->restarts++;
      }
    }
    // The state read earlier in this pass is used, so pausing a stopped group or resuming one that
    // plays has no effect.
    if (pause && state == AL_PLAYING) alSourcePause(g->source);
    if (resume && state == AL_PAUSED) alSourcePlay(g->source);
    int64_t elapsedMs = RealMillis() - begin;
    if (16 - elapsedMs > 0) Thread_Sleep(16 - elapsedMs);
  }
  // The source stops before the members close. Buffers, source and memory are left to
  // ReleaseGroup, which runs after this thread.
  StopGroupSource(g);
  for (int i = 0; i < g->channelCount; ++i) CloseMember(g, g->channels[i]);
  return 0;
}

// Stops the group's thread and releases what the group holds; the record stays.
void ReleaseGroup(COggSyncThread* g) {
  if (g->started) {
    {
      MutexLock hold(g->lock);
      g->stopRequested = true;
    }
    // After this the thread is done, so its error text can be read without the lock and its memory
    // can be freed.
    g->thread->Stop();
    if (g->errorPending) DebugConsole->Output("%s", g->errorText);
    g->errorText[0] = 0;
    g->errorPending = false;
    delete g->thread;
    g->thread = nullptr;
  }
  if (g->mixBlock) {
    alDeleteBuffers(2, g->buffers);
    alDeleteSources(1, &g->source);
    std::free(g->mixBlock);
    // Cleared together with started, so a second release skips what is already gone.
    g->mixBlock = nullptr;
  }
  if (g->channels) FreeChannels(g);
  g->started = false;
}

}  // namespace

COggAudio& Audio_Ogg() { return g_ogg; }

void COggAudio::Init(int count, int total) {
  // A second call starts over, which ends the running threads first.
  if (!threads.empty()) Shutdown();
  threadCount = count > 0 ? count : 0;
  // Rounded down so that each thread gets the same number: with 4 threads a total of 128 gives 32
  // channels each, and 130 also gives 128.
  channelTotal = threadCount > 0 ? total - total % threadCount : 0;
  for (int i = 0; i < threadCount; ++i) {
    // Only the records are made here. The threads and their channels start with the first sound
    // that needs them, in ThreadFor.
    COggThread* t = new COggThread();
    t->channelCount = channelTotal / threadCount;
    t->first = i;
    t->stride = threadCount;
    threads.push_back(t);
  }
}

bool COggAudio::StartThread(COggThread* t) {
  const std::vector<int>& sources = Audio_State().sources;
  // The channels of one thread are spread over the voices. With 4 threads of 32 channels, thread 3
  // serves voices 3, 7, 11 and so on up to 3 + 4 * 31 = 127, so 128 sources must exist.
  int highest = t->first + t->stride * (t->channelCount - 1);
  if (t->channelCount <= 0 || highest >= static_cast<int>(sources.size())) return false;
  t->channels = new SOggChannel[t->channelCount];
  for (int i = 0; i < t->channelCount; ++i) {
    SOggChannel& ch = t->channels[i];
    Audio_CheckError("SOggChannel before alGenBuffers");
    alGenBuffers(2, ch.buffers);
    Audio_CheckError("SOggChannel alGenBuffers");
    ch.buffersMade = true;
    ch.block = static_cast<uint8_t*>(std::malloc(2 * kHalfBytes));
    ch.half[0] = ch.block;
    ch.half[1] = ch.block + kHalfBytes;
    // The reverse of the lookup in PlaySound: thread is voiceIndex % threadCount and slot is
    // voiceIndex / threadCount. Voice 10 of 4 threads is thread 2, slot 2, and 2 + 4 * 2 is 10
    // again.
    ch.voiceIndex = t->first + t->stride * i;
    ch.source = sources[ch.voiceIndex];
  }
  t->snapshot.assign(static_cast<size_t>(t->channelCount), 0);
  t->stopRequested = false;
  t->threadNumber = t->first;
  t->thread = new Thread();
  if (!t->thread->Start(StreamThread, t, "OggThread", 2)) {
    WarningConsole->Output("Error %d creating ogg thread\n", t->thread->lastError);
    // Everything made above is undone, so the thread stays unstarted and a later play can try
    // again.
    delete t->thread;
    t->thread = nullptr;
    FreeChannels(t);
    return false;
  }
  t->started = true;
  return true;
}

COggThread* COggAudio::ThreadFor(int voiceIndex, bool start) {
  if (threadCount <= 0 || voiceIndex < 0 || voiceIndex >= channelTotal) return nullptr;
  COggThread* t = threads[voiceIndex % threadCount];
  if (!t->started && start) StartThread(t);
  // Null when the thread isn't running, which callers treat as nothing to act on. Pass start as
  // false where an unstarted thread already gives the answer.
  return t->started ? t : nullptr;
}

void COggAudio::Shutdown() {
  for (COggThread* t : threads) {
    if (t->started) {
      {
        MutexLock hold(t->lock);
        t->stopRequested = true;
      }
      t->thread->Stop();  // joined before its channels go
      delete t->thread;
      FreeChannels(t);
    }
    delete t;
  }
  threads.clear();
  threadCount = 0;
  for (COggSyncThread*& g : groups) {
    if (!g) continue;
    ReleaseGroup(g);
    delete g;
    g = nullptr;
  }
  groups.clear();
}

// Only posts a command; the stream thread opens and starts the sound on its next pass. Returns the
// slot, or -1 when the play is refused.
int COggAudio::PlaySound(int voiceIndex, CAudioSound* sound, bool loop, float startSeconds, int listenerMask,
                         int syncGroup) {
  if (sound->streamed && sound->resolvedPath.empty()) {
    WarningConsole->Output("COggAudio::PlaySound- could not find audio file for sound %s\n", sound->name.c_str());
    return -1;
  }
  if (syncGroup != -1) return AddToSyncGroup(syncGroup, sound);
  COggThread* t = ThreadFor(voiceIndex, true);
  // Without its thread nothing would ever play or report the end: refuse the play.
  if (!t) return -1;
  int slot = voiceIndex / threadCount;
  MutexLock hold(t->lock);
  SOggChannel& ch = t->channels[slot];
  uint8_t cmd = loop ? (kPlay | kLoop) : kPlay;
  if (startSeconds > 0) {
    cmd |= kSeek;
    ch.startSeconds = startSeconds;
  } else {
    ch.startSeconds = 0;
  }
  // Overwrites whatever was waiting, so a play that follows a stop in the same pass wins, and the
  // old stream is closed as part of starting the new one.
  ch.command = cmd;
  ch.pendingSound = sound;
  ch.listenerMask = listenerMask;
  // Set here and not by the thread; otherwise the next Tick could find the channel inactive and
  // release the voice before the stream has begun.
  ch.active = true;
  ch.recycled = 0;
  alBufferName(ch.buffers[0], sound->name.c_str());
  alBufferName(ch.buffers[1], sound->name.c_str());
  return slot;
}

void COggAudio::StopSound(int voiceIndex) {
  COggThread* t = ThreadFor(voiceIndex, true);
  if (!t) return;
  MutexLock hold(t->lock);
  // The channel keeps its active flag until the thread has closed the stream, so the voice isn't
  // released while its source is still in use. A stop also replaces a play that hasn't started
  // yet.
  t->channels[voiceIndex / threadCount].command = kStop;
}

void COggAudio::PauseSound(int voiceIndex) {
  const std::vector<int>& sources = Audio_State().sources;
  if (voiceIndex < 0 || voiceIndex >= static_cast<int>(sources.size())) return;
  int state = 0;
  alGetSourcei(sources[voiceIndex], AL_SOURCE_STATE, &state);
  // A running source is paused directly, without waiting for the thread. RefillChannel restarts
  // only stopped sources, so the pause holds.
  if (state == AL_PLAYING) return alSourcePause(sources[voiceIndex]);
  if (state == AL_PAUSED) return;
  COggThread* t = ThreadFor(voiceIndex, true);
  if (!t) return;
  MutexLock hold(t->lock);
  SOggChannel& ch = t->channels[voiceIndex / threadCount];
  // The source isn't playing yet, but a play may be waiting. The mark tells the thread to pause
  // the stream right after it starts.
  if (ch.command & kPlay) ch.command |= kPausedMark;
}

void COggAudio::ResumeSound(int voiceIndex) {
  const std::vector<int>& sources = Audio_State().sources;
  if (voiceIndex < 0 || voiceIndex >= static_cast<int>(sources.size())) return;
  int state = 0;
  alGetSourcei(sources[voiceIndex], AL_SOURCE_STATE, &state);
  if (state == AL_PAUSED) return alSourcePlay(sources[voiceIndex]);
  if (state == AL_PLAYING) return;
  // An unstarted thread has no waiting play to clear, so it isn't started for this.
  COggThread* t = ThreadFor(voiceIndex, false);
  if (!t) return;
  MutexLock hold(t->lock);
  SOggChannel& ch = t->channels[voiceIndex / threadCount];
  ch.command &= static_cast<uint8_t>(~kPausedMark);
}

void COggAudio::SetTrackPosition(int voiceIndex, float seconds) {
  COggThread* t = ThreadFor(voiceIndex, true);
  if (!t) return;
  MutexLock hold(t->lock);
  SOggChannel& ch = t->channels[voiceIndex / threadCount];
  // Added to a waiting play, the flag makes that play begin at the new position. A waiting stop is
  // left alone, because stop works only as an exact value.
  if (ch.command != kStop) ch.command |= kSeek;
  ch.startSeconds = seconds;
}

bool COggAudio::ChannelActive(int voiceIndex) {
  COggThread* t = ThreadFor(voiceIndex, false);
  if (!t) return false;
  MutexLock hold(t->lock);
  return t->channels[voiceIndex / threadCount].active;
}

bool COggAudio::FindChannel(int voiceIndex, int syncGroup, OggChannelPosition* out) {
  if (syncGroup != -1) return false;  // a group's members have no voice and no source
  COggThread* t = ThreadFor(voiceIndex, false);
  if (!t) return false;
  MutexLock hold(t->lock);
  const SOggChannel& ch = t->channels[voiceIndex / threadCount];
  // Taken together under the lock, so the caller gets the count, source and start position of the
  // same channel.
  out->recycled = ch.recycled;
  out->source = ch.source;
  out->startSeconds = ch.startSeconds;
  return true;
}

// Runs on the main thread. It prints the workers' messages, releases voices whose streams have
// ended, deletes destroyed streams that are no longer used, and removes groups that failed.
void COggAudio::Tick(std::vector<CAudioVoice*>& voices) {
  for (COggThread* t : threads) {
    if (!t->started) continue;
    {
      MutexLock hold(t->lock);
      if (t->errorPending) {
        DebugConsole->Output("(%d): %s", t->threadNumber, t->errorText);
        t->errorText[0] = 0;
        t->errorPending = false;
      }
    }
    for (int i = 0; i < t->channelCount; ++i) {
      SOggChannel& ch = t->channels[i];
      // Voice indices rise with the slot, so once one lies past the list the rest do too.
      if (ch.voiceIndex >= static_cast<int>(voices.size())) break;
      CAudioVoice* v = voices[ch.voiceIndex];
      if (!v->active || !v->oggVoice) continue;
      bool active;
      {
        MutexLock hold(t->lock);
        active = ch.active;
      }
      // Done here and not on the worker, since releasing a voice also touches emitters and queues.
      if (!active) Audio_ReleaseVoice(v);
    }
  }
  std::vector<CAudioSound*>& streams = Audio_State().streams;
  for (size_t k = streams.size(); k-- > 0;) {
    CAudioSound* s = streams[k];
    // Destroying a stream only marks it. The record is kept while an active channel decodes it,
    // and is freed on a later tick.
    if (!s || !s->destroyed) continue;
    bool inUse = false;
    for (COggThread* t : threads) {
      if (!t->started) continue;
      MutexLock hold(t->lock);
      for (int i = 0; i < t->channelCount && !inUse; ++i)
        inUse = t->channels[i].sound == s && t->channels[i].active;
    }
    if (!inUse) {
      delete s;
      // The slot is emptied and kept, because a stream's id comes from its index.
      streams[k] = nullptr;
    }
  }
  for (size_t i = 0; i < groups.size(); ++i) {
    COggSyncThread* g = groups[i];
    if (!g || !g->started) continue;
    bool failed;
    {
      MutexLock hold(g->lock);
      if (g->errorPending) {
        DebugConsole->Output("(%d): %s", g->groupIndex, g->errorText);
        g->errorText[0] = 0;
        g->errorPending = false;
      }
      failed = g->failed;
    }
    if (failed) {
      ReleaseGroup(g);
      // The slot becomes null, so the other groups keep their index and CreateSyncGroup can use
      // this one again.
      delete g;
      groups[i] = nullptr;
    }
  }
}

// ---- sync groups ---------------------------------------------------------------------------

COggSyncThread* COggAudio::Group(int index) const {
  if (index < 0 || index >= static_cast<int>(groups.size())) return nullptr;
  COggSyncThread* g = groups[index];
  // A group whose thread could not start keeps its slot but has nothing left to act on.
  return (g && g->started) ? g : nullptr;
}

int COggAudio::CreateSyncGroup(bool loop) {
  COggSyncThread* g = new COggSyncThread();
  g->looping = loop;
  // Takes the first empty slot, or adds one at the end. The iterator is taken again after the
  // push, which may have moved the vector's storage.
  auto it = std::find(groups.begin(), groups.end(), nullptr);
  if (it == groups.end()) {
    groups.reserve(groups.size() + 8);
    groups.push_back(nullptr);
    it = groups.end() - 1;
  }
  *it = g;
  g->groupIndex = static_cast<int>(it - groups.begin());
  g->capacity = threadCount > 0 ? channelTotal / threadCount : 0;
  // The members' channels get no source, because only their mix is played.
  g->channelCount = g->capacity;
  g->channels = new SOggChannel[g->capacity];
  for (int i = 0; i < g->capacity; ++i) {
    SOggChannel& ch = g->channels[i];
    alGenBuffers(2, ch.buffers);
    ch.buffersMade = true;
    ch.block = static_cast<uint8_t*>(std::malloc(2 * kHalfBytes));
    ch.half[0] = ch.block;
    ch.half[1] = ch.block + kHalfBytes;
  }
  g->mixBlock = static_cast<uint8_t*>(std::calloc(2 * kMixBytes + 127, 1));
  // Rounds up to a multiple of 128: an address ending in 16 becomes 128, as 16 + 127 = 143 has its
  // low seven bits cleared. The 127 spare bytes cover the largest shift.
  uintptr_t aligned = (reinterpret_cast<uintptr_t>(g->mixBlock) + 127) & ~uintptr_t{127};
  g->mix[0] = reinterpret_cast<int16_t*>(aligned);
  g->mix[1] = reinterpret_cast<int16_t*>(aligned + kMixBytes);
  alGenSources(1, &g->source);
  alSourcef(g->source, AL_GAIN, 0.0f);
  alSourcei(g->source, AL_DISTANCE_MODEL, AL_NONE);
  // The mix is played as it is, without distance or position.
  alSourcei(g->source, AL_NON_SPATIAL, 1);
  alGenBuffers(2, g->buffers);
  g->snapshot.assign(static_cast<size_t>(g->capacity), 0);
  g->thread = new Thread();
  g->started = true;
  if (!g->thread->Start(SyncThread, g, "Ogg Sync Thread", 0)) {
    WarningConsole->Output("Error %d creating ogg thread\n", g->thread->lastError);
    // Cleared before ReleaseGroup, which would otherwise try to stop a thread that never ran.
    g->started = false;
    delete g->thread;
    g->thread = nullptr;
    ReleaseGroup(g);
  }
  return g->groupIndex;
}

int COggAudio::AddToSyncGroup(int index, CAudioSound* sound) {
  COggSyncThread* g = Group(index);
  if (!g) return 0;
  int slot = g->soundsAdded;
  // The number of slots is fixed at creation, so a sound beyond it is refused. The returned slot
  // then equals the capacity and names no member.
  if (slot >= g->capacity) {
    DebugConsole->Output("Too many sounds added to sync group, not adding this one.\n");
    return slot;
  }
  MutexLock hold(g->lock);
  SOggChannel& ch = g->channels[slot];
  ch.pendingSound = sound;
  ch.active = true;
  ch.recycled = 0;
  g->soundsAdded++;
  return slot;
}

void COggAudio::DestroySyncGroup(int index) {
  if (index < 0 || index >= static_cast<int>(groups.size()) || !groups[index]) return;
  // Ends the thread before the record goes, so the call may wait for the pass in progress.
  ReleaseGroup(groups[index]);
  delete groups[index];
  groups[index] = nullptr;
}

void COggAudio::PlaySyncGroup(int index) {
  COggSyncThread* g = Group(index);
  if (!g) return;
  MutexLock hold(g->lock);
  // A group without sounds ignores the play and doesn't report itself as playing.
  if (g->soundsAdded < 1) return;
  g->requestPlay = true;
  g->playing = true;
}

void COggAudio::StopSyncGroup(int index) {
  COggSyncThread* g = Group(index);
  if (!g) return;
  MutexLock hold(g->lock);
  g->requestStop = true;
  g->playing = false;
}

void COggAudio::PauseSyncGroup(int index) {
  if (COggSyncThread* g = Group(index)) {
    MutexLock hold(g->lock);
    g->requestPause = true;
  }
}

void COggAudio::ResumeSyncGroup(int index) {
  if (COggSyncThread* g = Group(index)) {
    MutexLock hold(g->lock);
    g->requestResume = true;
  }
}

bool COggAudio::IsSyncGroupPlaying(int index) {
  COggSyncThread* g = Group(index);
  if (!g) return false;
  MutexLock hold(g->lock);
  // Follows the play and stop requests and not the source, so it changes as soon as the request is
  // made and a paused group still counts as playing.
  return g->playing;
}

float COggAudio::GetSyncGroupTrackPos(int index) {
  COggSyncThread* g = Group(index);
  if (!g) return -1.0f;
  CAudioSound* first;
  {
    MutexLock hold(g->lock);
    // The first member's rate turns frames into seconds, matching the thread, which plays the mix
    // at that rate.
    first = g->channels[0].pendingSound;
  }
  int rate = 44100;
  if (first) {
    // The rate is measured once and then kept in the sound, so later calls don't open the decoder
    // again. If that fails, 44100 is used.
    if (first->sampleRate <= 0) GetSoundInfo(first);
    if (first->sampleRate > 0) rate = first->sampleRate;
  }
  float offset = 0;
  alGetSourcef(g->source, AL_SAMPLE_OFFSET, &offset);
  return static_cast<float>((static_cast<double>(offset) + static_cast<double>(g->positionBase)) / rate);
}

void COggAudio::SetSyncGroupDebug(int index) { debugSyncGroup = index; }

// Reads only what the main thread owns or what is shared safely: the members are the
// sounds it added (their lengths from the sounds' own records, not from the group
// thread's decoders), the counters the group thread publishes atomically, the source
// through the AL layer.
void COggAudio::DebugSyncGroup(AudioDebugSyncGroup* out) {
  out->shown = debugSyncGroup;
  for (COggSyncThread* g : groups) out->used += g ? 1 : 0;
  COggSyncThread* g = debugSyncGroup >= 0 ? Group(debugSyncGroup) : nullptr;
  if (!g) return;
  out->exists = true;
  out->soundsAdded = g->soundsAdded;
  out->restarts = g->restarts;
  out->source = g->source;
  out->framesQueued = g->positionBase;
  alGetSourcei(g->source, AL_SOURCE_STATE, &out->sourceState);
  // The pointers are copied under the lock and measured after it, because GetSoundInfo may open a
  // file and would hold up the group thread.
  std::vector<CAudioSound*> sounds;
  {
    MutexLock hold(g->lock);
    for (int i = 0; i < std::min(g->soundsAdded, g->capacity); ++i) sounds.push_back(g->channels[i].pendingSound);
  }
  for (CAudioSound* sound : sounds) {
    AudioDebugMember m;
    if (sound) {
      // A sound already measured is not opened again, so a repeated call is cheap.
      if (sound->sampleRate <= 0) GetSoundInfo(sound);
      m.name = sound->name;
      m.gain = sound->gain;
      m.channels = sound->channels;
      if (sound->sampleRate > 0) m.rate = sound->sampleRate;
      m.frames = sound->totalFrames;
    }
    out->members.push_back(m);
  }
}

void COggAudio::GetSoundInfo(CAudioSound* sound) {
  // Finds the file of a streamed sound that hasn't been played yet; if none is found the path
  // stays empty and the open below fails.
  if (sound->streamed && sound->resolvedPath.empty()) sound->resolvedPath = Audio_ResolveBundleFile(sound->fileName);
  // Uses a decoder of its own, so a stream that is playing the same sound keeps its place.
  OggVorbis_File vf{};
  MemSource mem;
  bool missing = false;
  if (OpenDecoder(&vf, &mem, sound, &missing) != 0) {
    if (missing) WarningConsole->Output("can't find file for %s at %s\n", sound->name.c_str(), sound->resolvedPath.c_str());
    return;
  }
  vorbis_info* info = ov_info(&vf, -1);
  ogg_int64_t total = ov_pcm_total(&vf, -1);
  if (info) {
    // Seconds are frames over rate: 441000 frames at 44100 Hz give 10. When the total can't be
    // told, or the rate isn't positive, the length is 0.
    sound->length = (total == OV_EINVAL || info->rate <= 0) ? 0.0f : static_cast<float>(total) / static_cast<float>(info->rate);
    sound->sampleRate = static_cast<int>(info->rate);
    sound->channels = info->channels;
  }
  sound->totalFrames = total;
  ov_clear(&vf);
}

// Decodes a whole sound into a new AL buffer and returns its id, or 0 when there is no data or any
// step fails. Each early return closes what was opened so far.
int DecompressOgg(CAudioSound* sound) {
  if (!sound->compressedData || sound->compressedLength <= 0) return 0;
  DebugConsole->Output("Decoding ogg %s ...\n", sound->name.c_str());
  OggVorbis_File vf{};
  MemSource mem;
  mem.data = sound->compressedData;
  mem.length = static_cast<size_t>(sound->compressedLength);
  int r = ov_open_callbacks(&mem, &vf, nullptr, 0, kMemCallbacks);
  if (r != 0) {
    WarningConsole->Output("Error %d opening ogg stream for %s\n", r, sound->name.c_str());
    return 0;
  }
  vorbis_info* info = ov_info(&vf, -1);
  ogg_int64_t total = ov_pcm_total(&vf, -1);
  int channels = info ? info->channels : 0;
  int rate = info ? static_cast<int>(info->rate) : 0;
  if (channels <= 0 || rate <= 0) {
    WarningConsole->Output("Error %d opening ogg stream for %s\n", OV_EBADHEADER, sound->name.c_str());
    ov_clear(&vf);
    return 0;
  }
  int format = channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
  int frameBytes = channels == 1 ? 2 : 4;
  // The size the header promises: 441000 stereo frames take 1764000 bytes. An unknown total counts
  // as 0.
  int64_t expected = total > 0 ? static_cast<int64_t>(total) * frameBytes : 0;
  // The announced total comes from the file: it sizes the first block but the decode
  // itself decides how much there is, within what one buffer can hold.
  const int64_t limit = 0x7FFFFFFF - 0xFFFF;
  // The first block follows the announced size but stays between 65536 bytes and a cap of 64 times
  // the compressed size, itself at least 1 MiB. For 100000 compressed bytes the cap is 6400000, so
  // 1764000 is taken as it is, while a false huge total can't claim more than the cap.
  int64_t capacity = std::min<int64_t>(std::max<int64_t>(expected, 65536),
                                       std::max<int64_t>(int64_t{sound->compressedLength} * 64, 1 << 20));
  capacity = std::min(capacity, limit);
  uint8_t* block = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(capacity), 1));
  if (!block) {
    WarningConsole->Output("ERROR: failed to allocate buffer of %d bytes for sound %s\n", static_cast<int>(capacity),
                         sound->name.c_str());
    ov_clear(&vf);
    return 0;
  }
  int64_t decoded = 0;
  for (;;) {
    if (decoded == capacity) {
      if (capacity >= limit) break;
      // Doubling keeps the number of copies low. If the limit is reached or memory runs out, the
      // part decoded so far is still used.
      int64_t grown = std::min(capacity * 2, limit);
      uint8_t* bigger = static_cast<uint8_t*>(std::realloc(block, static_cast<size_t>(grown)));
      if (!bigger) break;
      block = bigger;
      capacity = grown;
    }
    int section = 0;
    // Asks for at most 1 MiB at a time, and never for more than the space left in the block.
    int ask = static_cast<int>(std::min<int64_t>(capacity - decoded, 1 << 20));
    long n = ov_read(&vf, reinterpret_cast<char*>(block + decoded), ask, &section);
    if (n == OV_HOLE) continue;
    if (n < 0) {
      DebugConsole->Output("ov_read error: %ld\n", n);
      break;
    }
    if (n == 0) break;
    decoded += n;
  }
  // Cuts a partial frame that an early end may leave, so the size passed to AL is a whole number
  // of frames.
  decoded -= decoded % frameBytes;
  if (decoded != expected)
    DebugConsole->Output("Ogg unexpected decompressed size: %d (expected: %d)\n", static_cast<int>(decoded),
                         static_cast<int>(expected));
  ov_clear(&vf);
  // A stream that opened but gave no samples makes no buffer.
  if (decoded <= 0) {
    std::free(block);
    return 0;
  }
  int buffer = 0;
  alGenBuffers(1, &buffer);
  alBufferData(buffer, format, block, static_cast<int>(decoded), rate);
  if (Audio_CheckError("DecompressOgg: alBufferData") != AL_NO_ERROR) {
    // The block isn't owned by the buffer yet, so both are released separately here.
    alDeleteBuffers(1, &buffer);
    std::free(block);
    return 0;
  }
  alBufferOwnData(buffer);  // deleting the buffer frees the block
  return buffer;
}
