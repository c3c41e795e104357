// What the runner may learn about the machine: the user's locale, the system's version,
// a machine identifier, whether the network is up, and the desktop's URL opener.
#pragma once
#include <cstdint>
#include <string>

namespace os {

// The user's locale for messages: LC_ALL, then LC_MESSAGES, then LANG ("nl_NL.UTF-8"
// gives language "nl" and region "NL"); both "" when unset or "C"/"POSIX".
struct LocaleParts {
  std::string language;  // lower case
  std::string region;    // upper case
};
LocaleParts UserLocale();

// The kernel release as major * 65536 + minor ("6.1.0-13-amd64" gives 0x60001); -1 when
// it can't be read.
int64_t SystemVersion();

// The machine identifier ("/etc/machine-id", then D-Bus's copy); "" when none is found.
// Never hand it out as it is: callers salt and hash it.
std::string MachineId();

// True when a network interface other than loopback is up and has an address. No host
// outside is contacted.
bool NetworkConnected();

// Hands `url` to the desktop's opener (xdg-open) as one argument. Only http:, https: and
// mailto: URLs are passed on; false when refused or the opener could not be started.
bool OpenUrl(const std::string& url);

}  // namespace os
