// Hardware mappings: SDL's controller mapping text (one device a line: GUID, name, then
// "element:value" fields) parsed into the elements of the standard pad, printed back,
// and the hardware mapping list the joystick pads take theirs from. See gamepad.h.
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/console.h"
#include "files/loadsave.h"
#include "input/gamepad.h"
#include "platform/os.h"

namespace {

// Element names in element order.
constexpr const char* kElementNames[GP_ELEMENT_COUNT] = {
    "a",       "b",     "x",         "y",          "leftshoulder", "rightshoulder", "lefttrigger",
    "righttrigger", "guide", "start",  "leftstick",  "rightstick",   "dpup",          "dpdown",
    "dpleft",  "dpright", "leftx",   "lefty",      "rightx",       "righty",        "back"};

// Mappings every run starts with, for devices of the older Windows joystick interface.
// Their GUIDs are that system's, so on this one they are listed but never chosen.
constexpr const char kBuiltinMappings[] =
    "# Windows - DINPUT\n"
    "8f0e1200000000000000504944564944,Acme,platform:Windows,x:b2,a:b0,b:b1,y:b3,back:b8,start:b9,"
    "dpleft:h0.8,dpdown:h0.4,dpright:h0.2,dpup:h0.1,leftshoulder:b4,lefttrigger:b5,rightshoulder:b6,"
    "righttrigger:b7,leftstick:b10,rightstick:b11,leftx:a0,lefty:a1,rightx:a3,righty:a2,\n";

// Element numbers beyond this are no device's: the value is refused rather than kept.
constexpr int32_t kMaxElementNumber = 0xFFFF;

// Linked through next with the newest first. The list owns its entries, and
// GamepadMapping_FreeList deletes them.
GamepadMapping* g_list = nullptr;

// Digits at *p into *out; false when there are none or the number is too large.
bool ReadNumber(const char*& p, int32_t* out) {
  if (*p < '0' || *p > '9') return false;
  int32_t n = 0;
  while (*p >= '0' && *p <= '9') {
    n = n * 10 + (*p++ - '0');
    // Tested after each digit, so n is at most 65535 before the next step and reaches 655359 at
    // worst, far from overflow. "65536" is refused at its last digit, with *out untouched.
    if (n > kMaxElementNumber) return false;
  }
  *out = n;
  return true;
}

int32_t PlatformOf(const std::string& value) {
  if (strcasecmp(value.c_str(), "mac os x") == 0) return GP_PLATFORM_MACOS;
  if (strcasecmp(value.c_str(), "linux") == 0) return GP_PLATFORM_LINUX;
  if (strcasecmp(value.c_str(), "android") == 0) return GP_PLATFORM_ANDROID;
  return GP_PLATFORM_WINDOWS;  // "windows" and anything unknown
}

// These names read back through PlatformOf to the same values, so printed text can be parsed
// again. A new platform needs an entry in both functions.
const char* PlatformName(int32_t platform) {
  switch (platform) {
    case GP_PLATFORM_MACOS: return "Mac OS X";
    case GP_PLATFORM_ANDROID: return "android";
    case GP_PLATFORM_LINUX: return "linux";
    default: return "Windows";
  }
}

void LogUnparsable(const std::string& line) {
  DebugConsole->Output("Unable to parse mapping string - %s\n", line.c_str());
}

}  // namespace

bool GamepadMapping::ParseElement(GamepadElement* element, const char* value) const {
  *element = GamepadElement{};
  // Filled in aside and copied out only on success: "b3x" sets the kind and index 3 before the
  // trailing x refuses it, and the caller's element must stay empty then.
  GamepadElement e;
  const char* p = value;
  if (*p == '+') {
    e.modifiers |= GP_MOD_PLUS;
    ++p;
  } else if (*p == '-') {
    e.modifiers |= GP_MOD_MINUS;
    ++p;
  }
  bool ok = false;
  // For a lone "+" this reads the terminator and leaves p one past it. The branches below test
  // kind before they look at *p, so nothing is read there.
  const char kind = *p++;
  if (kind == 'a' && ReadNumber(p, &e.index)) {
    e.kind = GP_AXIS;
    if (*p == '~') {
      e.modifiers |= GP_MOD_INVERT;
      ++p;
    }
    ok = *p == '\0';
  } else if (kind == 'b' && ReadNumber(p, &e.index)) {
    e.kind = GP_BUTTON;
    ok = *p == '\0';
  } else if (kind == 'h' && *p >= '0' && *p <= '9' && p[1] == '.') {
    // The hat number is a single digit: "h0.4" gives hat 0 and mask 4, while "h10.1" is refused
    // because no dot follows the first digit.
    e.kind = GP_HAT;
    e.index = *p - '0';
    p += 2;
    ok = ReadNumber(p, &e.hatMask) && *p == '\0';
  }
  if (!ok) {
    DebugConsole->Output("Unable to parse gamepad mapping value - %s\n", value);
    return false;
  }
  *element = e;
  return true;
}

