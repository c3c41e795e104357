/*
 * Defines the one shared g_CodeRun, whose argument source starts at its own empty pair.
 */
#include "gamedata/code_run.h"

CodeRunState g_CodeRun;
