// Glimmerfold: the runner with the game's native code bound to its data file.
#include "game_table.h"
#include "gamedata/code_run.h"
#include "gamedata/code_table.h"
#include "shell/entry.h"

int main(int argc, char** argv) {
  g_CodeRun.nativeCode = true;
  g_CodeRun.gameCodeTable = &Glimmerfold_CodeTable();
  return RunnerMain(argc, argv);
}
