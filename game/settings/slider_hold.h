// Sliders that open a hidden extra when held at an end of their track in the level select.
#pragma once

class CInstance;

// Counts the steps the slider is held at an end of its track (`atEnd`) in the level
// select, and answers true once the hold has lasted past its limit while `done` is still
// false: the caller then opens its extra. Letting go, or leaving the end, starts again.
bool Slider_HeldAtEndLongEnough(CInstance* self, bool atEnd, bool done);
