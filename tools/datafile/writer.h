// The data-file writer: builds game data files chunk by chunk (tests, the game's data).
//
//   datafile::DataFileWriter w;
//   w.gen8().name = "Test";
//   int create = w.addCode("gml_Object_o_x_Create_0");
//   w.addScript("scr_hello", w.addCode("gml_Script_scr_hello"));
//   std::vector<uint8_t> bytes = w.build();
//
// Every chunk has its own builder (a ChunkBuilder subclass). The writer keeps one builder
// per tag, writes them in the runner's canonical chunk order, pools every string into STRG
// and fills in the file offsets the runner reads. A new chunk kind needs no change here:
// declare its builder in datafile/chunk_<tag>.h (with `static constexpr const char* kTag`
// and the records it writes), write it in tools/datafile/chunk_<tag>.cpp, and callers reach
// it through `w.chunk<SondChunk>()`. Texts go in with ChunkBytes::str, offset tables with
// offsetTable/patchLocalRef. The chunks here (GEN8, CODE, VARI, FUNC, SCPT, GLOB, TWEN) are
// reached through the methods below instead.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace datafile {

// "GEN8" -> the u32 the file stores (first character in the lowest byte).
uint32_t Tag(const char* fourChars);

class DataFileWriter;
struct FunctionReference;

// One chunk body being written, with the places that only get their value once the whole
// file is laid out (string references, offsets inside the body).
class ChunkBytes {
public:
  void u8(uint8_t v);
  void u16(uint16_t v);
  void u32(uint32_t v);
  void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
  void u64(uint64_t v);
  void f32(float v);
  void bytes(const void* data, size_t size);
  void zeros(size_t count);
  // A string reference: the file offset of the text's first byte inside STRG.
  void str(const std::string& text);
  // A string reference that is 0 when the text is empty (optional names).
  void strOrNull(const std::string& text);
  // A u32 holding the file offset of a place inside this body (offset tables).
  void localRef(uint32_t bodyOffset);
  // Overwrites an already written u32 (counts, offsets known later).
  void patchU32(uint32_t at, uint32_t v);
  // Makes the already written u32 at `at` the file offset of body offset `bodyOffset`
  // (an offset table written before the records it points to).
  void patchLocalRef(uint32_t at, uint32_t bodyOffset);
  // A u32 holding the file offset of a place inside another chunk's body ("CODE" for the
  // occurrence chains of FUNC); 0 when the file has no such chunk.
  void chunkRef(const char* tag, uint32_t bodyOffset);
  // A table of `count` file offsets to records written afterwards: answers where the
  // table starts; fill slot i with patchLocalRef(table + 4 * i, recordOffset).
  uint32_t offsetTable(uint32_t count);

  uint32_t size() const { return static_cast<uint32_t>(data_.size()); }
  const std::vector<uint8_t>& data() const { return data_; }

  struct Fixup {
    enum Kind { String, Local, Chunk } kind;
    uint32_t at;      // where in the body the u32 goes
    uint32_t value;   // index into texts(), or body offset
    uint32_t tag = 0; // Chunk: the other chunk's Tag()
  };
  const std::vector<Fixup>& fixups() const { return fixups_; }
  const std::vector<std::string>& texts() const { return texts_; }

private:
  std::vector<uint8_t> data_;
  std::vector<Fixup> fixups_;
  std::vector<std::string> texts_;
};

// Writes one chunk kind. `present()` false leaves the chunk out of the file.
class ChunkBuilder {
public:
  virtual ~ChunkBuilder() = default;
  virtual const char* tag() const = 0;
  virtual bool present(const DataFileWriter&) const { return true; }
  virtual void write(const DataFileWriter& w, ChunkBytes& out) const = 0;
};

// The header chunk's fields. Defaults describe a small version-2 game of format 15
// (the new code layout); set `version` to pick older layouts of every chunk.
struct Gen8 {
  std::string tag = "GEN8";          // "GEN7" and "GENL" are read the same way
  uint8_t quiet = 0;
  uint8_t version = 15;              // the format version byte
  std::string config = "Default";
  uint32_t lastInstanceId = 100000;
  uint32_t lastTileId = 10000000;
  uint32_t gameId = 0;
  uint8_t guid[16] = {};
  std::string name = "Game";
  uint32_t major = 2;
  uint32_t windowWidth = 640;
  uint32_t windowHeight = 480;
  uint32_t infoFlags = 0x20;         // cursor shown
  std::string displayName = "Game";
  uint64_t value64 = 0;
  uint64_t featureFlags = ~0ull;
  uint32_t steamAppId = 0;
  uint32_t debuggerPort = 6502;
  std::vector<uint32_t> roomOrder;
  float gameSpeed = 60.0f;           // written for version >= 14
};

