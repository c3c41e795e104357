// The engine's own AL layer: the OpenAL 1.1 subset the sound code uses (sources, buffers,
// queues, the listener, one process-wide error code) plus the engine's additions
// (alSourceMask, alPlayMask, alBufferName, alBufferOwnData, AL_NON_SPATIAL).
// Sources and buffers are addressed by int ids counted from 1; every entry point except
// alGetError and the context calls holds the current context's lock "ALC".
#pragma once
#include <cstdint>

// ---- error codes ----------------------------------------------------------------------
constexpr int AL_NONE = 0;
constexpr int AL_NO_ERROR = 0;
constexpr int AL_INVALID_NAME = 0xA001;
constexpr int AL_INVALID_ENUM = 0xA002;
constexpr int AL_INVALID_VALUE = 0xA003;

// ---- source states --------------------------------------------------------------------
constexpr int AL_INITIAL = 0x1011;
constexpr int AL_PLAYING = 0x1012;
constexpr int AL_PAUSED = 0x1013;
constexpr int AL_STOPPED = 0x1014;

// ---- properties ------------------------------------------------------------------------
constexpr int AL_SOURCE_RELATIVE = 0x202;
constexpr int AL_CONE_INNER_ANGLE = 0x1001;
constexpr int AL_CONE_OUTER_ANGLE = 0x1002;
constexpr int AL_PITCH = 0x1003;
constexpr int AL_POSITION = 0x1004;
constexpr int AL_DIRECTION = 0x1005;
constexpr int AL_VELOCITY = 0x1006;
constexpr int AL_LOOPING = 0x1007;
constexpr int AL_BUFFER = 0x1009;
constexpr int AL_GAIN = 0x100A;
constexpr int AL_MIN_GAIN = 0x100D;
constexpr int AL_MAX_GAIN = 0x100E;
constexpr int AL_ORIENTATION = 0x100F;
constexpr int AL_SOURCE_STATE = 0x1010;
constexpr int AL_BUFFERS_QUEUED = 0x1015;
constexpr int AL_BUFFERS_PROCESSED = 0x1016;
constexpr int AL_REFERENCE_DISTANCE = 0x1020;
constexpr int AL_ROLLOFF_FACTOR = 0x1021;
constexpr int AL_CONE_OUTER_GAIN = 0x1022;
constexpr int AL_MAX_DISTANCE = 0x1023;
constexpr int AL_SEC_OFFSET = 0x1024;
constexpr int AL_SAMPLE_OFFSET = 0x1025;
constexpr int AL_BYTE_OFFSET = 0x1026;
constexpr int AL_SOURCE_TYPE = 0x1027;
constexpr int AL_UNDETERMINED = 0x1030;
constexpr int AL_DOPPLER_FACTOR = 0xC000;
constexpr int AL_DISTANCE_MODEL = 0xD000;
constexpr int AL_INVERSE_DISTANCE = 0xD001;
constexpr int AL_INVERSE_DISTANCE_CLAMPED = 0xD002;
constexpr int AL_LINEAR_DISTANCE = 0xD003;
constexpr int AL_LINEAR_DISTANCE_CLAMPED = 0xD004;
constexpr int AL_EXPONENT_DISTANCE = 0xD005;
constexpr int AL_EXPONENT_DISTANCE_CLAMPED = 0xD006;
constexpr int AL_NON_SPATIAL = 0xE000;
constexpr int AL_FREQUENCY = 0x2001;
constexpr int AL_BITS = 0x2002;
constexpr int AL_CHANNELS = 0x2003;
constexpr int AL_SIZE = 0x2004;

// ---- formats ---------------------------------------------------------------------------
constexpr int AL_FORMAT_MONO8 = 0x1100;
constexpr int AL_FORMAT_MONO16 = 0x1101;
constexpr int AL_FORMAT_STEREO8 = 0x1102;
constexpr int AL_FORMAT_STEREO16 = 0x1103;
constexpr int AL_FORMAT_MONO_FLOAT32 = 0x10010;
constexpr int AL_FORMAT_STEREO_FLOAT32 = 0x10011;
constexpr int AL_FORMAT_MONO_DOUBLE = 0x10012;
constexpr int AL_FORMAT_STEREO_DOUBLE = 0x10013;
constexpr int AL_FORMAT_QUAD8 = 0x1204;
constexpr int AL_FORMAT_QUAD16 = 0x1205;
constexpr int AL_FORMAT_QUAD32 = 0x1206;
constexpr int AL_FORMAT_51CHN8 = 0x120A;
constexpr int AL_FORMAT_51CHN16 = 0x120B;
constexpr int AL_FORMAT_51CHN32 = 0x120C;
constexpr int AL_FORMAT_61CHN8 = 0x120D;
constexpr int AL_FORMAT_61CHN16 = 0x120E;
constexpr int AL_FORMAT_61CHN32 = 0x120F;
constexpr int AL_FORMAT_71CHN8 = 0x1210;
constexpr int AL_FORMAT_71CHN16 = 0x1211;
constexpr int AL_FORMAT_71CHN32 = 0x1212;

