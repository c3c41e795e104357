// Sound data that game code makes or captures at run time: buffer sounds over ranges of
// binary buffers, play queues that play such ranges back to back on one voice and hand
// each played buffer back (Other event 74), and recorders that turn captured samples into
// new binary buffers (Other event 73).
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "audio/al.h"
#include "audio/audio_internal.h"
#include "core/console.h"
#include "core/error.h"
#include "data/ds.h"
#include "files/async_queue.h"
#include "files/buffer.h"
#include "files/buffer_table.h"

namespace {

constexpr int kRecordingEvent = 73;
constexpr int kPlaybackEvent = 74;
// Capture devices are opened at this rate, and Audio_GetRecorderInfo reports the same number to
// game code.
constexpr int kRecordRate = 16000;

// One open capture device. Audio_StartRecording creates it and Audio_StopRecording closes the
// device and deletes it; deviceName is the key by which a second start on the same device is
// recognised.
struct Recorder {
  int sampleRate = kRecordRate;
  int format = AL_FORMAT_MONO16;
  std::string deviceName;
  // Set once capture has started; Audio_TickRecorders passes over a recorder while this is false.
  bool recording = false;
  ALCdevice* device = nullptr;
};

// The recorders' state, main thread only: one instance.
struct RecordingState {
  // The index is the recorder id that Audio_StartRecording returns and that recording events carry
  // as channel_index, so a stopped recorder leaves a null behind instead of shifting the others.
  std::vector<Recorder*> recorders;         // by recorder index; a stopped recorder's slot is null
  // Filled by Audio_GetRecorderCount alone. Until that has run the list is empty, and
  // Audio_GetRecorderInfo and Audio_StartRecording refuse every index.
  std::vector<std::string> recorderDevices; // the capture devices' names as last listed, by index
};
RecordingState g_recording;

bool Off() { return Audio_NoAudio() || !Audio_IsEnabled(); }

// AUDIO_3D maps to the mono formats, because AL positions mono buffers only. Any format other than
// buffer_u8 comes out as 16-bit, so callers must reject unsupported formats first.
int AlFormat(int format, int channelKind) {
  bool stereo = channelKind == AUDIO_STEREO;
  if (format == buffer_u8) return stereo ? AL_FORMAT_STEREO8 : AL_FORMAT_MONO8;
  return stereo ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
}

// An alBuffer of 0 or -1 means there is no AL buffer to delete, as with play queues. The table
// slot still points at the record afterwards, so the caller has to null it.
void ReleaseRecord(CAudioSound* s) {
  if (s->alBuffer > 0 && alIsBuffer(s->alBuffer)) alDeleteBuffers(1, &s->alBuffer);
  delete s;
}

// The binary buffer a queued AL buffer came from, freeing its buffer sound; -1 when no
// buffer sound holds that AL buffer.
int TakeBackBuffer(int alBuffer) {
  auto& table = Audio_State().bufferSounds;
  for (size_t i = 0; i < table.size(); ++i) {
    if (table[i] && table[i]->alBuffer == alBuffer) {
      // Read before the free, which deletes the record that holds it.
      int index = table[i]->bufferIndex;
      Audio_FreeBufferSound(AUDIO_BUFFER_SOUND_BASE + static_cast<int>(i));
      return index;
    }
  }
  return -1;
}

// Game code gets bufferIndex as buffer_id, so it can refill or delete that binary buffer. The
// value is -1 when TakeBackBuffer found no matching buffer sound.
void PostPlayback(int queueId, int bufferIndex, bool shutdown) {
  const DsMapEntryInit entries[] = {{"queue_id", static_cast<double>(queueId), nullptr},
                                    {"buffer_id", static_cast<double>(bufferIndex), nullptr},
                                    {"queue_shutdown", shutdown ? 1.0 : 0.0, nullptr}};
  Async_PostEvent(DsMap_CreateWithEntries(entries, 3), kPlaybackEvent);
}

// Unqueues every processed buffer of the source and reports each under `queueId`.
void UnqueueProcessed(CAudioVoice* v, int queueId, bool shutdown) {
  int src = Audio_SourceOf(v);
  int processed = 0, queued = 0;
  // The count is taken once; a buffer that finishes during the loop waits for the next call.
  alGetSourcei(src, AL_BUFFERS_PROCESSED, &processed);
  alGetSourcei(src, AL_BUFFERS_QUEUED, &queued);
  for (int i = 0; i < processed; ++i) {
    int name = 0;
    // Unqueueing has to come before TakeBackBuffer, since AL refuses to delete a buffer that is
    // still attached to a source. Buffers come off oldest first, so events follow the order of
    // queueing.
    alSourceUnqueueBuffers(src, 1, &name);
    int index = TakeBackBuffer(name);
    // The test uses the voice's own sound id because queueId may be a bare slot number, as it is
    // from Audio_FreePlayQueue. Buffers of a voice that plays no queue are still freed, but
    // without an event.
    if (Audio_IsPlayQueueId(v->soundId)) PostPlayback(queueId, index, shutdown);
  }
}

// Null for an id outside the table and for a queue that has been freed.
CAudioSound* Queue(int id) {
  int slot = id - AUDIO_QUEUE_BASE;
  auto& queues = Audio_State().queues;
  if (slot < 0 || slot >= static_cast<int>(queues.size())) return nullptr;
  return queues[slot];
}

}  // namespace

