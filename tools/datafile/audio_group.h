// Audio group files ("audiogroup<n>.dat" beside the game's data file): the audio data of
// one group's sounds, which the runner loads when the game asks for the group.
//
// Layout, little-endian: "FORM", the size of what follows, then one chunk "AUDO" with its
// size and a body laid out as the data file's AUDO chunk: the entry count, one u32 file
// offset per entry, then the entries, each a u32 byte length and that many bytes (a WAVE
// file or an Ogg Vorbis stream). A sound of the group names its entry by its audio index.
#pragma once
#include <cstdint>
#include <vector>

namespace datafile {

std::vector<uint8_t> BuildAudioGroupFile(const std::vector<std::vector<uint8_t>>& entries);

// A mono 16-bit PCM WAVE file of a sine: `frames` samples at `rate` Hz, peak `amplitude`
// (1 is full scale), for sound entries of test and benchmark games.
std::vector<uint8_t> BuildSineWave(double frequency, double amplitude, int rate, int frames);

}  // namespace datafile
