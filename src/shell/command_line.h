// The command line: its options (one record every subsystem may read) and the
// argument list of `parameter_count` / `parameter_string`.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/run_state.h"


// Longest token taken; a longer one is refused (read as the empty token).
constexpr size_t kMaxCommandToken = 4095;

// Reads the next token of a one-line command line from `pos`: blanks and control
// bytes are skipped, double quotes group and are dropped. Returns the position after
// it; `token` is empty at the end of the line.
size_t ReadCommandToken(const std::string& line, size_t pos, std::string& token);
// Splits a one-line command line into tokens.
std::vector<std::string> SplitCommandLine(const std::string& line);

// Sets the options from the tokens (the executable path first) and fills the
// argument list. Reads and writes the run state's game and exit files.
void ParseCommandLine(const std::vector<std::string>& tokens);

// Every token of the command line, the executable path first.
const std::vector<std::string>& CommandLine_Arguments();
