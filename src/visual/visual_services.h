// The visual layer's service table (see core/service_table.h): calls into subsystems not part
// of this build yet. The debug overlay's timers sit here because text drawing, in this
// layer, is the lowest caller; the frame stages above use the same rows.
#pragma once
#include <cstdint>

struct VisualServices {
  // A named bar of the debug overlay's frame timing opens and closes; nothing is timed.
  void (*overlayBeginTimer)(const char* name, uint32_t colour);
  void (*overlayEndTimer)();
};
const VisualServices& VisualServices_Default();
const VisualServices& Visual_GetServices();
void Visual_SetServices(const VisualServices& services);
