// The capture side of the AL layer: the endpoint list, capture devices with their
// recording thread, the conversion to 16 kHz mono 16-bit and the ring buffer the reader
// takes the samples from.
#include <algorithm>
#include <cstring>
#include <string>

#include "audio/al_internal.h"
#include "core/console.h"
#include "platform/audio_capture.h"

// ---- ring buffer -------------------------------------------------------------------------

RingBuffer::RingBuffer(int size) : data_(static_cast<size_t>(size > 1 ? size : 2), 0), size_(size > 1 ? size : 2) {}

// Counts the waiting bytes across the wrap: with size 10, read 8 and write 3 it is (3 + 10 - 8) %
// 10 = 5. Equal positions mean empty.
int RingBuffer::Available() {
  MutexLock l(lock_);
  return (write_ + size_ - read_) % size_;
}

// Only the reader moves the read position, so what was measured is still there to copy.
int RingBuffer::Read(void* destination, int n) {
  int waiting = Available();
  MutexLock l(lock_);
  int k = std::max(0, std::min(waiting, n));
  // The copy is split where the storage ends: with size 10, read 8 and k 5, two bytes come from
  // the end and three from the start.
  int first = std::min(k, size_ - read_);
  uint8_t* out = static_cast<uint8_t*>(destination);
  std::memcpy(out, data_.data() + read_, static_cast<size_t>(first));
  std::memcpy(out + first, data_.data(), static_cast<size_t>(k - first));
  read_ = (read_ + k) % size_;
  return k;
}

// Stores what fits, drops the rest and returns the number stored. Unread bytes are not
// overwritten, so when the reader lags it is the newest data that is lost.
int RingBuffer::Write(const void* source, int n) {
  int room;
  {
    MutexLock l(lock_);
    // One byte stays unused, since a completely full ring would have equal positions and look
    // empty. The room can only grow before the second lock, because the reader alone frees space.
    room = (read_ + size_ - write_ - 1) % size_;
  }
  MutexLock l(lock_);
  int k = std::max(0, std::min(room, n));
  if (k > 0) {
    int first = std::min(k, size_ - write_);
    const uint8_t* in = static_cast<const uint8_t*>(source);
    std::memcpy(data_.data() + write_, in, static_cast<size_t>(first));
    std::memcpy(data_.data(), in + first, static_cast<size_t>(k - first));
    write_ = (write_ + k) % size_;
  }
  return k;
}

// ---- conversion --------------------------------------------------------------------------

int ALC_ConvertCapturePacket(const uint8_t* raw, int frames, int channels, int bits, int rate,
                             int16_t* out, int maxOut) {
  if (frames <= 0 || maxOut <= 0) return 0;
  if (channels == 1 && bits == 16) {
    int n = std::min(frames, maxOut);
    std::memcpy(out, raw, static_cast<size_t>(n) * 2);
    return n;
  }
  if ((channels == 1 || channels == 2) && bits == 32) {
    // The step is in frames with 14 fraction bits: 48,000 Hz gives 3.0 * 16384 = 49152, three
    // input frames for each output sample. Frames in between are skipped, not averaged.
    const uint32_t step = static_cast<uint32_t>(static_cast<double>(rate) / 16000.0 * 16384.0);
    uint32_t fraction = 0;
    int64_t pos = 0;
    int count = 0;
    for (;;) {
      float s[2];
      std::memcpy(s, raw + pos * channels * 4, static_cast<size_t>(channels) * 4);
      // The 32-bit samples are floats, scaled so that 1.0 becomes 32767; stereo is mixed to the
      // mean of both channels.
      int16_t v = channels == 1 ? static_cast<int16_t>(s[0] * 32767.0f)
                                : static_cast<int16_t>((s[1] * 32767.0f + s[0] * 32767.0f) * 0.5f);
      fraction += step;
      // Whole frames move the position and the low 14 bits carry over. At 44,100 Hz the step is
      // 45158, so the position goes 0, 2, 5 with remainders 12390 and 8396.
      pos += fraction >> 14;
      fraction &= 16383;
      // The sample taken at the packet's last reachable frame is not counted.
      if (pos >= frames) break;
      out[count++] = v;
      if (count >= maxOut) break;
    }
    return count;
  }
  DebugConsole->Output("Unhandled input format : %d channels, %d bits per sample\n", channels, bits);
  return std::min(frames, maxOut);
}

