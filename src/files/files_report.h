// Internal to src/files: the one way this folder raises script errors.
#pragma once

// A non-fatal runtime error (the game goes on after the report).
void Files_ReportError(const char* text);
// A fatal runtime error.
void Files_FatalError(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
