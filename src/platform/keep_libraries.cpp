#include "platform/keep_libraries.h"

#include "platform/sanitizer.h"

#if RUNNER_ADDRESS_SANITIZER
#include <dlfcn.h>
#include <link.h>
#endif

namespace os {

void KeepLoadedLibrariesForLeakReports() {
#if RUNNER_ADDRESS_SANITIZER
  // RTLD_NOLOAD only finds a library already in the process; RTLD_NODELETE then makes the
  // later dlclose calls leave it mapped. The extra reference is dropped at once.
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        if (info->dlpi_name && info->dlpi_name[0] == '/')
          if (void* h = dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE)) dlclose(h);
        return 0;
      },
      nullptr);
#endif
}

}  // namespace os
