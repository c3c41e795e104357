// Shared libraries loaded at run time (dlopen): the stand-in for the operating system's
// DLL loading under the DLL-call builtins.
#pragma once
#include <string>

namespace os {

// Null when the library cannot be loaded; *error then says why.
void* LibraryOpen(const std::string& path, std::string* error);
// Null when the library exports no such symbol.
void* LibrarySymbol(void* library, const char* name);
void LibraryClose(void* library);

}  // namespace os
