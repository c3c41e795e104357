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

// Binds the entry point `name` of `library` to `out`, a function pointer; the first name
// the library lacks is kept in *missing (left as it is when it already names one).
template <typename F>
void LibraryBind(void* library, const char* name, F& out, std::string* missing) {
  out = reinterpret_cast<F>(LibrarySymbol(library, name));
  if (!out && missing->empty()) *missing = name;
}

}  // namespace os
