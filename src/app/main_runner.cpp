// The plain runner: no game table; code units in the data file run as bytecode.
#include "shell/entry.h"
#include "gamedata/code_table.h"

int main(int argc, char** argv) {
  g_NativeCode = false;
  g_GameCodeTable = nullptr;
  return RunnerMain(argc, argv);
}
