#include "shell/shell_state.h"

#include "files/ini_file.h"  // the options file's destructor

ShellState g_Shell;
