#include "runner/entry.h"

#include "core/console.h"

bool g_NativeCode = false;
const GameCodeTable* g_GameCodeTable = nullptr;

int RunnerMain(int argc, char** argv) {
  // Waiting for process start-up: the run loop arrives with the foundation's start-up code.
  OutputConsole->Output("Glimmerfold runner\n");
  return 0;
}
