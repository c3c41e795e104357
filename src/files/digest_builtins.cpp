// The digest builtins of text and files: MD5 and SHA-1 of UTF-8 text, of its UTF-16 form
// and of a file of the save area or the game, and Base64 of text.
#include "files/digest_builtins.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/builtins.h"
#include "core/rvalue.h"
#include "data/utf8.h"
#include "files/digest.h"
#include "files/loadsave.h"

namespace {

inline void Text(RValue& r, const std::string& s) { RValue_SetStringN(&r, s.data(), s.size()); }

// UTF-8 text as 16-bit little-endian units: a character above U+FFFF gives its low 16 bits,
// then the bits above them.
std::vector<uint8_t> Utf16Units(const char* text) {
  std::vector<uint8_t> out;
  const char* p = text;
  while (*p) {
    const uint32_t c = uint32_t(Utf8_ReadChar(&p));
    out.push_back(uint8_t(c));
    out.push_back(uint8_t(c >> 8));
    if (c > 0xFFFF) {
      out.push_back(uint8_t(c >> 16));
      out.push_back(uint8_t(c >> 24));
    }
  }
  return out;
}

bool ReadGameFile(const char* name, std::vector<uint8_t>& bytes) {
  if (LoadSave_SaveFileExists(name)) return LoadSave_ReadSaveFile(name, bytes);
  if (LoadSave_BundleFileExists(name)) return LoadSave_ReadBundleFile(name, bytes);
  return false;
}

BUILTIN(F_Md5StringUtf8) {
  const char* s = VXGS(arg, 0);
  Text(result, MD5_HexOf(s, std::strlen(s)));
}
BUILTIN(F_Md5StringUnicode) {
  const std::vector<uint8_t> units = Utf16Units(VXGS(arg, 0));
  Text(result, MD5_HexOf(units.data(), units.size()));
}
BUILTIN(F_Md5File) {
  std::vector<uint8_t> bytes;
  Text(result, ReadGameFile(VXGS(arg, 0), bytes) ? MD5_HexOf(bytes.data(), bytes.size()) : std::string());
}
BUILTIN(F_Sha1StringUtf8) {
  const char* s = VXGS(arg, 0);
  Text(result, SHA1_HexOf(s, std::strlen(s)));
}
BUILTIN(F_Sha1StringUnicode) {
  const std::vector<uint8_t> units = Utf16Units(VXGS(arg, 0));
  Text(result, SHA1_HexOf(units.data(), units.size()));
}
BUILTIN(F_Sha1File) {
  std::vector<uint8_t> bytes;
  Text(result, ReadGameFile(VXGS(arg, 0), bytes) ? SHA1_HexOf(bytes.data(), bytes.size()) : std::string());
}
BUILTIN(F_Base64Encode) {
  const char* s = VXGS(arg, 0);
  Text(result, Base64_Encode(s, std::strlen(s)));
}
BUILTIN(F_Base64Decode) {
  const char* s = VXGS(arg, 0);
  std::vector<char> out(std::strlen(s) * 3 / 4 + 4, 0);
  const int n = Base64_Decode(s, int(out.size()), out.data(), true);
  Text(result, std::string(out.data(), strnlen(out.data(), size_t(n > 0 ? n : 0))));
}

}  // namespace

void Digest_RegisterBuiltins() {
  Function_Add("base64_encode", F_Base64Encode, 1);
  Function_Add("base64_decode", F_Base64Decode, 1);
  Function_Add("md5_string_unicode", F_Md5StringUnicode, 1);
  Function_Add("md5_string_utf8", F_Md5StringUtf8, 1);
  Function_Add("md5_file", F_Md5File, 1);
  Function_Add("sha1_string_unicode", F_Sha1StringUnicode, 1);
  Function_Add("sha1_string_utf8", F_Sha1StringUtf8, 1);
  Function_Add("sha1_file", F_Sha1File, 1);
}