std::string GamepadMapping::ToString() const {
  // The platform is written even when the parsed text had none. Modifiers are not printed, so
  // "a2~" comes back as "a2".
  std::string s = guid + "," + name + ",platform:" + PlatformName(platform) + ",";
  char value[48];
  for (int i = 0; i < GP_ELEMENT_COUNT; ++i) {
    const GamepadElement& e = elements[i];
    switch (e.kind) {
      case GP_AXIS: std::snprintf(value, sizeof value, "a%d", e.index); break;
      case GP_BUTTON: std::snprintf(value, sizeof value, "b%d", e.index); break;
      case GP_HAT: std::snprintf(value, sizeof value, "h%d.%d", e.index, e.hatMask); break;
      // Goes on with the next element, past the appending lines below, so an unset element leaves
      // no field.
      default: continue;
    }
    s += kElementNames[i];
    s += ':';
    s += value;
    s += ',';
  }
  return s;
}

// Two commas are required, so null text and "G,N" both give null. In "G,N,a:b0," the fields start
// at 4: "a:b0" is taken, then at is 9, the line's size, and the empty field there ends the loop.
GamepadMapping* GamepadMapping_Parse(const char* text) {
  const std::string line = text ? text : "";
  const size_t firstComma = line.find(',');
  if (firstComma == std::string::npos) return nullptr;
  const size_t secondComma = line.find(',', firstComma + 1);
  if (secondComma == std::string::npos) return nullptr;
  auto* m = new GamepadMapping;
  m->guid = line.substr(0, firstComma);
  m->name = line.substr(firstComma + 1, secondComma - firstComma - 1);
  size_t at = secondComma + 1;
  while (at <= line.size()) {
    size_t end = line.find(',', at);
    if (end == std::string::npos) end = line.size();
    const std::string field = line.substr(at, end - at);
    const size_t colon = field.find(':');
    if (colon == std::string::npos) break;  // the list ends at a field without a colon
    const std::string key = field.substr(0, colon), value = field.substr(colon + 1);
    if (!value.empty()) {
      if (strcasecmp(key.c_str(), "platform") == 0) {
        m->platform = PlatformOf(value);
      } else {
        for (int i = 0; i < GP_ELEMENT_COUNT; ++i)
          if (strcasecmp(key.c_str(), kElementNames[i]) == 0) {
            // A bad value costs only its own element, not the mapping. When a key is repeated the
            // last value counts, and a bad one clears what an earlier one set. Unknown keys are
            // passed over silently.
            m->ParseElement(&m->elements[i], value.c_str());
            break;
          }
      }
    }
    at = end + 1;
  }
  return m;
}

void GamepadMapping_AddToList(GamepadMapping* mapping) {
  if (!mapping) return;
  mapping->listOwned = true;
  // Overwrites next, so a mapping must not be in the list already when it is added.
  mapping->next = g_list;
  g_list = mapping;
}

int GamepadMapping_ParseList(const char* text, size_t length) {
  int added = 0;
  size_t at = 0;
  while (at < length) {
    size_t end = at;
    while (end < length && text[end] != '\r' && text[end] != '\n') ++end;
    const std::string line(text + at, end - at);
    while (end < length && (text[end] == '\r' || text[end] == '\n')) ++end;
    // The whole run of line ends has been skipped, so CR LF counts as one break and blank lines
    // add nothing.
    at = end;
    if (line.empty() || line[0] == '#') continue;
    if (GamepadMapping* m = GamepadMapping_Parse(line.c_str())) {
      GamepadMapping_AddToList(m);
      ++added;
    } else {
      LogUnparsable(line);
    }
  }
  return added;
}

int GamepadMapping_LoadFile(const char* name) {
  std::vector<uint8_t> bytes;
  if (!name || !LoadSave_ReadFileAnywhere(name, bytes)) return 0;
  return GamepadMapping_ParseList(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::string Gamepad_GuidText(const uint8_t guid[16]) {
  char text[33];
  // Size 3 is two digits and a terminator, which the next byte's digits overwrite. The last one
  // lands at text[32], hence the 33 characters.
  for (int i = 0; i < 16; ++i) std::snprintf(text + 2 * i, 3, "%02x", guid[i]);
  return std::string(text, 32);
}

// The newest matching mapping wins, as additions go to the head. GUIDs compare without regard to
// case, so a text with upper-case digits still matches.
GamepadMapping* GamepadMapping_FindForGuid(const uint8_t guid[16]) {
  const std::string text = Gamepad_GuidText(guid);
  for (GamepadMapping* m = g_list; m; m = m->next)
    if (m->platform == GP_PLATFORM_HERE && strcasecmp(m->guid.c_str(), text.c_str()) == 0) return m;
  return nullptr;
}

GamepadMapping* GamepadMapping_ListHead() { return g_list; }

void GamepadMapping_FreeList() {
  while (g_list) {
    // Read before the delete, which destroys the link. Pointers obtained from
    // GamepadMapping_FindForGuid or GamepadMapping_ListHead are invalid after this function.
    GamepadMapping* next = g_list->next;
    delete g_list;
    g_list = next;
  }
}

void GamepadMapping_InitList() {
  GamepadMapping_FreeList();
  // The order sets the precedence: later sources land nearer the head, so the variable beats the
  // file and the file beats the built-ins. The -1 leaves out the array's terminator.
  GamepadMapping_ParseList(kBuiltinMappings, sizeof kBuiltinMappings - 1);
  GamepadMapping_LoadFile("gamecontrollerdb.txt");
  // The variable may hold several lines, as SDL reads it: each is one mapping.
  const std::string config = os::GetEnv("SDL_GAMECONTROLLERCONFIG");
  if (!config.empty()) GamepadMapping_ParseList(config.data(), config.size());
}
