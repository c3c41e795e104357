// libFuzzer entry for the data-structure text form: any text read into each of the six
// kinds leaves a container that writes a record which reads back to the same record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/rvalue.h"
#include "data/ds_text.h"
#include "data/ds_types.h"

namespace {

std::string Take(char* text) {
  std::string s = text ? text : "";
  String_Free(text);
  return s;
}

template <class T, class Read, class Write>
void RoundTrip(const char* text, bool legacy, Read read, Write write) {
  T a;
  if (!read(&a, text, legacy)) return;
  std::string first = Take(write(&a));
  T b;
  read(&b, first.c_str(), false);
  if (Take(write(&b)) != first) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool legacy = data[0] & 1;
  std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const char* t = text.c_str();
  RoundTrip<CDS_List>(t, legacy, DsText_ReadList, DsText_WriteList);
  RoundTrip<CDS_Stack>(t, legacy, DsText_ReadStack, DsText_WriteStack);
  RoundTrip<CDS_Queue>(t, legacy, DsText_ReadQueue, DsText_WriteQueue);
  RoundTrip<CDS_Priority>(t, legacy, DsText_ReadPriority, DsText_WritePriority);
  {
    CDS_Grid g(0, 0);
    if (DsText_ReadGrid(&g, t, legacy)) {
      std::string first = Take(DsText_WriteGrid(&g));
      CDS_Grid h(1, 1);
      DsText_ReadGrid(&h, first.c_str(), false);
      if (Take(DsText_WriteGrid(&h)) != first) std::abort();
    }
  }
  {
    // Maps: the read order may differ from the write order only through hashing, which
    // is the same for both maps here.
    CDS_Map m;
    DsText_ReadMap(&m, t, legacy);
    std::string first = Take(DsText_WriteMap(&m));
    CDS_Map n;
    DsText_ReadMap(&n, first.c_str(), false);
    if (Take(DsText_WriteMap(&n)) != first) std::abort();
  }
  return 0;
}
