// The profiler's text dump ("-profiledump" <file> <interval>): the game file and platform,
// the frame totals, then every section merged over the call tree, the longest first, with
// its milliseconds per frame and per call and its calls per frame.
#pragma once
#include <string>

// Starts the profiler for the run: in dump-file mode when "-profiledump" named a file (a
// name without a folder goes to the save area).
void Profiler_StartForRun();
// Writes the dump; false (reported on the debug console) when the file cannot be written.
bool Profiler_WriteDump();
// The dump's text as it would be written now.
std::string Profiler_DumpText();