// ---- buffer sounds ---------------------------------------------------------------------

int Audio_CreateBufferSound(int bufferIndex, int format, int rate, int offset, int length, int channelKind) {
  if (format != buffer_u8 && format != buffer_s16) {
    Error_Show("audio_create_buffer_sound: unsupported format (use buffer_u8,buffer_s16)", false);
    return -1;
  }
  IBuffer* buffer = Buffer_Lookup(bufferIndex);
  if (!buffer) {
    DebugConsole->Output("audio_create_buffer_sound: Invalid buffer id: %d\n", bufferIndex);
    return -1;
  }
  if (buffer->usedSize == 0) {
    DebugConsole->Output("audio_create_buffer_sound: not queueing data, buffer %d is empty\n", bufferIndex);
    return -1;
  }
  // Out-of-range rates are adjusted, not refused: 96000 becomes 48000.
  rate = std::clamp(rate, 1000, 48000);
  if (channelKind < AUDIO_MONO || channelKind > AUDIO_3D) {
    Error_Show("audio_create_buffer_sound: channels should be audio_mono, audio_stereo, or audio_3d", false);
    return -1;
  }
  if (offset < 0) offset = 0;
  // Checked in 64 bits: a length near the int range must not wrap into the data.
  if (length < 0 || static_cast<int64_t>(offset) + length > buffer->usedSize) {
    DebugConsole->Output("audio_create_buffer_sound: not enough data in buffer to create sound with offset %d length %d",
                         offset, length);
    return -1;
  }
  // Length 0 asks for everything from the offset on: with 1000 bytes used and offset 200 it
  // becomes 800.
  if (length == 0) length = buffer->usedSize - offset;

  auto& table = Audio_State().bufferSounds;
  auto it = std::find(table.begin(), table.end(), nullptr);
  // Worked out before the resize, which invalidates the iterator. With a full table of 16 the slot
  // is 16, the first of the new null entries, and the id becomes 100016.
  size_t slot = static_cast<size_t>(it - table.begin());
  if (it == table.end()) table.resize(table.size() + 16, nullptr);
  CAudioSound* s = new CAudioSound();
  table[slot] = s;
  const int id = AUDIO_BUFFER_SOUND_BASE + static_cast<int>(slot);

  alGenBuffers(1, &s->alBuffer);
  if (Audio_CheckError("Audio_CreateBufferSound(1)") != AL_NO_ERROR) {
    // Keeps ReleaseRecord from trying to delete a buffer that was never generated.
    s->alBuffer = -1;
    ReleaseRecord(s);
    table[slot] = nullptr;
    return -1;
  }
  const int alFormat = AlFormat(format, channelKind);
  alBufferData(s->alBuffer, alFormat, buffer->data + offset, length, rate);
  if (Audio_CheckError("Audio_CreateBufferSound(2)") != AL_NO_ERROR) {
    ReleaseRecord(s);
    table[slot] = nullptr;
    DebugConsole->Output("audio_create_buffer_sound: can't create buffer from this data - please check the parameters");
    return -1;
  }
  s->channels = channelKind == AUDIO_STEREO ? 2 : 1;
  // The length counts the whole buffer, whatever range the sound covers.
  s->length = static_cast<float>(static_cast<double>(buffer->usedSize) / rate);
  // A 16-bit sample takes two bytes: 32000 bytes at 16000 Hz first give 2.0, then 1.0 second.
  if (alFormat == AL_FORMAT_MONO16) s->length *= 0.5f;
  s->sampleRate = rate;
  s->bufferIndex = bufferIndex;
  // The use is counted after the last failure exit, so the error paths above have nothing to give
  // back. Audio_FreeBufferSound undoes it.
  ++buffer->inUseCount;
  return id;
}

