/*
 * Answers questions about the host by asking it afresh at each call, through environment
 * variables, uname, id files and the interface list. The functions share no state and need no
 * order; failure shows only in the result: empty strings, -1 or false. OpenUrl alone acts,
 * starting another program.
 */
#include "platform/os_info.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>
#include <sys/utsname.h>

#include <cctype>
#include <cstdlib>
#include <fstream>

#include "platform/os.h"
#include "platform/process.h"

namespace os {

LocaleParts UserLocale() {
  LocaleParts parts;
  std::string text;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    text = GetEnv(name);
    // The first non-empty variable decides, even when it is "C": LC_ALL=C gives empty parts
    // whatever LANG holds.
    if (!text.empty()) break;
  }
  if (text.empty() || text == "C" || text == "POSIX" || text.rfind("C.", 0) == 0) return parts;
  size_t i = 0;
  while (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i]))) {
    parts.language += char(std::tolower(static_cast<unsigned char>(text[i])));
    ++i;
  }
  if (i < text.size() && text[i] == '_') {
    // Stops at the "." or "@" of a suffix; digits are kept, so "es_419" gives "419".
    for (++i; i < text.size() && std::isalnum(static_cast<unsigned char>(text[i])); ++i)
      parts.region += char(std::toupper(static_cast<unsigned char>(text[i])));
  }
  return parts;
}

int64_t SystemVersion() {
  struct utsname name;
  if (uname(&name) != 0) return -1;
  char* end = nullptr;
  const long major = std::strtol(name.release, &end, 10);
  if (end == name.release) return -1;
  long minor = 0;
  if (*end == '.') minor = std::strtol(end + 1, nullptr, 10);
  return int64_t(major) * 65536 + minor;
}

std::string MachineId() {
  for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
    std::ifstream in(path);
    std::string id;
    if (in && std::getline(in, id)) {
      while (!id.empty() && std::isspace(static_cast<unsigned char>(id.back()))) id.pop_back();
      // A blank first line counts as no id, and the next path is tried.
      if (!id.empty()) return id;
    }
  }
  return std::string();
}

bool NetworkConnected() {
  struct ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool up = false;
  for (struct ifaddrs* a = list; a && !up; a = a->ifa_next) {
    if (!a->ifa_addr || !(a->ifa_flags & IFF_UP) || (a->ifa_flags & IFF_LOOPBACK)) continue;
    const int family = a->ifa_addr->sa_family;
    // An interface that is up can also be listed with a link-layer address alone, which doesn't
    // count.
    up = family == AF_INET || family == AF_INET6;
  }
  freeifaddrs(list);
  return up;
}

bool OpenUrl(const std::string& url) {
  auto startsWith = [&](const char* scheme) {
    for (size_t i = 0; scheme[i]; ++i)
      if (i >= url.size() || std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
    return true;
  };
  if (!startsWith("http://") && !startsWith("https://") && !startsWith("mailto:")) return false;
  return SpawnProgram("xdg-open", {url}, "", false);
}

}  // namespace os
