// EXTN: extension packages, each a list of library files with their initialisation and
// finalisation functions and the functions game code calls.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "datafile/writer.h"

namespace datafile {

struct ExtensionFunctionRecord {
  std::string name;          // what game code calls
  int32_t id = 0;            // unique over the file
  int32_t callKind = 12;     // 12: the caller removes the arguments
  int32_t returnKind = 2;    // 1 text, 2 real
  std::string externalName;  // the library's export
  std::vector<int32_t> argumentKinds;  // 1 text, 2 real
};

struct ExtensionFileRecord {
  std::string name;  // the library's file name in the game folder
  std::string initFunction, finalFunction;  // "" for none
  uint32_t kind = 1;
  std::vector<ExtensionFunctionRecord> functions;
};

struct ExtensionPackageRecord {
  bool present = true;  // false: an empty slot
  std::string name;
  std::string secondText, thirdText;
  std::vector<ExtensionFileRecord> files;
};

class ExtnChunk : public ChunkBuilder {
public:
  static constexpr const char* kTag = "EXTN";
  const char* tag() const override { return kTag; }
  void write(const DataFileWriter& w, ChunkBytes& out) const override;

  std::vector<ExtensionPackageRecord> packages;
};

// Appends a package; answers its slot.
int AddExtensionPackage(DataFileWriter& w, const ExtensionPackageRecord& package);

}  // namespace datafile
