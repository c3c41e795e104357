// Starting other programs. Programs start from an argument vector, never through a
// shell, so no text a game passes can change what runs beyond the program it names.
#pragma once
#include <string>
#include <vector>

namespace os {

// Splits an argument text at blanks; double quotes group blanks and are removed.
std::vector<std::string> SplitArguments(const std::string& text);

// Starts `program` (looked up in PATH when it holds no '/') with `args` in `folder`
// ("" keeps ours). With wait, polls every 50 ms, calling `pump` between polls, until it
// ends. False when it could not be started.
bool SpawnProgram(const std::string& program, const std::vector<std::string>& args,
                  const std::string& folder, bool wait, void (*pump)() = nullptr);

// The process's scheduling priority for a level from -3 (idle) to 3 (highest): 1 above
// normal, 2 high, 3 the highest this user may take (a real-time scheduler is never asked
// for), -1 below normal, -2 low, -3 idle; anything else normal. Raising it may need
// rights the user lacks: the priority then stays as it was. False when it was not set.
bool SetProgramPriority(int level);

// Opens a document with the desktop's handler (xdg-open): only an existing file or an
// http(s) URL is passed on. False when refused or not started.
bool OpenDocument(const std::string& target);

}  // namespace os
