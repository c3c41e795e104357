#include "platform/zip_library.h"

#include <mutex>

#include "platform/dynlib.h"

namespace ziplib {
namespace {

// The zip layer's state: the library, loaded on first use.
struct ZipLibraryState {
  std::mutex loadMutex;                    // guards every field below
  std::string libraryName = kLibraryName;  // what the next load opens (SetLibraryName)
  Api api{};                               // the library's entry points, once loaded
  bool loaded = false;                     // never unloaded again
};
ZipLibraryState g_Zip;

}  // namespace

const Api* Load(std::string* error) {
  std::lock_guard<std::mutex> lock(g_Zip.loadMutex);
  if (g_Zip.loaded) return &g_Zip.api;
  void* library = os::LibraryOpen(g_Zip.libraryName, error);
  if (!library) return nullptr;
  Api api{};
  std::string missing;
  os::LibraryBind(library, "zip_open", api.open, &missing);
  os::LibraryBind(library, "zip_get_num_entries", api.get_num_entries, &missing);
  os::LibraryBind(library, "zip_stat_index", api.stat_index, &missing);
  os::LibraryBind(library, "zip_fopen_index", api.fopen_index, &missing);
  os::LibraryBind(library, "zip_fread", api.fread, &missing);
  os::LibraryBind(library, "zip_fclose", api.fclose, &missing);
  os::LibraryBind(library, "zip_discard", api.discard, &missing);
  if (!missing.empty()) {
    // It stays mapped: its constructors may have left state the process shares.
    *error = g_Zip.libraryName + " has no " + missing;
    return nullptr;
  }
  g_Zip.api = api;
  g_Zip.loaded = true;
  return &g_Zip.api;
}

void SetLibraryName(const std::string& name) {
  std::lock_guard<std::mutex> lock(g_Zip.loadMutex);
  if (!g_Zip.loaded) g_Zip.libraryName = name;
}

bool LibraryLoaded() {
  std::lock_guard<std::mutex> lock(g_Zip.loadMutex);
  return g_Zip.loaded;
}

}  // namespace ziplib
