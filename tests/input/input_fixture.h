// A headless window on the null driver whose procedure is the runner's, so keys, text,
// buttons, wheel and focus arrive exactly as they would from a device: through the
// window procedure, which hands them to input. Frames are IO_StartFrame calls.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <vector>

#include "shell/main_window.h"
#include "input/input.h"
#include "platform/window.h"
#include "shell/command_line.h"
#include "shell/main_thread.h"
#include "shell/run_loop.h"
#include "shell/shell_service_rows.h"
#include "support/builtin_call.h"

namespace input_test {

// A builtin called by name with real arguments; its number or bool result, -999 for any
// other result.
inline double CallForReal(const char* name, std::vector<double> args) {
  std::vector<RValue> values = testsupport::RealArgs(args);
  RValue r = testsupport::CallBuiltin(name, values);
  const double v = r.Kind() == VALUE_NUMBER || r.Kind() == VALUE_BOOL ? r.real : -999;
  RValue_Free(&r);
  return v;
}

// Device key numbers (USB usage ids) of the keys the tests press.
constexpr int kScanA = 4, kScanB = 5, kScanLShift = 225, kScanBackspace = 42, kScanEnter = 40;

class InputTest : public ::testing::Test {
protected:
  void SetUp() override {
    setenv("VX_WINDOW_DRIVER", "null", 1);
    ASSERT_TRUE(win::Init());
    unsetenv("VX_WINDOW_DRIVER");
    win::WindowDesc d;
    d.width = 320;
    d.height = 240;
    d.proc = &Window_WndProc;
    g_MainWindow = MainWindowState{};
    g_MainWindow.handle = win::CreateWindow(d);
    ASSERT_NE(g_MainWindow.handle, 0u);
    Run_SetMainThread();
    g_Options = CommandLineOptions{};
    Shell_InstallServices();
    // Keys a previous test left down in the window layer are forgotten with the focus.
    win::InjectFocus(g_MainWindow.handle, false);
    win::PumpMessages();
    IO_Init();
    // The first merge takes the frame copy as the incoming one: start past it.
    IO_StartFrame();
  }
  void TearDown() override {
    IO_End();
    g_Options = CommandLineOptions{};
    win::DestroyWindow(g_MainWindow.handle);
    g_MainWindow = MainWindowState{};
    win::ClearQuit();
    win::Shutdown();
  }

  win::Handle W() const { return g_MainWindow.handle; }
  void Key(int scancode, bool down, bool repeat = false) {
    win::InjectKey(W(), scancode, down, repeat);
    win::PumpMessages();
  }
  void Tap(int scancode) {
    Key(scancode, true);
    Key(scancode, false);
  }
  void Text(const std::string& utf8) {
    win::InjectText(W(), utf8);
    win::PumpMessages();
  }
  void Button(int button, bool down, int x = 10, int y = 20) {
    win::InjectMouseButton(W(), button, down, x, y);
    win::PumpMessages();
  }
  void Move(int x, int y) {
    win::InjectMouseMove(W(), x, y);
    win::PumpMessages();
  }
  void Wheel(int steps) {
    win::InjectWheel(W(), steps, 5, 5);
    win::PumpMessages();
  }
  void Frame() { IO_StartFrame(); }
};

}  // namespace input_test
