/*
 * Defines the one shared state object, initialized from its member defaults.
 */
#include "visual/visual_state.h"

VisualState g_Visual;
