// Every resource subsystem's chunk readers, registered before the second chunk pass.
#pragma once

void Runner_RegisterChunkLoaders();