// Returns 1 when a sound was freed and 0 when the id names none.
int Audio_FreeBufferSound(int id) {
  int slot = id - AUDIO_BUFFER_SOUND_BASE;
  auto& table = Audio_State().bufferSounds;
  if (slot < 0 || slot >= static_cast<int>(table.size()) || !table[slot]) return 0;
  CAudioSound* s = table[slot];
  // Voices playing this sound must let go of the AL buffer before ReleaseRecord deletes it. A play
  // queue's voice carries the queue's id, not this one, so freeing a played buffer does not stop
  // the queue.
  for (CAudioVoice* v : Audio_State().voices)
    if (v->soundId == id) Audio_StopVoice(v, true);
  if (IBuffer* b = Buffer_Lookup(s->bufferIndex))
    if (--b->inUseCount < 0) DebugConsole->Output("Decrementing buffer ref count to less than zero\n");
  ReleaseRecord(s);
  table[slot] = nullptr;
  return 1;
}

// ---- play queues -------------------------------------------------------------------------

int Audio_CreatePlayQueue(int format, int rate, int channelKind) {
  if (channelKind < AUDIO_MONO || channelKind > AUDIO_3D) {
    Error_Show("audio_create_play_queue: channels should be audio_mono, audio_stereo, or audio_3d", false);
    return -1;
  }
  // The same range as in Audio_CreateBufferSound, so the stored rate passes through there
  // unchanged for every queued buffer.
  rate = std::clamp(rate, 1000, 48000);
  if (format != buffer_u8 && format != buffer_s16) {
    Error_Show("audio_create_play_queue: unsupported format (use buffer_u8,buffer_s16)", false);
    return -1;
  }
  auto& queues = Audio_State().queues;
  auto it = std::find(queues.begin(), queues.end(), nullptr);
  // A freed queue's slot is used again, and with it the id: once queue 200000 is freed, the next
  // queue created can be 200000.
  size_t slot = static_cast<size_t>(it - queues.begin());
  if (it == queues.end()) queues.push_back(nullptr);
  CAudioSound* q = new CAudioSound();
  queues[slot] = q;
  // A queue holds no sample data of its own; its buffers are separate buffer sounds. The -1 makes
  // ReleaseRecord delete the record alone.
  q->alBuffer = -1;
  q->channels = 1;
  q->length = 0;
  q->sampleRate = rate;
  // Format, rate and channel kind are fixed here and applied to every range queued later, as AL
  // wants the buffers queued on one source to share a format.
  q->queueFormat = format;
  q->queueChannelKind = channelKind;
  q->isPlayQueue = true;
  const int id = AUDIO_QUEUE_BASE + static_cast<int>(slot);
  DebugConsole->Output("create queue %d\n", id);
  return id;
}

int Audio_QueueSound(int queueId, int bufferIndex, int offset, int length) {
  if (Off()) return -1;
  CAudioSound* q = Queue(queueId);
  if (!q) {
    DebugConsole->Output("audio_queue_buffer_sound : Invalid queue id: %d\n", queueId);
    return -1;
  }
  // Each queued range becomes a buffer sound of its own, which keeps the binary buffer counted as
  // in use until the range has been played and taken back.
  int soundId = Audio_CreateBufferSound(bufferIndex, q->queueFormat, q->sampleRate, offset, length, q->queueChannelKind);
  CAudioSound* sound = Audio_GetSound(soundId);
  if (soundId < 0 || !sound) {
    DebugConsole->Output("audio_queue_buffer_sound : Invalid buffer sound id: %d\n", soundId);
    return -1;
  }
  // A queue that ran dry may have lost its voice to another sound.
  if (q->queueVoice && q->queueVoice->soundId != queueId) q->queueVoice = nullptr;
  if (!q->queueVoice) {
    CAudioVoice* v = Audio_AllocVoice(queueId, 10.0f);
    // The buffer sound made above must be freed on this path, or its slot and its use of the
    // binary buffer would stay taken.
    if (!v) {
      // Every voice is busy with a higher priority: the queue stays without one.
      Audio_FreeBufferSound(soundId);
      return -1;
    }
    Audio_SetUpPlainVoice(v, queueId, q, 10.0f, false);
    const int src = Audio_SourceOf(v);
    alSourcei(src, AL_DISTANCE_MODEL, AL_NONE);
    q->queueVoice = v;
  }
  int src = Audio_SourceOf(q->queueVoice);
  if (sound->alBuffer != 0) {
    alSourceQueueBuffers(src, 1, &sound->alBuffer);
    if (alGetError() != AL_NO_ERROR) DebugConsole->Output("audio_queue_buffer_sound : OpenAL Error queueing buffer\n");
    // A looping source never reports its buffers as processed, so they would never be handed back
    // to game code.
    alSourcei(src, AL_LOOPING, 0);
  }
  // alGetError clears the error it returns, so this catches what came after the check above.
  // Neither error changes the result: the voice id is still returned.
  if (alGetError() != AL_NO_ERROR) DebugConsole->Output("audio_queue_buffer_sound : OpenAL Error playing queued sound\n");
  return q->queueVoice->voiceId;
}