// Channels and bytes per sample of a format code; 0 and 0 for codes the layer doesn't know.
int AL_FormatChannels(int format);
int AL_FormatBytes(int format);

struct ALCcontext;
struct ALCdevice_struct;
typedef ALCdevice_struct ALCdevice;

// ---- context, device and start-up ------------------------------------------------------
ALCcontext* alcCreateContext(ALCdevice* device, const int* attributes);
bool alcMakeContextCurrent(ALCcontext* context);
ALCcontext* alcGetCurrentContext();
ALCdevice* alcGetContextsDevice(ALCcontext* context);
// Also releases the context's sources and buffers (owned sample data included).
void alcDestroyContext(ALCcontext* context);
// Opens the system output; falls back to the silent device, so the result is never null.
ALCdevice* alcOpenDevice(const char* name);
// Stops the device's mixer thread, joins it and frees the device.
bool alcCloseDevice(ALCdevice* device);
// Opens the output device and makes a current context, once until AL_Shutdown. Exactly one
// of the two arguments being null is refused, as is a second start.
bool AL_Startup(int* argc, char** argv);
bool AL_Shutdown();
bool AL_IsStarted();

int alGetError();

// ---- sources ---------------------------------------------------------------------------
void alGenSources(int n, int* ids);
void alDeleteSources(int n, const int* ids);
void alSourcePlay(int id);
void alSourcePause(int id);
void alSourceStop(int id);
void alSourcef(int id, int param, float value);
void alSource3f(int id, int param, float x, float y, float z);
void alSourcei(int id, int param, int value);
void alGetSourcef(int id, int param, float* value);
void alGetSourcei(int id, int param, int* value);
void alSourceQueueBuffers(int id, int n, const int* buffers);
void alSourceUnqueueBuffers(int id, int n, int* buffers);
void alDistanceModel(int model);
void alSourceMask(int id, uint32_t mask);
void alPlayMask(uint32_t mask);

// ---- listener --------------------------------------------------------------------------
void alListener3f(int param, float x, float y, float z);
void alListenerf(int param, float value);
void alListenerfv(int param, const float* values);

// ---- buffers ---------------------------------------------------------------------------
void alGenBuffers(int n, int* ids);
void alDeleteBuffers(int n, const int* ids);
bool alIsBuffer(int id);
// The samples are not copied: the memory must outlive the buffer unless alBufferOwnData.
void alBufferData(int id, int format, const void* data, int size, int frequency);
void alGetBufferi(int id, int param, int* value);
void alBufferName(int id, const char* name);
// The buffer frees its sample data (malloc'd) when it is deleted.
void alBufferOwnData(int id);

// A RIFF WAVE image in memory becomes a buffer pointing into it; 0 on any failure.
int AL_CreateBufferFromWave(const void* image, int64_t length);
int AL_CreateBufferFromPCM(const void* data, int size, int channels, int bits, int rate);

// ---- times the audio system hands the layer --------------------------------------------
// The audio time of the current audio tick: what alSourcePlay stamps into a source.
void AL_SetAudioTime(int64_t micros);
// The first audio tick seeds the mixer's last-mix time while it is still 0.
void AL_NoteFirstTick(int64_t micros);
// The clock both the tick and the mixer read (microseconds, the installed os clock).
int64_t AL_TimingTime();

// ---- capture ---------------------------------------------------------------------------
constexpr int ALC_DEVICE_SPECIFIER = 0x1005;
constexpr int ALC_CAPTURE_DEVICE_SPECIFIER = 0x310;
constexpr int ALC_CAPTURE_SAMPLES = 0x312;

// With no device and ALC_CAPTURE_DEVICE_SPECIFIER: lists the capture endpoints anew, as
// NUL-ended names followed by an empty name (at most 1,024 bytes). The text stays valid
// until the next listing.
const char* alcGetString(ALCdevice* device, int parameter);
// ALC_CAPTURE_SAMPLES: the 16-bit samples waiting on a capture device.
void alcGetIntegerv(ALCdevice* device, int parameter, int size, int* out);
// Capture always runs at 16,000 Hz, mono 16-bit, with room for 32,000 samples: the
// frequency, format and buffer size asked for are not used. Null for a name not listed.
ALCdevice* alcCaptureOpenDevice(const char* name, int frequency, int format, int bufferSize);
// Stops and closes the capture device and frees it.
bool alcCaptureCloseDevice(ALCdevice* device);
void alcCaptureStart(ALCdevice* device);
void alcCaptureStop(ALCdevice* device);
// Copies up to `samples` waiting samples (fewer when fewer wait) to `buffer`.
void alcCaptureSamples(ALCdevice* device, void* buffer, int samples);
