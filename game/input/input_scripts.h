// The scripts of input and focus as typed C++ functions: what other game code calls. The
// function table's twl_Script_... entries unbox their arguments and call these.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "kit/kit.h"

namespace input {

// The actions every screen asks for instead of keys and buttons.
enum Action : int32_t { kUp = 0, kLeft = 1, kDown = 2, kRight = 3, kConfirm = 4, kBack = 5, kTab = 6 };
constexpr int32_t kActionCount = 7;

// How an action is asked for: held now, pressed this step, released this step.
enum Mode : int32_t { kHeld = 0, kPressed = 1, kReleased = 2 };

// ---- the actions --------------------------------------------------------------------------
// Whether the action is held, pressed or released through any of its bindings.
bool KeyCheck(CInstance* self, CInstance* other, Action action, Mode mode = kHeld);
// The same for any action but back.
bool AnyActionCheck(CInstance* self, CInstance* other, Mode mode = kHeld);
// The pad code went up this step: held last step and not now. A blocked button (held
// through an input clear) never counts as released.
bool PadReleased(int32_t code);
// The focus manager's key repeat of one direction, through its `pressed`, `lastkey` and
// `timer`.
void RepeatFocusKey(CInstance* self, CInstance* other, Action action);

// ---- the bindings -------------------------------------------------------------------------
// Only the basic bindings: every player binding is dropped.
void SetBasicBindings();
// The default player bindings, written over what the tables hold.
void SetDefaultBindings();
// The bindings table with `code` added to the action, taken off it, or unchanged when the
// change is refused; the outcome is logged on the caller and heard.
kit::Value ChangeBinding(CInstance* self, CInstance* other, kit::Value table, double code, int32_t action);
// The player's bindings to the key-map file, and back (the defaults, saved, without one).
void SaveBindings(CInstance* self, CInstance* other);
void LoadBindings(CInstance* self, CInstance* other);
// The outcome of the last change, on the key-map menu, for its state icons.
void LogBindingChange(CInstance* self, double code, int32_t change);

// ---- showing a binding --------------------------------------------------------------------
// The picture of a key: a frame of a key-cap sprite; sprite noone when there is none.
struct KeySprite {
  int32_t sprite;
  double frame;
};
KeySprite KeyIcon(double code);
// The name shown on a blank key cap.
std::string KeyName(double code);
// One key binding at (x, y): its picture, or its name on a blank cap.
void DrawBindingKey(CInstance* self, CInstance* other, float x, float y, double code, float alpha);
// The key-map menu's state icon under binding `slot` of an action; slot -1 is the preview
// of a binding just taken off.
void DrawBindingState(CInstance* self, float x, float y, int32_t action, int32_t slot, double code);

// ---- mouse control and focus control ------------------------------------------------------
// Switches to mouse control or to focus control.
void UseMouseControl(CInstance* self, CInstance* other);
void UseFocusControl(CInstance* self, CInstance* other);
// One more object under the pointer (the pointer becomes a hand), one fewer or none.
void AddCursorHover(CInstance* self, CInstance* other);
void RemoveCursorHover(CInstance* self, CInstance* other, bool all);
// Forgets every key and mouse button and blocks every pad entry until it is let go.
void ClearInput(CInstance* self, CInstance* other);

// ---- the pad poll -------------------------------------------------------------------------
// Reads the pad into this step's button states.
void PollPad(CInstance* self, CInstance* other);
// One pad button's entry, from the device's button.
void UpdatePadButton(CInstance* self, CInstance* other, int32_t device, int32_t code, int32_t button);
// One stick direction's entry.
void UpdatePadDirection(int32_t code, bool down);

// ---- the focus ----------------------------------------------------------------------------
// Whether the instance is pointed at: by the mouse under mouse control, by the focus under
// focus control. A missing instance is not.
bool InFocus(CInstance* inst);
// Gives the focus to `target` (an instance id, or an object for its first instance).
void MoveFocus(CInstance* self, CInstance* other, double target, bool sound = true, bool setstart = false,
               bool force = false);
// Shows or hides the focus mark of the focused interactable.
void ShowFocusMark(CInstance* self, CInstance* other, bool shown);
// The caller's up and down neighbours `step` apart in the object's instance order (from
// position `index`, the caller's `iid` when left out), wrapping over the ends.
void WrapFocusUpDown(CInstance* self, int32_t object, double step, std::optional<double> index = std::nullopt);
// The caller's left and right neighbours within its row of a grid `width` wide, wrapping.
void WrapFocusLeftRight(CInstance* self, int32_t object, double width);

}  // namespace input
