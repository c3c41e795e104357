// Names of events, keys, mouse and other events as error reports print them.
#include <cstdio>

#include "core/error.h"
#include "core/object_table.h"

namespace {

// The bounds test comes before the array is read, so an index outside the table never touches it.
// A null entry marks a gap in the numbering and gives the same "<unknown>".
const char* Lookup(const char* const* names, int count, int32_t index) {
  return index >= 0 && index < count && names[index] ? names[index] : "<unknown>";
}

}  // namespace

// Fixed names come back as literals, while computed ones are written to a static buffer that the
// next computed name overwrites, so a caller must use or copy the result before asking for another
// key.
const char* Key_NameForError(int32_t key) {
  static char buf[64];
  switch (key) {
    case 0: return "<no key>";
    case 1: return "<any key>";
    case 8: return "<Backspace>";
    case 9: return "<Tab>";
    case 13: return "<Enter>";
    case 16: return "<Shift>";
    case 17: return "<Ctrl>";
    case 18: return "<Alt>";
    case 27: return "<Escape>";
    case 32: return "<Space>";
    case 33: return "<Page Up>";
    case 34: return "<Page Down>";
    case 35: return "<End>";
    case 36: return "<Home>";
    case 37: return "<Left>";
    case 38: return "<Up>";
    case 39: return "<Right>";
    case 40: return "<Down>";
    case 45: return "<Insert>";
    case 46: return "<Delete>";
    case 106: return "Keypad *";
    case 107: return "Keypad +";
    case 109: return "Keypad -";
    case 110: return "Keypad .";
    case 111: return "Keypad /";
    default: break;
  }
  // These codes equal the ASCII codes of 0-9 and A-Z, so the key prints as its own character: 65
  // gives "A-key".
  if ((key >= 48 && key <= 57) || (key >= 65 && key <= 90)) {
    std::snprintf(buf, sizeof buf, "%c-key", char(key));
  } else if (key >= 96 && key <= 105) {
    // 96 gives "Keypad-0" and 105 gives "Keypad-9".
    std::snprintf(buf, sizeof buf, "Keypad-%d", key - 96);
  } else if (key >= 112 && key <= 123) {
    // Function keys count from one, hence 111 and not 112: 112 gives "F1" and 123 gives "F12".
    std::snprintf(buf, sizeof buf, "F%d", key - 111);
  } else {
    return "<unknown>";
  }
  return buf;
}

const char* MouseEvent_NameForError(int32_t number) {
  // The position in the table is the event number, so the null entries must stay to keep later
  // names in place: 16 is "Joystick 1 Left", 31 "Joystick 2 Left", 50 "Glob Left Button" and 61,
  // the last, "Mouse Wheel Down".
  static const char* const kNames[62] = {
      "Left Button", "Right Button", "Middle Button", "No Button", "Left Pressed", "Right Pressed",
      "Middle Pressed", "Left Released", "Right Released", "Middle Released", "Mouse Enter", "Mouse Leave",
      nullptr, nullptr, nullptr, nullptr,
      "Joystick 1 Left", "Joystick 1 Right", "Joystick 1 Up", "Joystick 1 Down", nullptr,
      "Joystick 1 Button 1", "Joystick 1 Button 2", "Joystick 1 Button 3", "Joystick 1 Button 4",
      "Joystick 1 Button 5", "Joystick 1 Button 6", "Joystick 1 Button 7", "Joystick 1 Button 8",
      nullptr, nullptr,
      "Joystick 2 Left", "Joystick 2 Right", "Joystick 2 Up", "Joystick 2 Down", nullptr,
      "Joystick 2 Button 1", "Joystick 2 Button 2", "Joystick 2 Button 3", "Joystick 2 Button 4",
      "Joystick 2 Button 5", "Joystick 2 Button 6", "Joystick 2 Button 7", "Joystick 2 Button 8",
      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
      "Glob Left Button", "Glob Right Button", "Glob Middle Button", "Glob Left Pressed",
      "Glob Right Pressed", "Glob Middle Pressed", "Glob Left Released", "Glob Right Released",
      "Glob Middle Released", nullptr, "Mouse Wheel Up", "Mouse Wheel Down"};
  return Lookup(kNames, 62, number);
}

