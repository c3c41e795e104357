// SOND, AGRP and AUDO: the sound records, the audio group names and the audio data they
// name. AddSound is the usual way in: it stores the bytes in AUDO and a record naming them.
// Sounds of a group other than 0 keep their data in that group's own file instead
// (BuildAudioGroupFile); their records carry the index of their entry there.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "datafile/writer.h"

namespace datafile {

struct SoundRecord {
  std::string name;
  int32_t kind = 0;          // storage kind: 0 WAVE, 1-100 streamed file, 102 Ogg kept, 103 Ogg decoded at load
  std::string fileType = ".wav";
  std::string fileName;      // the streamed file's name in the game's folder
  uint32_t effects = 0;
  float volume = 1.0f;
  float pan = 0.0f;
  int32_t group = 0;         // audio group (the legacy layer reads it as "preload")
  int32_t audioIndex = -1;   // AUDO entry; -1 for none
};

class SondChunk : public ChunkBuilder {
public:
  static constexpr const char* kTag = "SOND";
  const char* tag() const override { return kTag; }
  bool present(const DataFileWriter&) const override { return !sounds.empty(); }
  void write(const DataFileWriter& w, ChunkBytes& out) const override;
  std::vector<SoundRecord> sounds;
};

class AgrpChunk : public ChunkBuilder {
public:
  static constexpr const char* kTag = "AGRP";
  const char* tag() const override { return kTag; }
  bool present(const DataFileWriter&) const override { return !groups.empty(); }
  void write(const DataFileWriter& w, ChunkBytes& out) const override;
  std::vector<std::string> groups;  // group 0 is the game data file itself
};

class AudoChunk : public ChunkBuilder {
public:
  static constexpr const char* kTag = "AUDO";
  const char* tag() const override { return kTag; }
  bool present(const DataFileWriter&) const override { return !entries.empty(); }
  void write(const DataFileWriter& w, ChunkBytes& out) const override;
  std::vector<std::vector<uint8_t>> entries;
};

// Adds the bytes as a new AUDO entry (none when empty) and a SOND record naming it;
// answers the sound's index.
int AddSound(DataFileWriter& w, SoundRecord record, const std::vector<uint8_t>& audio);

// An audio group file ("audiogroup<n>.dat", loaded on request by the audio group loader):
// "FORM", its size, then one AUDO chunk of the entries with offsets counted from the start
// of the file. Entry i is what a sound of that group with audio index i plays.
std::vector<uint8_t> BuildAudioGroupFile(const std::vector<std::vector<uint8_t>>& entries);

}  // namespace datafile