// ---- capture devices ---------------------------------------------------------------------

namespace {

constexpr int kCaptureRate = 16000;
constexpr int kCaptureSamples = 32000;
// Holds 2048 mono or 1024 stereo float frames; at input rates of 16,000 Hz and above these convert
// to at most kConvertedSamples samples.
constexpr int kStagingBytes = 8192;
constexpr int kConvertedSamples = 2048;

struct ALCdevice_capture : ALCdevice_struct {
  // Runs before the base destructor deletes the thread object, so the thread can still be stopped
  // here.
  ~ALCdevice_capture() override { CloseCapture(); }

  bool OpenCapture(const std::string& name) {
    platform::AudioCaptureFormat want;
    want.rate = kCaptureRate;
    want.channels = 1;
    want.bits = 32;
    std::string error;
    endpoint = platform::AudioCapture_Open(name, want, &format, &error);
    if (!endpoint) {
      DebugConsole->Output("capture endpoint %s failed to open: %s\n", name.c_str(), error.c_str());
      return false;
    }
    // The ring counts bytes, hence two per sample. It has to exist before the thread starts,
    // because the thread writes to it without a null check.
    ring = new RingBuffer(kCaptureSamples * 2);
    thread->Start(RecordingThread, this, "ALCdevice_capture recording", 1);
    return true;
  }

  void CloseCapture() {
    // The recording thread uses both the endpoint and the ring, so it is stopped before either of
    // them goes.
    if (thread->running || thread->handle) thread->Stop();
    platform::AudioCapture_Close(endpoint);
    endpoint = nullptr;
    delete ring;
    ring = nullptr;
  }

  // Polls the endpoint, converts each packet and feeds the ring. While recording is off
  // the packets become silence, so a reader that starts late first hears zeros.
  static int32_t RecordingThread(Thread* t) {
    ALCdevice_capture* d = static_cast<ALCdevice_capture*>(t->data);
    // Taken from the format filled in at opening, not the one asked for: stereo with 32 bits makes
    // 8 bytes per frame, so 1024 frames fit the staging area.
    const int frameBytes = d->format.channels * d->format.bits / 8;
    while (!t->stopRequested) {
      int frames = platform::AudioCapture_NextPacketFrames(d->endpoint);
      if (frames <= 0) {
        Thread_Sleep(1);
        continue;
      }
      // A packet larger than the staging area is taken in pieces that fit it.
      int maxFrames = frameBytes > 0 ? kStagingBytes / frameBytes : 0;
      bool silent = false;
      int n = platform::AudioCapture_Read(d->endpoint, d->staging, std::min(frames, maxFrames), &silent);
      if (n <= 0) continue;
      // Silent packets are still converted and stored, so the ring keeps filling at the pace of
      // the endpoint.
      if (silent || !d->recording) std::memset(d->staging, 0, static_cast<size_t>(n) * frameBytes);
      int count = ALC_ConvertCapturePacket(d->staging, n, d->format.channels, d->format.bits, d->format.rate,
                                           d->converted, kConvertedSamples);
      d->ring->Write(d->converted, count * 2);
    }
    return 0;
  }

