// Test fixture support: runtime errors are collected instead of ending the process.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/error.h"
#include "core/shell_hooks.h"

// While alive, every fatal error's report is appended to `reports` and the run goes on
// (as with the quiet switch, the failing operation returns its fallback value).
class ErrorCapture {
public:
  ErrorCapture() {
    ShellHooks services = g_ShellHooks;
    savedExit_ = services.exitProcess;
    savedState_ = g_Error;
    g_Error.headless = true;  // no dialog
    g_Error.quiet = false;
    services.exitProcess = &ErrorCapture::OnExit;
    ShellHooks_Set(services);
    Error_ResetState();
    current_ = this;
  }
  ~ErrorCapture() {
    current_ = nullptr;
    ShellHooks services = g_ShellHooks;
    services.exitProcess = savedExit_;
    ShellHooks_Set(services);
    Error_ResetState();
    std::string last = g_Error.lastError;
    g_Error = savedState_;
    g_Error.lastError = last;
  }
  ErrorCapture(const ErrorCapture&) = delete;
  ErrorCapture& operator=(const ErrorCapture&) = delete;

  std::vector<std::string> reports;
  std::vector<int> exitCodes;

  bool None() const { return reports.empty(); }
  // True when exactly one error was raised and its report contains `text`.
  ::testing::AssertionResult One(const std::string& text) const {
    if (reports.size() != 1)
      return ::testing::AssertionFailure() << reports.size() << " errors raised, expected one with: " << text
                                           << (reports.empty() ? "" : "\nfirst: " + reports[0]);
    if (reports[0].find(text) == std::string::npos)
      return ::testing::AssertionFailure() << "report lacks \"" << text << "\":\n" << reports[0];
    return ::testing::AssertionSuccess();
  }
  void Clear() {
    reports.clear();
    exitCodes.clear();
  }

private:
  static void OnExit(int code) {
    if (!current_) return;
    current_->reports.push_back(Error_LastText());
    current_->exitCodes.push_back(code);
    Error_ResetState();  // clears the aborting latch so the next error is reported too
  }
  static inline ErrorCapture* current_ = nullptr;
  void (*savedExit_)(int code);
  ErrorState savedState_;
};
