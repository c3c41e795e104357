// Sanitizer builds only: keeps the shared libraries loaded so far mapped until exit.
#pragma once

namespace os {

// The GL driver stack (Mesa's EGL/GLX vendors, the dri driver) is unloaded again when SDL
// closes its last GL window; LeakSanitizer then sees its allocations from an "unknown
// module" and cannot tell a driver leak from ours. Pinning the libraries keeps their frames
// named, so the suppressions can name the driver. Does nothing outside sanitizer builds.
void KeepLoadedLibrariesForLeakReports();

}  // namespace os