  platform::AudioCapture* endpoint = nullptr;
  platform::AudioCaptureFormat format;
  RingBuffer* ring = nullptr;
  // Atomic because the caller's thread sets it while the recording thread reads it for each
  // packet.
  std::atomic<bool> recording{false};
  uint8_t staging[kStagingBytes] = {};
  int16_t converted[kConvertedSamples] = {};
};

// The capture endpoints' last listing (alcGetString), main thread only: one instance.
struct CaptureListState {
  char list[1024];                 // NUL-ended names, then an empty name (what alcGetString returns)
  std::vector<std::string> names;  // the same names; alcCaptureOpenDevice opens only these
};
CaptureListState g_capture;

// Gives null for a null device and for one that is not a capture device; the callers rely on this
// to ignore both.
ALCdevice_capture* AsCapture(ALCdevice* device) { return dynamic_cast<ALCdevice_capture*>(device); }

}  // namespace

const char* alcGetString(ALCdevice* device, int parameter) {
  if (parameter == ALC_CAPTURE_DEVICE_SPECIFIER) {
    if (device) {
      DebugConsole->Output("DODaviZa alcGetString currently does not support getting the name of a device\n");
      return nullptr;
    }
    std::memset(g_capture.list, 0, sizeof g_capture.list);
    g_capture.names.clear();
    size_t used = 0;
    std::vector<std::string> names = platform::AudioCapture_List();
    for (size_t i = 0; i < names.size(); ++i) {
      // Leaves room for the name, its NUL and the closing empty name: the first name may have 1022
      // bytes, as 1022 + 0 + 1 is below 1024. The first name that doesn't fit ends the listing.
      if (names[i].size() + used + 1 >= sizeof g_capture.list) {
        DebugConsole->Output("out of space for device string %d\n", static_cast<int>(i));
        break;
      }
      std::memcpy(g_capture.list + used, names[i].c_str(), names[i].size() + 1);
      used += names[i].size() + 1;
      g_capture.names.push_back(names[i]);
    }
    return g_capture.list;
  }
  if (parameter == ALC_DEVICE_SPECIFIER) return device ? "DODaviZA Device" : nullptr;
  DebugConsole->Output("DODaviZa alcGetIntegerv currently does not support parameter %d\n", parameter);
  return nullptr;
}

void alcGetIntegerv(ALCdevice* device, int parameter, int size, int* out) {
  if (parameter != ALC_CAPTURE_SAMPLES) {
    DebugConsole->Output("DODaviZa alcGetIntegerv currently does not support parameter %d\n", parameter);
    return;
  }
  ALCdevice_capture* d = AsCapture(device);
  if (!out || size < 1) return;
  *out = (d && d->ring) ? d->ring->Available() / 2 : 0;
}

ALCdevice* alcCaptureOpenDevice(const char* name, int, int, int) {
  std::string wanted = name ? name : "";
  // The list is empty until alcGetString has listed the endpoints, so that call must come before
  // the first open.
  if (std::find(g_capture.names.begin(), g_capture.names.end(), wanted) == g_capture.names.end()) {
    DebugConsole->Output("could not find device %s\n", wanted.c_str());
    return nullptr;
  }
  ALCdevice_capture* d = new ALCdevice_capture();
  if (!d->OpenCapture(wanted)) {
    delete d;
    return nullptr;
  }
  return d;
}

bool alcCaptureCloseDevice(ALCdevice* device) {
  if (ALCdevice_capture* d = AsCapture(device)) {
    d->recording = false;
    delete d;
  }
  return true;
}

// The thread has been running since the open; this merely lets real samples through in place of
// zeros and doesn't empty the ring.
void alcCaptureStart(ALCdevice* device) {
  if (ALCdevice_capture* d = AsCapture(device)) d->recording = true;
}

void alcCaptureStop(ALCdevice* device) {
  if (ALCdevice_capture* d = AsCapture(device)) d->recording = false;
}

// The number copied is not reported and the rest of the buffer is left as it was, so ask for
// ALC_CAPTURE_SAMPLES first.
void alcCaptureSamples(ALCdevice* device, void* buffer, int samples) {
  ALCdevice_capture* d = AsCapture(device);
  if (d && d->ring && buffer && samples > 0) d->ring->Read(buffer, samples * 2);
}
