// The event record: reading it and owning its code unit. See event_record.h.
#include "scene/event_record.h"

#include "gamedata/code.h"
#include "gamedata/code_chunks.h"
#include "gamedata/code_run.h"
#include "gamedata/code_table.h"

CEvent::~CEvent() { delete code; }

bool CEvent::Load(const DataImage& image, uint32_t action) {
  int32_t codeIndex = -1;
  if (!image.Has(action, 36) || !image.I32(action + 32, &codeIndex)) return false;
  if (codeIndex >= 0 && (g_CodeRun.nativeCode || Code_EntryCount() > 0)) code = new CCode(codeIndex, 0);
  return true;
}
