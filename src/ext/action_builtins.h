// The action builtins: the run-time side of drag-and-drop actions, one family of thin
// wrappers over engine operations. Code made from actions calls them like any other
// builtin; when the relative flag (action_set_relative, read as argument_relative) is set,
// positions are taken from the calling instance and quantities are added to.
#pragma once

// Registers the whole family once, in its fixed row order: motion and paths, instances,
// questions, drawing and game state, particles, sound and resources.
void InitActionFunctions();
