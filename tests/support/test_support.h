// Helpers shared by every test folder: temporary folders and small file utilities.
#pragma once
#include <string>

namespace testsupport {

// A fresh folder under the system's temp folder, removed (with its contents) on destruction.
class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
  std::string path_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
// Kilobytes of the mapping that starts at `begin` resident in this process (its Rss in
// /proc/self/smaps); -1 when no mapping starts there.
long MappingResidentKb(const void* begin);

}  // namespace testsupport
