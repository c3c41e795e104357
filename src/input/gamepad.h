// Gamepads: the pad table game code reads by slot, its two drivers and the hardware
// mappings.
//
// Slots 0..3 hold the pads the window layer opens as controllers (platform/pads.h): they
// read as the standard pad of 16 buttons and 4 axes. Slots 4..11 hold eight pads for plain
// joysticks, which read their raw buttons, axes and hats, laid out as the standard pad
// when a hardware mapping (SDL's controller mapping text: "gamecontrollerdb.txt", the
// "SDL_GAMECONTROLLERCONFIG" variable, game code) names their device. "-nodirectinput"
// leaves joysticks out: the table then has the four controller slots only.
//
// The drivers poll once per frame from IO_StartFrame and rescan when the main window hears
// of a device change; a pad that connects or disconnects posts the system event (Other
// event 75, "gamepad discovered" or "gamepad lost" with its "pad_index"). Main thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/rvalue.h"

// ---- hardware mappings -------------------------------------------------------------------
// Elements of the standard pad, in the order mapping texts and the joystick layout use.
enum : int {
  GP_ELEMENT_A = 0, GP_ELEMENT_B, GP_ELEMENT_X, GP_ELEMENT_Y, GP_ELEMENT_LEFTSHOULDER,
  GP_ELEMENT_RIGHTSHOULDER, GP_ELEMENT_LEFTTRIGGER, GP_ELEMENT_RIGHTTRIGGER, GP_ELEMENT_GUIDE,
  GP_ELEMENT_START, GP_ELEMENT_LEFTSTICK, GP_ELEMENT_RIGHTSTICK, GP_ELEMENT_DPUP, GP_ELEMENT_DPDOWN,
  GP_ELEMENT_DPLEFT, GP_ELEMENT_DPRIGHT, GP_ELEMENT_LEFTX, GP_ELEMENT_LEFTY, GP_ELEMENT_RIGHTX,
  GP_ELEMENT_RIGHTY, GP_ELEMENT_BACK, GP_ELEMENT_COUNT
};
enum GamepadElementKind : int32_t { GP_NONE = 0, GP_AXIS = 1, GP_BUTTON = 2, GP_HAT = 3 };
enum : int32_t { GP_MOD_PLUS = 1, GP_MOD_MINUS = 2, GP_MOD_INVERT = 4 };

struct GamepadElement {
  int32_t kind = GP_NONE;
  int32_t index = -1;     // axis, button or hat number
  int32_t hatMask = -1;   // hats: the direction bits that press the element
  int32_t modifiers = 0;  // GP_MOD_* as written; they change no value
};

// os_type values a mapping names its platform with.
enum : int32_t { GP_PLATFORM_WINDOWS = 0, GP_PLATFORM_MACOS = 1, GP_PLATFORM_ANDROID = 4, GP_PLATFORM_LINUX = 6 };
// The running system's: the mappings that apply here say "platform:Linux".
constexpr int32_t GP_PLATFORM_HERE = GP_PLATFORM_LINUX;

struct GamepadMapping {
  GamepadMapping* next = nullptr;  // the hardware mapping list
  std::string guid;
  std::string name;
  int32_t platform = GP_PLATFORM_HERE;
  bool listOwned = false;
  GamepadElement elements[GP_ELEMENT_COUNT];

  // Back to the text: GUID, name, platform and every element that is set, each field
  // followed by a comma.
  std::string ToString() const;
  // One element's value ("+a0", "b3", "h0.4", "a2~"); false, with the element left empty
  // and the value logged, when it is none of those.
  bool ParseElement(GamepadElement* element, const char* value) const;
};

// One mapping line; null when it has no name field. The result belongs to the caller.
GamepadMapping* GamepadMapping_Parse(const char* text);
// Lines separated by CR or LF; "#" starts a comment line. Every mapping goes to the head of
// the hardware list. Answers how many were added.
int GamepadMapping_ParseList(const char* text, size_t length);
// A whole file, from the save area or else the game's folder; 0 when there is none.
int GamepadMapping_LoadFile(const char* name);
// The first list mapping for this system whose GUID is the 16-byte id's.
GamepadMapping* GamepadMapping_FindForGuid(const uint8_t guid[16]);
// Puts a parsed mapping at the head of the list, which owns it from then on.
void GamepadMapping_AddToList(GamepadMapping* mapping);
GamepadMapping* GamepadMapping_ListHead();
void GamepadMapping_FreeList();
// The list as a run starts it: the built-in mappings, "gamecontrollerdb.txt", then the
// "SDL_GAMECONTROLLERCONFIG" variable.
void GamepadMapping_InitList();
// The GUID as 32 lower-case hexadecimal digits.
std::string Gamepad_GuidText(const uint8_t guid[16]);

