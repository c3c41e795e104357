// The graphics device's shared records and the report of failed device calls. See
// gr_device_state.h.
#include "gfx/gr_device_state.h"

#include <cstdio>
#include <cstring>

#include "core/console.h"
#include "platform/dialogs.h"

gpu::Device* GR_D3D_Device = nullptr;
GRDeviceInfo g_GRDevice;
GRDisplayState g_GRDisplay;
SharedDisplayBytes g_SharedSection;

void GR_D3D_CheckHResult(int32_t result, const char* call, const char* file, int line) {
  if (result >= 0 || g_GRDisplay.deviceLost) return;
  const char* base = file ? file : "";
  if (const char* slash = std::strrchr(base, '/')) base = slash;
  char text[1024];
  std::snprintf(text, sizeof text, "Win32 function failed: HRESULT: 0x%x\n\nCall: %s at line %d in file %s",
                unsigned(result), call ? call : "", line, base);
  if (result == GR_DXGI_ERROR_DEVICE_REMOVED) {
    g_GRDisplay.deviceLost = true;
    // There is no removal reason to ask for: the device reports only that it is gone.
    size_t len = std::strlen(text);
    std::snprintf(text + len, sizeof text - len, "\nDevice lost - reason: 0x%x\n", unsigned(result));
    DebugConsole->Output("%s", text);
    return;
  }
  Dialog_Message(text);
}
