// Extension packages: groups of shared-library files that a game ships beside its data
// file, described by the data file's EXTN chunk. Each file names an initialisation and a
// finalisation function and the functions game code calls by name; every such function
// becomes a DLL-layer definition under a numeric extension id (its identifier in the
// function space is 500000 + id). Initialisation functions run at every game start,
// finalisation functions at every game end.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct RValue;
struct DataImage;
struct Chunk;

constexpr int kExtensionMaxArgumentKinds = 16;
constexpr int32_t kExtensionKindString = 1;  // an argument or return kind; anything else is real

struct CExtensionFunction {
  std::string name;          // what game code calls it by
  std::string externalName;  // the library's export
  int32_t callKind = 0;
  int32_t id = -1;
  int32_t argumentCount = -1;
  int32_t argumentKinds[kExtensionMaxArgumentKinds] = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
  int32_t returnKind = 2;
};

struct CExtensionFile {
  std::string name;  // the library's file name in the game folder
  uint32_t kind = 0;
  std::string initFunction, finalFunction;
  std::vector<std::unique_ptr<CExtensionFunction>> functions;
  // A name that is not a plain file name of the game folder: nothing of it is loaded and
  // its initialisation and finalisation do not run.
  bool refused = false;
};

struct CExtensionPackage {
  std::string name, secondText, thirdText;
  std::vector<std::unique_ptr<CExtensionFile>> files;
  // Files in order, functions in order: the first of exactly that name.
  CExtensionFunction* FindFunction(const char* name) const;
};

// The EXTN chunk reader (second pass). False for a chunk whose records leave the file.
bool Extension_Load(const DataImage& image, const Chunk& chunk);
void Extension_RegisterChunkLoader();
// Defines every function of every package with the DLL layer; always true.
bool Extension_Prepare();
// The extension id of the first package function of that name; -1.
int32_t Extension_Find(const char* name);
// Calls extension function `id`; false (result untouched) when there is no such id.
bool Extension_Call(int32_t id, int argc, RValue* args, RValue* result);
// The game start's and the game end's runs of the packages' functions: false after a
// fatal error (a function that cannot be found, a script that failed).
bool Extension_Initialize();
bool Extension_Finalize();
// Fills the rows of the lower layers' service tables that extensions answer.
void Extension_InstallServices();
// The package table as loaded (slots may be empty); tests.
const std::vector<std::unique_ptr<CExtensionPackage>>& Extension_Packages();
void Extension_Free();
