// Gamepads, virtual keys and gesture settings as a game data file's code uses them, in the
// plain runner started headless.
#include "e2e/bytecode_game.h"

namespace bytecode_e2e {
namespace {

// Shows the result of a builtin that takes no arguments.
std::string Show(const std::string& call) { return "    " + call + "\n    call.i show_debug_message 1\n    popz.v\n"; }

TEST(GamepadE2E, PadTableMappingsVirtualKeysAndGesturesFromGameCode) {
  BytecodeGame g;
  g.w.gen8().name = "PadE2E";
  g.env = {{"SDL_GAMECONTROLLERCONFIG", "0a0b0000000000000000000000000000,Env pad,platform:Linux,a:b1,"}};
  g.AddFile("gamecontrollerdb.txt", "# pads\r\n0e0f0000000000000000000000000000,File pad,platform:Linux,x:b2,\r\n");
  std::string code;
  code += Show("call.i gamepad_get_device_count 0");
  code += Show("call.i gamepad_get_hardware_mappings 0");
  // A pad's own mapping prints back as it was given, "platform" first.
  code += R"(
    push.s "0c0d,Own pad,dpdown:h0.4,b:b3,platform:Linux,"
    conv.s.v
    push.i.i 4
    conv.i.v
    call.i gamepad_test_mapping 2
    popz.v
    push.i.i 4
    conv.i.v
    call.i gamepad_get_mapping 1
    call.i show_debug_message 1
    popz.v
    push.i.i 99
    conv.i.v
    call.i gamepad_get_guid 1
    call.i show_debug_message 1
    popz.v
    push.i.i 0
    conv.i.v
    call.i gamepad_is_connected 1
    call.i show_debug_message 1
    popz.v
    push.i.i 65
    conv.i.v
    push.i.i 10
    conv.i.v
    push.i.i 10
    conv.i.v
    push.i.i 0
    conv.i.v
    push.i.i 0
    conv.i.v
    call.i virtual_key_add 5
    call.i show_debug_message 1
    popz.v
    push.i.i 0
    conv.i.v
    call.i gesture_tap_count 1
    popz.v
    call.i gesture_get_tap_count 0
    call.i show_debug_message 1
    popz.v
  )";
  g.w.addGlobalInit(static_cast<uint32_t>(g.Code("gml_GlobalScript_pads", code)));
  // The notes of services not built yet print with "-debugoutput" only.
  g.args = {"-debugoutput", g.File("debug.txt")};
  e2e::RunResult r = g.Run();
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(LinesInOrder(r.output, {"12", "0a0b0000000000000000000000000000,Env pad,platform:linux,a:b1,",
                                      "0e0f0000000000000000000000000000,File pad,platform:linux,x:b2,",
                                      "0c0d,Own pad,platform:linux,b:b3,dpdown:h0.4,", "device index out of range",
                                      "0", "1", "0"}))
      << r.output;
  EXPECT_TRUE(r.Contains("8f0e1200000000000000504944564944,Acme,platform:Windows,")) << r.output;
  EXPECT_FALSE(r.Contains("gamepads: not supported yet")) << r.output;
  EXPECT_FALSE(r.Contains("not allowing file operation")) << r.output;
  EXPECT_FALSE(r.Contains("ERROR!!!")) << r.output;
}

}  // namespace
}  // namespace bytecode_e2e