// ---- pads --------------------------------------------------------------------------------
class CGamepad {
public:
  CGamepad(int buttons, int axes);
  ~CGamepad();
  CGamepad(const CGamepad&) = delete;
  CGamepad& operator=(const CGamepad&) = delete;

  // Posts the system event when the connection changes; a pad that is not connected
  // reads zeros.
  void SetConnected(bool connected);
  bool Connected() const { return connected_; }

  int ButtonCount() const { return connected_ ? int(buttons_.size()) : 0; }
  int AxisCount() const { return connected_ ? int(axes_.size()) : 0; }
  int HatCount() const { return connected_ ? int(hats_.size()) : 0; }
  // Codes in the pad's own numbering: a button index, or an axis half
  // (0x1000 | axis, 0x2000 for the negative half); an axis index (0x8000 negates), or
  // 0x1000 | button to read a button as an axis. Negative codes read 0.
  bool ButtonDown(int code) const;
  bool ButtonPressed(int code) const;
  bool ButtonReleased(int code) const;
  float ButtonValue(int code) const;
  float AxisValue(int code) const;
  int HatValue(int hat) const;

  void SetCounts(int buttons, int axes);
  void SetAllCounts(int buttons, int axes, int hats);
  // New values in; the current ones become the previous ones.
  void UpdateValues(const float* buttons, const float* axes);
  void UpdateAllValues(const float* buttons, const float* axes, const int32_t* hats);
  void ResetValues();

  const std::string& Guid() const { return guid_; }  // "" for none
  // Stores the id's text and takes the hardware mapping the list has for it.
  void SetGuid(const uint8_t guid[16]);
  const GamepadMapping* Mapping() const { return mapping_; }
  std::string MappingString() const;  // "" without a mapping
  // The pad's own mapping from a text (replacing any); false when the text is no mapping.
  bool SetMapping(const char* text);
  void RemoveMapping();
  // Takes a list mapping (never freed by the pad); null takes none.
  void SetListMapping(GamepadMapping* mapping);

  const std::string& Description() const { return description_; }
  void SetDescription(const std::string& text);

  float threshold = 0.5f;
  float deadZone = 0.0f;
  float vibrationLeft = 0.0f, vibrationRight = 0.0f;
  void SetVibration(float left, float right);
  void SetColour(uint32_t) {}  // no light bar to set on this platform

  // Per-device options; no driver of this platform offers any.
  struct Option {
    std::string name;
    RValue value;
    bool set = false;
  };
  Option* FindOption(const char* name);
  bool SetOption(const char* name, const RValue& value);

private:
  float AxisAsButton(int code, const std::vector<float>& axes) const;
  float ButtonOrHalf(int code, bool previous) const;
  void ReleaseMapping();

  bool connected_ = false;
  std::vector<float> previousButtons_, buttons_;
  std::vector<float> axes_, previousAxes_;
  std::vector<int32_t> hats_, previousHats_;
  GamepadMapping* mapping_ = nullptr;
  bool ownsMapping_ = false;
  std::string guid_;
  std::string description_;
  std::vector<Option> options_;
};

constexpr int GAMEPAD_CONTROLLER_SLOTS = 4;
constexpr int GAMEPAD_JOYSTICK_PADS = 8;

// The table.
int Gamepad_Count();
CGamepad* Gamepad_Get(int slot);   // null outside the table
void Gamepad_SetCount(int count);
bool Gamepad_IsControllerSlot(int slot);

// Life cycle (the main window's creation, its device-change message, the frame, the end).
void Gamepads_Create();        // the joystick pads' pool and the mapping list
void Gamepads_FinishSetUp();   // the drivers start; the table is made and scanned
void Gamepads_Rescan();        // controllers that came or went
void Gamepads_EnumerateJoysticks();  // joysticks that came or went
void Gamepad_Update();         // once per frame
void Gamepad_Shutdown();
// "gamepad discovered" for every connected pad, in slot order (after a game restart).
void Gamepad_PostDiscovered();

// The controller driver: whether the platform's device layer runs (false: no pad ever
// connects). Starts it on first use.
bool Gamepad_IsSupported();
// Logs once per run that pads cannot work here.
void Gamepad_WarnUnsupported();

// The constants gp_face1 .. gp_axisrv in the slot's own codes.
int Gamepad_ButtonCode(int slot, int code);
int Gamepad_AxisCode(int slot, int code);

// The builtin family ("Gamepad.." step).
void InitGamepadFunctions();
