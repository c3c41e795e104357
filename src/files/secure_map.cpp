/*
 * Converts a map to text and back for the builtins at the top. The two savers share
 * SecureMap_Encode and differ in where its string goes, a file or a buffer; the two loaders gather
 * bytes and pass them to SecureMap_Decode, which compares the header before it decodes anything.
 * Both directions use one header cached for the process, so they agree within a run.
 */
#include "files/secure_map.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "core/builtins.h"
#include "core/error.h"
#include "core/rvalue.h"
#include "files/buffer.h"
#include "files/buffer_table.h"
#include "files/digest.h"
#include "files/json.h"
#include "files/loadsave.h"
#include "platform/os.h"
#include "platform/os_info.h"

namespace {

// Two SHA-1 digests of 40 hexadecimal characters each, as SecureMap_HeaderFor joins them.
constexpr size_t kHeaderLength = 80;
// Part of the hashed text, so changing one character here makes files saved earlier decode to -1.
constexpr const char* kSalt = "Tarnwick secure map v1\n";

BUILTIN(F_DsMapSecureSave) {
  RValue_SetReal(&result, 0.0);
  if (argc < 2) return;
  const int32_t map = VXGI32(arg, 0);
  const char* name = VXGS(arg, 1);
  if (!name) return;
  const std::string bytes = SecureMap_Encode(map);
  LoadSave_WriteFile(name, bytes.data(), int(bytes.size()));  // a failed write is not reported
}

BUILTIN(F_DsMapSecureSaveBuffer) {
  RValue_SetReal(&result, -1.0);
  if (argc < 2) return;
  const int32_t map = VXGI32(arg, 0);
  const int32_t index = VXGI32(arg, 1);
  IBuffer* b = Buffer_Lookup(index);
  if (!b) {
    Error_Fatal("Illegal Buffer Index %d", index);
    return;
  }
  const std::string bytes = SecureMap_Encode(map);
  RValue text;
  // c_str() cuts nothing off: the zero byte that ends the JSON is already inside the Base64, which
  // contains no zero bytes itself.
  RValue_MakeString(&text, bytes.c_str());
  RValue_SetReal(&result, b->Write(buffer_text, &text));
  RValue_Free(&text);
}

BUILTIN(F_DsMapSecureLoad) {
  RValue_SetReal(&result, -1.0);
  if (argc < 1) return;
  const char* name = VXGS(arg, 0);
  std::vector<uint8_t> bytes;
  if (!name || !LoadSave_ReadSaveFile(name, bytes)) return;
  RValue_SetReal(&result, SecureMap_Decode(bytes.data(), bytes.size()));
}

BUILTIN(F_DsMapSecureLoadBuffer) {
  RValue_SetReal(&result, -1.0);
  if (argc < 1) return;
  IBuffer* b = Buffer_Lookup(VXGI32(arg, 0));
  if (!b) return;
  // From the position: the header, then at most the buffer's size less the header.
  std::vector<uint8_t> bytes(kHeaderLength + size_t(b->size > int(kHeaderLength) ? b->size - int(kHeaderLength) : 0));
  const int header = b->ReadBytes(bytes.data(), 1, int(kHeaderLength));
  if (header < int(kHeaderLength)) return;
  const int payload = b->ReadBytes(bytes.data() + kHeaderLength, 1, int(bytes.size() - kHeaderLength));
  // Only bytes really read count: a 200-byte buffer at position 50 gives 80 to the header and 70
  // to the payload, so 150 of the 200 prepared bytes are passed on.
  RValue_SetReal(&result, SecureMap_Decode(bytes.data(), kHeaderLength + size_t(payload > 0 ? payload : 0)));
}

}  // namespace

std::string SecureMap_HeaderFor(const std::string& machineId) {
  std::string header;
  for (const char* half : {"a", "b"}) {
    const std::string text = std::string(kSalt) + half + "\n" + machineId;
    header += SHA1_HexOf(text.data(), text.size());
  }
  // The header check compares byte for byte, so the case of the digits must be settled here.
  for (char& c : header) c = char(std::tolower(static_cast<unsigned char>(c)));
  return header;
}

const std::string& SecureMap_LocalHeader() {
  static const std::string header = [] {
    std::string id = os::MachineId();
    if (id.empty()) id = os::GetEnv("HOSTNAME");
    return SecureMap_HeaderFor(id);
  }();
  return header;
}

bool SecureMap_CheckHeader(const char* header80) {
  return header80 && std::memcmp(header80, SecureMap_LocalHeader().data(), kHeaderLength) == 0;
}

std::string SecureMap_Encode(int32_t map) {
  char* json = nullptr;
  JSON_EncodeMap(map, &json);
  std::string text = json ? json : "{ }";
  if (json) String_Free(json);
  text.push_back('\0');  // the zero byte travels with the text
  return SecureMap_LocalHeader() + Base64_Encode(text.data(), text.size());
}

int32_t SecureMap_Decode(const uint8_t* data, size_t length) {
  // The length test must come first, as the header check reads 80 bytes.
  if (!data || length < kHeaderLength || !SecureMap_CheckHeader(reinterpret_cast<const char*>(data))) return -1;
  const std::string payload(reinterpret_cast<const char*>(data) + kHeaderLength, length - kHeaderLength);
  // Four Base64 characters give at most three bytes: 100 characters need 75, and 79 are reserved.
  // The zeroed spare end keeps the text terminated for the JSON reader, which is given no length.
  std::vector<char> decoded(payload.size() * 3 / 4 + 4, 0);
  Base64_Decode(payload.c_str(), int(decoded.size()), decoded.data(), true);
  return JSON_DecodeToMap(decoded.data(), -1);
}

void SecureMap_RegisterBuiltins() {
  Function_Add("ds_map_secure_save", F_DsMapSecureSave, 2);
  Function_Add("ds_map_secure_load", F_DsMapSecureLoad, 1);
  Function_Add("ds_map_secure_load_buffer", F_DsMapSecureLoadBuffer, 1);
  Function_Add("ds_map_secure_save_buffer", F_DsMapSecureSaveBuffer, 2);
}
