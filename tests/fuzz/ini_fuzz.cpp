// libFuzzer entry for the ini reader: any bytes parse without faults, and the text the
// writer builds from them parses again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "files/ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IniFile ini;
  ini.OpenFromString(reinterpret_cast<const char*>(data), size);
  for (IniSection* s = ini.Sections(); s; s = s->next) {
    ini.FindKey(s->name.c_str(), s->keys ? s->keys->name.c_str() : "");
    ini.ReadInt(s->name.c_str(), "k", 0);
  }
  ini.WriteString("fuzz", "key", "value");
  std::string text = ini.Write();
  IniFile again;
  again.OpenFromString(text.data(), text.size());
  again.DeleteSection("fuzz");
  (void)again.Write();
  return 0;
}