class DataFileWriter {
public:
  DataFileWriter();
  ~DataFileWriter();
  DataFileWriter(const DataFileWriter&) = delete;
  DataFileWriter& operator=(const DataFileWriter&) = delete;

  Gen8& gen8() { return gen8_; }
  const Gen8& gen8() const { return gen8_; }
  // Chunk layouts that changed with the format version (CODE, VARI, FUNC).
  bool newLayout() const { return gen8_.version > 14; }

  // ---- code, variables, functions (chunk_code.cpp, chunk_vari.cpp, chunk_func.cpp) ----
  // Adds a code entry; answers its code index. With native code the runner binds index i
  // to row i of the game's function table, so add them in that order.
  int addCode(const std::string& name, const std::vector<uint8_t>& bytecode = {},
              uint16_t locals = 0, uint16_t arguments = 0);
  int codeCount() const;
  // A code entry that shares the bytecode of entry `parentIndex` and starts `entryOffset`
  // bytes into it (new layout: functions declared inside another code block).
  int addSharedCode(const std::string& name, int parentIndex, uint32_t entryOffset,
                    uint16_t locals = 0, uint16_t arguments = 0);
  // Calls in entry `codeIndex` that name their function (the assembler's references): FUNC
  // gets each name with its occurrence chain, and the runner writes the function's id into
  // every such call when it loads the file.
  void addFunctionReferences(int codeIndex, const std::vector<FunctionReference>& references);
  // The named calls of all entries, per name in first-use order; each place is the CODE
  // body offset of a call instruction, ascending.
  struct CallChain {
    std::string name;
    std::vector<uint32_t> places;
  };
  std::vector<CallChain> callChains() const;
  // A variable entry (new layout: instance type and id; id -6 has no fixed id).
  int addVariable(const std::string& name, int32_t instanceType = -1, int32_t id = -6);
  void setVariableCounts(uint32_t globals, uint32_t instances, uint32_t locals);
  // A function reference resolved by the runner against its builtins.
  int addFunction(const std::string& name);
  // The local names of one code entry (the code-locals table after FUNC, new layout).
  void addCodeLocals(const std::string& codeName, const std::vector<std::string>& locals);

  // ---- scripts and code lists (chunk_scpt.cpp, chunk_glob.cpp) ----------------------
  int addScript(const std::string& name, uint32_t codeIndex);
  void addGlobalInit(uint32_t codeIndex);   // GLOB: run once before the first room
  void addGameEnd(uint32_t codeIndex);      // TWEN: run once when the game ends

  // ---- any chunk --------------------------------------------------------------------
  // A chunk body written as given (tests: unknown tags, hand-made bodies). Known tags
  // take their canonical place, unknown ones go at the end.
  void addRawChunk(const std::string& tag, std::vector<uint8_t> body);

  // The builder of chunk kind T, made on first use. T has `static constexpr const char*
  // kTag` and derives from ChunkBuilder.
  template <class T> T& chunk() {
    if (ChunkBuilder* b = find(T::kTag)) return static_cast<T&>(*b);
    T* made = new T();
    add(std::unique_ptr<ChunkBuilder>(made));
    return *made;
  }
  ChunkBuilder* find(const char* tag) const;

  // Texts that go into STRG even when no chunk refers to them (bytecode string operands
  // index the STRG table); answers the text's position in that table.
  uint32_t addString(const std::string& text);

  // The whole file: "FORM", its size, the chunks.
  std::vector<uint8_t> build() const;
  bool writeFile(const std::string& path) const;

private:
  void add(std::unique_ptr<ChunkBuilder> builder);

  Gen8 gen8_;
  std::vector<std::unique_ptr<ChunkBuilder>> builders_;
  struct Raw {
    std::string tag;
    std::vector<uint8_t> body;
  };
  std::vector<Raw> raw_;
  std::vector<std::string> strings_;  // addString's texts, first in the STRG table
};

}  // namespace datafile
