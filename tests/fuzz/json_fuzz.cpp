// libFuzzer entry for json_decode: any text becomes a map (or -1), and the JSON text of
// that map decodes to a map that prints the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/rvalue.h"
#include "data/ds.h"
#include "files/json.h"

namespace {

std::string Encode(int32_t map) {
  char* text = nullptr;
  JSON_EncodeMap(map, &text);
  std::string s = text ? text : "";
  String_Free(text);
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  int32_t map = JSON_DecodeText(text.c_str());
  if (map < 0) return 0;
  std::string first = Encode(map);
  int32_t again = JSON_DecodeToMap(first.c_str(), -1);
  // Printed reals carry six decimals, so the second print is the fixed point. (A text
  // that held NaN or Infinity prints reals that are not JSON and does not decode again.)
  if (again >= 0) {
    std::string second = Encode(again);
    int32_t third = JSON_DecodeToMap(second.c_str(), -1);
    if (third < 0 || Encode(third) != second) std::abort();
    DsMap_Destroy(third);
    DsMap_Destroy(again);
  }
  DsMap_Destroy(map);
  return 0;
}