// The numbers form separate bands, and one that falls between them, such as 26 or 48, reaches the
// final "<unknown>". The numbered names share one static buffer, so a later call can change an
// earlier result.
const char* OtherEvent_NameForError(int32_t number) {
  static char buf[64];
  static const char* const kNames[10] = {"Outside Room", "Intersect Boundary", "Game Start", "Game End",
                                         "Room Start",   "Room End",           "No More Lives", "Animation End",
                                         "End Of Path",  "No More Health"};
  if (number >= 0 && number < 10) return kNames[number];
  if (number >= 10 && number <= 25) {
    std::snprintf(buf, sizeof buf, "User Defined %d", number - 10);
    return buf;
  }
  if (number == 30) return "Close Button";
  if (number >= 40 && number <= 47) {
    // View numbers restart at zero in each band: 43 gives "Outside View 3", and 53 gives "Boundary
    // View 3" below.
    std::snprintf(buf, sizeof buf, "Outside View %d", number - 40);
    return buf;
  }
  if (number >= 50 && number <= 57) {
    std::snprintf(buf, sizeof buf, "Boundary View %d", number - 50);
    return buf;
  }
  if (number == 58) return "Animation Update";
  return "<unknown>";
}

const char* AsyncEvent_NameForError(int32_t number) {
  switch (number) {
    case 60: return "Image Loaded";
    case 61: return "Sound Loaded";
    case 62: return "HTTP";
    case 63: return "Dialog";
    case 67: return "Cloud";
    case 68: return "Networking";
    case 69: return "Steam";
    case 70: return "Social";
    case 71: return "Push";
    case 72: return "Save-Load";
    case 73: return "Audio Recording";
    case 74: return "Audio Playback";
    case 75: return "System Event";
    default: return "<unknown>";
  }
}

// The key and other-event helpers format into their own buffers, not this one, so their text can
// be a source for snprintf here without overlap. A formatted result lasts until the next call that
// formats one.
const char* Event_NameForError(int32_t type, int32_t number) {
  static char buf[512];
  switch (type) {
    case 0: return "Create Event";
    case 1: return "Destroy Event";
    case 2: std::snprintf(buf, sizeof buf, "Alarm Event for alarm %d", number); break;
    case 3: std::snprintf(buf, sizeof buf, " Step Event%d", number); break;
    case 4: {
      // The number is an object's index here. Its name may come back null, and %s needs a real
      // string, hence the substitute.
      const char* name = g_ObjectTable.objectName(number);
      std::snprintf(buf, sizeof buf, " Step Event%s", name ? name : "<undefined>");
      break;
    }
    case 5: std::snprintf(buf, sizeof buf, "Keyboard Event for %s Key", Key_NameForError(number)); break;
    case 6: std::snprintf(buf, sizeof buf, "Mouse Event for %s", MouseEvent_NameForError(number)); break;
    case 7:
      // Type 7 covers two groups split at 60: 62 gives "Async Event: HTTP", while 30 gives "Other
      // Event: Close Button".
      if (number >= 60) {
        std::snprintf(buf, sizeof buf, "Async Event: %s", AsyncEvent_NameForError(number));
      } else {
        std::snprintf(buf, sizeof buf, "Other Event: %s", OtherEvent_NameForError(number));
      }
      break;
    case 8: return "Draw Event";
    case 9: std::snprintf(buf, sizeof buf, "Key Press Event for %s Key", Key_NameForError(number)); break;
    case 10: std::snprintf(buf, sizeof buf, "Key Release Event for %s Key", Key_NameForError(number)); break;
    case 14: return "PreCreate Event";
    default: return "<Unknown Event>";
  }
  // Reached only from the cases that filled the buffer; the others have already returned a
  // literal.
  return buf;
}
