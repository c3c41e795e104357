// The map's text form: the hexadecimal record, and the older form some saves still hold,
// "t:key,value:..." with keys and values as hexadecimal runs.
#include <cstring>
#include <string>

#include "core/rvalue.h"
#include "data/ds_internal.h"
#include "data/ds_text.h"
#include "data/ds_types.h"
#include "core/stream.h"

namespace {

// The older writer's digits: upper case only (a lower-case digit reads as garbage, as it
// always did).
int LegacyDigit(char c) { return c >= 'A' ? c - 55 : c - 48; }

size_t RunEnd(const char* text, size_t pos) {
  while (text[pos] && text[pos] != ',' && text[pos] != ':') ++pos;
  return pos;
}

// A real: up to eight bytes, most significant first; bytes not given are 0.
double LegacyReal(const char* text, size_t& pos) {
  size_t end = RunEnd(text, pos);
  uint64_t bits = 0;
  int byte = 0;
  for (size_t i = pos; i + 1 < end && byte < 8; i += 2) {
    uint64_t b = uint64_t(uint8_t((LegacyDigit(text[i]) << 4) | (LegacyDigit(text[i + 1]) & 15)));
    bits |= b << (8 * (7 - byte));
    ++byte;
  }
  pos = end;
  double d;
  memcpy(&d, &bits, 8);
  return d;
}

std::string LegacyText(const char* text, size_t& pos) {
  size_t end = RunEnd(text, pos);
  std::string out;
  for (size_t i = pos; i + 1 < end; i += 2)
    out.push_back(char((LegacyDigit(text[i]) << 4) | (LegacyDigit(text[i + 1]) & 15)));
  pos = end;
  return out;
}

void ReadLegacyItem(RValue* v, bool isText, const char* text, size_t& pos) {
  if (isText) {
    std::string s = LegacyText(text, pos);
    RValue_MakeStringN(v, s.data(), s.size());
  } else {
    RValue_MakeReal(v, LegacyReal(text, pos));
  }
}

void ReadLegacyMap(CDS_Map* map, const char* text) {
  size_t pos = 0;
  size_t length = strlen(text);
  while (pos < length) {
    int t = text[pos] - '0';
    ++pos;
    if (pos < length) ++pos;  // the ':' after the type
    RValue key, value;
    ReadLegacyItem(&key, t & 1, text, pos);
    if (pos < length) ++pos;  // the separator between key and value
    ReadLegacyItem(&value, t & 2, text, pos);
    map->Add(&key, &value);
    RValue_Free(&key);
    RValue_Free(&value);
    if (pos >= length) break;
    ++pos;  // the separator after the value
  }
}

}  // namespace

bool DsText_ReadMap(CDS_Map* map, const char* text, bool) {
  map->Clear();
  if (!text || strlen(text) < 2) return false;
  if (text[1] == ':') {
    ReadLegacyMap(map, text);
    return true;
  }
  CStream s;
  s.SetFromHexString(text);
  int32_t version = s.ReadInt32();
  if (version != kDsTextMap && version != kDsTextMapOld) return false;
  int32_t count = s.ReadInt32();
  if (count < 0 || int64_t(count) > s.Remaining() / 8) return false;
  RValue key, value;
  RValue_MakeUndefined(&key);
  RValue_MakeUndefined(&value);
  bool ok = true;
  for (int32_t i = 0; i < count && ok; ++i) {
    // The version and the legacy flag make no difference to a map's values.
    ok = DsText_ReadValue(&key, &s, DsText_Current) && DsText_ReadValue(&value, &s, DsText_Current);
    if (ok) map->Add(&key, &value);  // a repeated key keeps its first value
  }
  RValue_Free(&key);
  RValue_Free(&value);
  return ok;
}