void Audio_ReleaseQueueBuffers(CAudioVoice* voice, int queueId, bool shutdown) {
  if (!voice) return;
  UnqueueProcessed(voice, queueId, shutdown);
}

int Audio_FreePlayQueue(int id) {
  CAudioSound* q = Queue(id);
  if (!q) return 0;
  const int slot = id - AUDIO_QUEUE_BASE;
  if (CAudioVoice* v = q->queueVoice) {
    int src = Audio_SourceOf(v);
    alSourcePlay(src);
    // Stopping marks all queued buffers as processed, but has no effect on a source that was never
    // started. Playing first makes sure UnqueueProcessed gets the whole queue back, unplayed
    // buffers included.
    alSourceStop(src);
    // These events name the queue by its slot.
    UnqueueProcessed(v, slot, true);
    // Comes after the unqueueing, which still needs the voice's source and its sound id.
    Audio_StopVoice(v, true);
  }
  ReleaseRecord(q);
  Audio_State().queues[slot] = nullptr;
  return 1;
}

void Audio_TickQueues() {
  auto& st = Audio_State();
  for (size_t i = 0; i < st.queues.size(); ++i) {
    // Freed queues leave null slots.
    if (!st.queues[i]) continue;
    const int id = AUDIO_QUEUE_BASE + static_cast<int>(i);
    for (CAudioVoice* v : st.voices) {
      // Matching on the sound id instead of queueVoice leaves alone a voice that has since gone to
      // another sound. Here events carry the full id, such as 200003, while Audio_FreePlayQueue
      // reports that queue as 3.
      if (v->softStop == 0 && v->soundId == id) {
        Audio_ReleaseQueueBuffers(v, id, false);
        break;
      }
    }
  }
}

// Drops the voice pointers but keeps the queues; the next Audio_QueueSound on a queue allocates a
// new voice for it.
void Audio_ForgetQueueVoices() {
  for (CAudioSound* q : Audio_State().queues)
    if (q) q->queueVoice = nullptr;
}

// ---- recording ---------------------------------------------------------------------------

int Audio_GetRecorderCount() {
  g_recording.recorderDevices.clear();
  const char* list = alcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER);
  const char* end = list ? list + 1024 : nullptr;
  // The list is a run of null-terminated names closed by an empty one: for "Mic" and "Line" p
  // advances by 4, then by 5, and stops at the empty name. No name is started 1024 bytes or more
  // into the list.
  for (const char* p = list; p && p < end && *p; p += std::strlen(p) + 1) g_recording.recorderDevices.emplace_back(p);
  return static_cast<int>(g_recording.recorderDevices.size());
}

int Audio_GetRecorderInfo(int index) {
  const int count = static_cast<int>(g_recording.recorderDevices.size());
  // Valid indices run from 0 to count - 1. An index equal to count passes here and is refused
  // below with its own message.
  if (index < 0 || index > count) {
    DebugConsole->Output("audio_get_recorder_info: device %d not available\n", index);
    return -1;
  }
  if (index == count) {
    DebugConsole->Output("audio_get_recorder_info: device %d no longer attached\n", index);
    return -1;
  }
  const DsMapEntryInit entries[] = {{"name", 0.0, g_recording.recorderDevices[index].c_str()},
                                    {"index", static_cast<double>(index), nullptr},
                                    {"data_format", static_cast<double>(buffer_s16), nullptr},
                                    {"sample_rate", static_cast<double>(kRecordRate), nullptr},
                                    {"channels", static_cast<double>(AUDIO_MONO), nullptr}};
  return DsMap_CreateWithEntries(entries, 5);
}

