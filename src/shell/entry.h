// The process entry's work: start-up, the restartable run loop, shutdown.
#pragma once

struct GameCodeTable;


int RunnerMain(int argc, char** argv);
