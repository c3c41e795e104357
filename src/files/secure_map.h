// Secure map files: a whole ds_map saved so that only the computer that wrote it reads it
// back. The data is an 80-character header bound to the computer, then the Base64 of the
// map's JSON text and its zero byte. This binds a save to a machine; it hides nothing
// from anyone who reads the format.
#pragma once
#include <cstdint>
#include <string>

// The 80 lower-case hexadecimal header characters for a machine identity: a hash salted
// with the runner's own text, so the identity itself never appears in a file.
std::string SecureMap_HeaderFor(const std::string& machineId);
// This computer's header.
const std::string& SecureMap_LocalHeader();
bool SecureMap_CheckHeader(const char* header80);

// The secure data for a map index ("{ }" stands in for a map that does not exist).
std::string SecureMap_Encode(int32_t map);
// A new map from secure data; -1 when the header is another computer's or the payload is
// not Base64 of JSON.
int32_t SecureMap_Decode(const uint8_t* data, size_t length);

// Puts the secure-map routines into the data-structure family's rows (registered there in
// their order), in the family's step.
void SecureMap_RegisterBuiltins();
