// Records of the AL layer shared by the context code, the mixer and the devices.
// Only src/audio includes this; other code goes through al.h.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "audio/al.h"
#include "core/threads.h"

struct ALCbuffer {
  ALCbuffer* queueNext = nullptr;  // links in the queue of the source it is queued on
  ALCbuffer* queuePrev = nullptr;
  struct ALCsource* queuedOn = nullptr;  // that source; a buffer sits in one queue at most
  const uint8_t* data = nullptr;
  int size = 0;
  int format = 0;
  int frequency = 0;
  int bytesPerFrame = 0;
  int channels = 0;
  int bytesPerSample = 0;
  uint32_t loopStart = 0;
  int frameCount = 0;
  int flags = 0;  // bit 0: owns its sample data
  int id = 0;
  std::string name = "test";
};

struct ALCsource {
  ALCbuffer* queueFirst = nullptr;
  ALCbuffer* queueLast = nullptr;
  int queued = 0;
  int processed = 0;
  uint32_t listenerMask = 1;
  int id = 0;
  int state = AL_INITIAL;
  bool firstMix = false;
  bool pendingStart = false;  // played after the last mix: the advance leaves it alone
  bool nonSpatial = false;
  float ramp[10] = {};  // the 9 output gains and the pitch factor of the previous mix
  int64_t playTime = 0;
  int delayedFrames = 0;
  float pitch = 1.0f;
  float currentGain = 1.0f;  // the gain in effect at the last mix (what AL_GAIN reads)
  float gain = 1.0f;
  float coneOuterGain = 0.0f;
  float minGain = 0.0f;
  float maxGain = 1.0f;
  float coneInner = 360.0f;
  float coneOuter = 360.0f;
  float referenceDistance = 1.0f;
  float maxDistance = 3.4028235e38f;
  float rolloff = 1.0f;
  float position[3] = {};
  float velocity[3] = {};
  float direction[3] = {};
  bool relative = false;
  bool looping = false;
  int distanceModel = AL_INVERSE_DISTANCE_CLAMPED;
  uint32_t playPos = 0;    // frame index in the current buffer
  uint32_t fraction = 0;         // 14 bits: 16384 = one frame
  float dopplerFactor = 1.0f;
  ALCbuffer* current = nullptr;
  int sourceType = AL_UNDETERMINED;
  float pitchFactor = 1.0f;  // the doppler shift applied at the last mix
};

struct ALClistener {
  float position[3] = {0, 0, 0};
  float velocity[3] = {0, 0, 0};
  float up[3] = {0, 1, 0};
  float at[3] = {0, 0, -1};
  float gain = 1.0f;
};

struct ALCcontext {
  ALClistener listener;
  float dopplerFactor = 1.0f;
  float dopplerVelocity = 1.0f;
  float speedOfSound = 343.3f;
  int distanceModel = AL_INVERSE_DISTANCE_CLAMPED;
  uint32_t playMask = 1;
  Mutex lock{"ALC"};
  std::vector<ALCsource*> sources;   // creation order
  std::vector<ALCsource*> freeList;  // deleted sources, most recent last
  int nextSourceId = 1;
  std::vector<ALCbuffer*> buffers;   // creation order
  int nextBufferId = 1;
  ALCdevice_struct* device = nullptr;
};

// The base of every device: the output format, the panning the mixer built for it and the
// mixer thread. The output device and the silent device override the operations.
struct ALCdevice_struct {
  ALCdevice_struct();
  virtual ~ALCdevice_struct();
  virtual void OpenPlayback(const char* name) {}
  virtual void StopClient() {}
  virtual void StartClient() {}
  virtual void StartMixer() {}
  virtual void StopMixer() {}

  int format = AL_FORMAT_STEREO16;
  int frequency = 48000;
  int updateSize = 1600;  // frames per mix of the silent device
  uint32_t mask = 1;
  int numChannels = 2;
  int speakerToChannel[9] = {};
  float panning[512][9] = {};
  Thread* thread = nullptr;
  std::vector<uint8_t> scratch;
};

// ---- mixer (alu_mixer.cpp) -----------------------------------------------------------
void ALu_Mix(ALCdevice_struct* device, void* out, int frames);
void ALu_AdvanceSources(ALCdevice_struct* device, int frames);
void ALu_BuildPanning(ALCdevice_struct* device);
void ALu_ComputeSourceParams(ALCsource* s, ALCcontext* ctx, ALCdevice_struct* device,
                             float gain, float* gains9, float* pitchFactor);
float ALu_PanIndexToAngle(int p);
float ALu_StereoWeight(int outChannels, int sourceChannel, int outChannel);
// The step of a source on its buffer, in 1/16384 frames per output frame.
uint32_t ALu_Step(const ALCsource* s, const ALCbuffer* f, const ALCdevice_struct* d, float pf);
int64_t ALu_LastMixTime();
void ALu_SetLastMixTime(int64_t t);

// ---- context internals (al_context.cpp) ----------------------------------------------
ALCsource* AL_FindSource(ALCcontext* ctx, int id);
ALCbuffer* AL_FindBuffer(ALCcontext* ctx, int id);
int64_t AL_AudioTime();
void AL_SetError(int code);

// ---- capture (al_capture.cpp) ------------------------------------------------------------
// A byte ring between the recording thread and the reader, with its own lock. One byte
// always stays free: a full ring holds size - 1 bytes and write == read means empty.
class RingBuffer {
public:
  explicit RingBuffer(int size);
  int Available();
  int Read(void* destination, int n);
  int Write(const void* source, int n);

private:
  Mutex lock_{"VXRingBufferMutex"};
  std::vector<uint8_t> data_;
  int size_;
  int read_ = 0;
  int write_ = 0;
};

// Converts one captured packet of `frames` frames (channels, bits: 16 integer or 32 float,
// at `rate`) to 16 kHz mono 16-bit, writing at most `maxOut` samples; returns how many.
// Mono 16-bit passes through without rate conversion; an unhandled format is logged and
// gives `frames` (bounded by maxOut) with the output area left as it was.
int ALC_ConvertCapturePacket(const uint8_t* raw, int frames, int channels, int bits, int rate,
                             int16_t* out, int maxOut);
