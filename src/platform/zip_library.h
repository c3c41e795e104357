// The zip library (libzip), loaded by the first archive opened instead of linked: with it
// come the crypto, bzip2 and xz libraries it is built with, and start-up neither maps nor
// relocates them for a game that never unpacks an archive.
#pragma once
#include <zip.h>

#include <string>

namespace ziplib {

// The entry points the runner reads archives with.
struct Api {
  zip_t* (*open)(const char* path, int flags, int* error);
  zip_int64_t (*get_num_entries)(zip_t* archive, zip_flags_t flags);
  int (*stat_index)(zip_t* archive, zip_uint64_t index, zip_flags_t flags, zip_stat_t* st);
  zip_file_t* (*fopen_index)(zip_t* archive, zip_uint64_t index, zip_flags_t flags);
  zip_int64_t (*fread)(zip_file_t* file, void* buffer, zip_uint64_t length);
  int (*fclose)(zip_file_t* file);
  void (*discard)(zip_t* archive);
};

// The library loaded once and kept, or null with *error saying why it could not be; a
// failure is tried again by the next call.
const Api* Load(std::string* error);

constexpr const char* kLibraryName = "libzip.so.4";

// Names another library for the next load (tests: one that is missing). Has no effect once
// a library has loaded.
void SetLibraryName(const std::string& name);
// True once a load has succeeded.
bool LibraryLoaded();

}  // namespace ziplib
