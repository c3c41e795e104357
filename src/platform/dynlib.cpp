/*
 * Thin wrappers over the dlopen calls that let a null handle pass through lookup and close.
 */
#include "platform/dynlib.h"

#include <dlfcn.h>

namespace os {

void* LibraryOpen(const std::string& path, std::string* error) {
  // RTLD_NOW makes unresolved functions fail here, not at their first call.
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library && error) {
    const char* why = dlerror();
    *error = why ? why : "unknown error";
  }
  return library;
}

void* LibrarySymbol(void* library, const char* name) { return library && name ? dlsym(library, name) : nullptr; }

void LibraryClose(void* library) {
  if (library) dlclose(library);
}

}  // namespace os
