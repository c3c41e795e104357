// Audio capture endpoints: the list of input devices and a polled packet interface over
// one of them. Packets come in the endpoint's own format (rate, channels, 16-bit integer
// or 32-bit float samples); the caller converts.
// Built on SDL2 capture devices. When VX_AUDIO_CAPTURE_WAVE names a RIFF WAVE file (16-bit
// PCM or 32-bit float), the list holds one endpoint named after that file instead, which
// delivers the file's frames in 10 ms packets at the pace of real time and silence after
// its end: a deterministic microphone for headless runs.
#pragma once
#include <string>
#include <vector>

namespace platform {

struct AudioCaptureFormat {
  int rate = 16000;
  int channels = 1;
  int bits = 32;  // 16: signed integers; 32: floats
};

struct AudioCapture;

// Names of the active capture endpoints; empty when none can be listed.
std::vector<std::string> AudioCapture_List();
// Opens the endpoint of exactly that name, asking for `wanted`; the format it will really
// deliver goes to *obtained. Null on failure, with the reason in *error.
AudioCapture* AudioCapture_Open(const std::string& name, const AudioCaptureFormat& wanted,
                                AudioCaptureFormat* obtained, std::string* error);
// Frames in the next packet; 0 while none is ready.
int AudioCapture_NextPacketFrames(AudioCapture* c);
// Takes the next packet: at most maxFrames frames into dst; returns the frames taken.
// *silent is set when the endpoint flags the packet as silence (its bytes are zero).
int AudioCapture_Read(AudioCapture* c, void* dst, int maxFrames, bool* silent);
// Stops the endpoint and frees it.
void AudioCapture_Close(AudioCapture* c);

}  // namespace platform
