// The Sec-WebSocket-Accept value a server answers a key with (RFC 6455), computed the way
// a WebSocket peer does, for tests that stand on either side of an upgrade.
#pragma once
#include <cstdint>
#include <string>

#include "files/digest.h"

namespace testsupport {

inline std::string WebSocketAccept(const std::string& key) {
  SHA1Context sha;
  SHA1_Reset(&sha);
  const std::string keyed = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
  SHA1_Input(&sha, keyed.data(), keyed.size());
  SHA1_Result(&sha);
  uint8_t digest[20];
  for (int i = 0; i < 20; ++i) digest[i] = uint8_t(sha.hash[i / 4] >> (24 - 8 * (i % 4)));
  return Base64_Encode(digest, 20);
}

}  // namespace testsupport
