// The scripts of the settings screen as typed C++ functions: what other game code calls. The
// function table's twl_Script_... entries unbox their arguments and call these.
#pragma once
#include <cstdint>

#include "kit/kit.h"

namespace settings {

// Shows or hides the settings screen's widgets all at once; while shown, the level grid's
// buttons leave the focus order.
void ShowSettings(CInstance* self, CInstance* other, bool show);

// The settings handed to the engine: the cursor (the game's own or the system's, none
// under focus control), the master mute, and the music, effects and (unused) brightness
// group volumes, each clamped to 0..1.
void ApplyCursor(CInstance* self, CInstance* other);
void ApplyMute(CInstance* self, CInstance* other);
void ApplyMusicVolume(CInstance* self, CInstance* other, double volume);
void ApplyEffectsVolume(CInstance* self, CInstance* other, double volume);
void ApplyBrightVolume(CInstance* self, CInstance* other, double volume);

// The "on" or "off" burst at the toggle's place.
void ShowToggleBurst(CInstance* self, bool on);

// Display scaling. RestartRescaling: the controller's rescaling chain starts again at its
// window-size correction after `delay` steps, its pending steps cancelled. WindowScale:
// window pixels per design pixel (1 in the "-noscale" mode); `snap` rounds it down to a
// multiple of 0.05. ZoomScale: that scale with the zoom setting applied above 1.
void RestartRescaling(double delay);
double WindowScale(bool snap);
double ZoomScale(double zoom);
// The GUI layer over the whole window, kept on the window's pixel grid.
void RescaleGui(CInstance* self, CInstance* other);
// Into or out of fullscreen; the caller's `fullscreen` keeps the new state.
void ToggleFullscreen(CInstance* self, CInstance* other);

}  // namespace settings
