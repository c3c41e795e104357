/*
 * Holds the live file reader, which empties the output and reports failure until FileReads_Set
 * replaces it.
 */
#include "core/file_reads.h"

namespace {

constexpr FileReads kDefault = {.readFile = [](const char*, std::vector<uint8_t>& out) {
  out.clear();
  return false;
}};

}  // namespace

FileReads g_FileReads = kDefault;

const FileReads& FileReads_Default() { return kDefault; }
void FileReads_Set(const FileReads& reads) { g_FileReads = reads; }
