// The plain runner: no game table; code units in the data file run as bytecode.
#include "gamedata/code_run.h"
#include "shell/entry.h"
#include "gamedata/code_table.h"

int main(int argc, char** argv) {
  g_CodeRun.nativeCode = false;
  g_CodeRun.gameCodeTable = nullptr;
  return RunnerMain(argc, argv);
}
