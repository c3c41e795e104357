// Zip archives: extraction into the save area (zip_unzip; the runner's own unpacking).
#pragma once

// Extracts every entry of the archive at `zipPath` (already resolved) into the folder
// `destination` (already resolved). Entries that would land outside it (absolute names,
// "..", links leading out) and entries above the size cap are skipped; entries of size 0
// (folders, empty files) make nothing. Extraction stops before the bytes written would
// pass the total cap. Returns the number of entries in the archive, 0 when it cannot be
// opened or has more than kZipMaxEntries entries (then nothing is written).
int Zip_ExtractAll(const char* zipPath, const char* destination);

// Largest entry written, in bytes.
constexpr long long kZipMaxEntryBytes = 512ll * 1024 * 1024;
// Most entries an archive may have: one with more is refused whole, before anything is
// written (each entry costs a file and its checks).
constexpr long long kZipMaxEntries = 16384;
// Most bytes one extraction writes in all.
constexpr long long kZipMaxTotalBytes = 2048ll * 1024 * 1024;
