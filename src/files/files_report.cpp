/*
 * Hands error text to the core error calls, formatting fatal messages first.
 */
#include "files/files_report.h"

#include <cstdarg>
#include <cstdio>

#include "core/error.h"

void Files_ReportError(const char* text) { Error_Report(text, false); }

void Files_FatalError(const char* fmt, ...) {
  char text[1024];
  va_list args;
  va_start(args, fmt);
  vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  // Passed through "%s" so percent signs in the finished text are not formatted again.
  Error_Fatal("%s", text);
}
