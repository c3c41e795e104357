// Fuzzes the game data file reader: container, header and both chunk passes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "gamedata/game_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> image(data, data + size);
  std::string error;
  if (GameData_LoadImage(std::move(image), "", &error)) GameData_SecondPass();
  GameData_Free();
  return 0;
}
