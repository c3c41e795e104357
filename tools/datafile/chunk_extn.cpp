// EXTN: a package offset table, then each package with its file offset table, each file
// with its function offset table, each function with its argument kinds.
#include "datafile/chunk_extn.h"

namespace datafile {

namespace {

void WriteFunction(ChunkBytes& out, const ExtensionFunctionRecord& f) {
  out.str(f.name);
  out.i32(f.id);
  out.i32(f.callKind);
  out.i32(f.returnKind);
  out.str(f.externalName);
  out.u32(static_cast<uint32_t>(f.argumentKinds.size()));
  for (int32_t kind : f.argumentKinds) out.i32(kind);
}

// Function records vary in length, so each table entry is filled in just before its record is
// written. The final function's name goes ahead of the init function's.
void WriteFile(ChunkBytes& out, const ExtensionFileRecord& file) {
  out.str(file.name);
  out.strOrNull(file.finalFunction);
  out.strOrNull(file.initFunction);
  out.u32(file.kind);
  const uint32_t count = static_cast<uint32_t>(file.functions.size());
  out.u32(count);
  const uint32_t table = out.offsetTable(count);
  for (uint32_t k = 0; k < count; ++k) {
    out.patchLocalRef(table + 4 * k, out.size());
    WriteFunction(out, file.functions[k]);
  }
}

}  // namespace

// Three levels of tables nest here: package, file and function. Each table is reserved whole
// before its first record, and a record is written with everything below it before the next one of
// its level starts.
void ExtnChunk::write(const DataFileWriter&, ChunkBytes& out) const {
  const uint32_t count = static_cast<uint32_t>(packages.size());
  out.u32(count);
  const uint32_t table = out.offsetTable(count);
  for (uint32_t i = 0; i < count; ++i) {
    const ExtensionPackageRecord& p = packages[i];
    // A package that is not present still takes a table entry, a plain 0, so the indexes of those
    // after it do not shift.
    if (!p.present) {
      out.patchU32(table + 4 * i, 0);
      continue;
    }
    out.patchLocalRef(table + 4 * i, out.size());
    out.str(p.name);
    out.strOrNull(p.secondText);
    out.strOrNull(p.thirdText);
    const uint32_t files = static_cast<uint32_t>(p.files.size());
    out.u32(files);
    const uint32_t fileTable = out.offsetTable(files);
    for (uint32_t j = 0; j < files; ++j) {
      out.patchLocalRef(fileTable + 4 * j, out.size());
      WriteFile(out, p.files[j]);
    }
  }
}

// The chunk stores its own copy, so files or functions added to the caller's record after this
// call are not written.
int AddExtensionPackage(DataFileWriter& w, const ExtensionPackageRecord& package) {
  ExtnChunk& c = w.chunk<ExtnChunk>();
  c.packages.push_back(package);
  return static_cast<int>(c.packages.size()) - 1;
}

}  // namespace datafile
