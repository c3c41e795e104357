// An audio group file ("audiogroup<n>.dat"): a "FORM" container whose first chunk is
// AUDO, the same layout as the data file's AUDO chunk with entry offsets counted from the
// start of the group file. A sound of group n names its entry by its audio index.
#pragma once
#include <cstdint>
#include <vector>

namespace datagen {

std::vector<uint8_t> WriteAudioGroupFile(const std::vector<std::vector<uint8_t>>& entries);

}  // namespace datagen
