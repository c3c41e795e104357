// The drawing builtins' rows of the lower layers' service tables: the vertex formats the
// back end's batch draws through (GfxServices.vertexFormat), the lights its shaders read
// (GfxServices.lightingState, lightingSource) and the vertex buffers the
// buffer builtins copy from (FilesServices.vertexBuffer). Start-up fills them
// (Shell_InstallServices); tests that need them call this.
#pragma once

void Draw_InstallServices();