int Audio_StartRecording(int index) {
  const int count = static_cast<int>(g_recording.recorderDevices.size());
  if (index < 0 || index > count) {
    DebugConsole->Output("audio_start_recording: device %d out of range\n", index);
    return -1;
  }
  if (index == count) {
    DebugConsole->Output("audio_start_recording: device %d not available\n", index);
    return -1;
  }
  const std::string& name = g_recording.recorderDevices[index];
  Recorder* r = nullptr;
  // Matched by name, because a device's index can change when Audio_GetRecorderCount lists the
  // devices again.
  for (Recorder* each : g_recording.recorders)
    if (each && each->deviceName == name) r = each;
  if (!r) {
    auto it = std::find(g_recording.recorders.begin(), g_recording.recorders.end(), nullptr);
    size_t slot = static_cast<size_t>(it - g_recording.recorders.begin());
    if (it == g_recording.recorders.end()) g_recording.recorders.push_back(nullptr);
    r = new Recorder();
    g_recording.recorders[slot] = r;
    // The last argument is the capture buffer's size in samples: 32000 at 16000 Hz is two seconds,
    // which the tick must empty before it fills.
    r->device = alcCaptureOpenDevice(name.c_str(), kRecordRate, AL_FORMAT_MONO16, 32000);
    Audio_CheckError("alcCaptureOpenDevice");
    if (!r->device) {
      delete r;
      g_recording.recorders[slot] = nullptr;
      DebugConsole->Output("audio_start_recording : Unable to open recording device '%s'\n", name.c_str());
      return -1;
    }
    r->deviceName = name;
  } else if (r->recording) {
    DebugConsole->Output("audio_start_recording: device %d already recording\n", index);
    return -1;
  }
  alcCaptureStart(r->device);
  Audio_CheckError("alcCaptureStart");
  r->recording = true;
  // The result is the recorder's slot, not the device index: if device 2 is the first one started,
  // it gets recorder 0. Audio_StopRecording expects this number.
  for (size_t i = 0; i < g_recording.recorders.size(); ++i)
    if (g_recording.recorders[i] == r) return static_cast<int>(i);
  DebugConsole->Output("audio_start_recording: error finding recording device\n");
  return -1;
}

int Audio_StopRecording(int recorder) {
  if (recorder >= 0 && recorder < static_cast<int>(g_recording.recorders.size()) && g_recording.recorders[recorder] &&
      g_recording.recorders[recorder]->recording) {
    Recorder* r = g_recording.recorders[recorder];
    // Samples captured since the last recording event are dropped; no final event is posted.
    alcCaptureStop(r->device);
    alcCaptureCloseDevice(r->device);
    delete r;
    g_recording.recorders[recorder] = nullptr;
    return 0;
  }
  DebugConsole->Output("audio_stop_recording : recorder %d is not currently recording\n", recorder);
  return -1;
}

void Audio_TickRecorders() {
  for (size_t i = 0; i < g_recording.recorders.size(); ++i) {
    Recorder* r = g_recording.recorders[i];
    if (!r || !r->recording) continue;
    // Stays -1 if the query writes nothing, which the next test treats as no samples.
    int n = -1;
    alcGetIntegerv(r->device, ALC_CAPTURE_SAMPLES, 1, &n);
    // Waits for more than a tenth of a second of sound, so events do not carry tiny pieces: 1600
    // samples at 16000 Hz are left in the device, 1601 are fetched.
    if (n <= 0 || static_cast<double>(n) / r->sampleRate <= 0.1) continue;
    // Two bytes for each 16-bit mono sample, so 1601 samples need 3202 bytes.
    int index = Buffer_Create(2 * n, buffer_fast, 0);
    IBuffer* b = Buffer_Lookup(index);
    // Without a buffer the samples stay in the device and are tried again on the next tick.
    if (!b) continue;
    alcCaptureSamples(r->device, b->data, std::min(n, b->size / 2));
    // The capture writes straight into the buffer's memory, so the used size has to be set by
    // hand.
    b->usedSize = std::min(2 * n, b->size);
    const DsMapEntryInit entries[] = {{"buffer_id", static_cast<double>(index), nullptr},
                                      {"channel_index", static_cast<double>(i), nullptr},
                                      {"data_len", static_cast<double>(2 * n), nullptr}};
    Async_PostEventWithBuffer(DsMap_CreateWithEntries(entries, 3), kRecordingEvent, index);
  }
}

void Audio_StopAllRecorders() {
  // Stopping nulls a slot without shrinking the list, so the loop bound holds. Slots already empty
  // only produce a log line.
  for (size_t i = 0; i < g_recording.recorders.size(); ++i) Audio_StopRecording(static_cast<int>(i));
  g_recording.recorders.clear();
}
