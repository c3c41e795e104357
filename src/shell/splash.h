// The start-up splash: the game's "splash.png" (or the runner's built-in splash image)
// drawn over opaque black, centred in the window and scaled to fill it with its aspect
// ratio kept. Start-up (Splash_Show) draws the frames and waits between them.
#pragma once

// One splash frame: begins a frame, draws the image and presents it. False when there is
// no image to show (none found, or it does not decode), and nothing is drawn then.
bool Splash_DrawFrame(bool builtinImage);
// The splash's texture goes once the splash is over.
void Splash_Release();
