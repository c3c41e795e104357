#include "core/service_table.h"

#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "core/console.h"

namespace {

struct Reported {
  std::mutex lock;
  std::set<std::string, std::less<>> names;
};

Reported& State() {
  static Reported r;
  return r;
}

}  // namespace

void Service_Unsupported(const char* name) {
  if (!name) name = "<unnamed service>";
  Reported& r = State();
  {
    std::lock_guard<std::mutex> g(r.lock);
    if (!r.names.emplace(name).second) return;
  }
  // A developer's note, not a fault the player can act on: it shows only with
  // "-debugoutput".
  QuietConsole->Output("%s: not supported yet\n", name);
}

bool Service_WasReported(const char* name) {
  Reported& r = State();
  std::lock_guard<std::mutex> g(r.lock);
  return name && r.names.count(std::string_view(name)) != 0;
}
