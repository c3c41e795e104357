// The keyboard, mouse and device-mouse builtins. Builtin ids are table rows, so each
// group registers in the order game code relies on; the families that own the
// surrounding rows call these groups at their place.
#pragma once

// keyboard_get_numlock .. mouse_wheel_down: the tail of the interaction family's list.
void Input_RegisterKeyboardMouseFunctions();
// keyboard_virtual_show/hide/status/height: version-2 games only (the caller decides).
void Input_RegisterVirtualKeyboardFunctions();
// keyboard_clear, mouse_clear, io_clear, io_handle, device_mouse_dbclick_enable,
// keyboard_wait, mouse_wait.
void Input_RegisterIOFunctions();
// The platform family's rows: the Vexa_Mouse* names, and later the device_mouse_* names.
void Input_RegisterVexaMouseFunctions();
void Input_RegisterDeviceMouseFunctions();
