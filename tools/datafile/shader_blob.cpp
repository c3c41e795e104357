// Program blobs from GLSL: finds the uniform blocks, samplers and vertex inputs and lays
// out the reflection header the runner reads (see shader_blob.h).
#include "datafile/shader_blob.h"

#include <cstring>
#include <regex>

namespace datafile {

namespace {

// Layout facts for one GLSL member type: align and size are in bytes and follow std140, while cls
// is one of the kUniform codes written to the blob. The defaults describe a plain float.
struct TypeInfo {
  uint32_t align = 4, size = 4, columns = 1, rows = 1, cls = kUniformFloat;
};

// Matches the type name by its exact spelling and fills *out only on success. Any other name, such
// as double, mat2x3 or a struct, returns false, which makes the whole blob fail.
bool DescribeType(const std::string& t, TypeInfo* out) {
  TypeInfo i;
  auto vector = [&](uint32_t n, uint32_t cls) {
    i.columns = n;
    i.cls = cls;
    i.size = 4 * n;
    // A three-component vector aligns to 16 but its size stays 12, so a float declared after a
    // vec3 at offset 0 lands at offset 12.
    i.align = n == 1 ? 4 : n == 2 ? 8 : 16;
  };
  if (t == "float") vector(1, kUniformFloat);
  else if (t == "int" || t == "uint") vector(1, kUniformInt);
  else if (t == "bool") vector(1, kUniformBool);
  else if (t.size() == 4 && t.compare(0, 3, "vec") == 0 && t[3] >= '2' && t[3] <= '4') vector(uint32_t(t[3] - '0'), kUniformFloat);
  else if (t.size() == 5 && (t[0] == 'i' || t[0] == 'u') && t.compare(1, 3, "vec") == 0 && t[4] >= '2' && t[4] <= '4')
    vector(uint32_t(t[4] - '0'), kUniformInt);
  else if (t.size() == 5 && t.compare(0, 4, "bvec") == 0 && t[4] >= '2' && t[4] <= '4') vector(uint32_t(t[4] - '0'), kUniformBool);
  else if (t.size() == 4 && t.compare(0, 3, "mat") == 0 && t[3] >= '2' && t[3] <= '4') {
    uint32_t n = uint32_t(t[3] - '0');
    i.columns = i.rows = n;
    i.cls = kUniformFloatMatrix;
    i.align = 16;
    i.size = 16 * n;  // each column (or row) on its own 16-byte register
  } else {
    return false;
  }
  *out = i;
  return true;
}

// Rounds v up to a multiple of a, which must not be 0: RoundUp(20, 16) is 35 / 16 * 16 = 32.
uint32_t RoundUp(uint32_t v, uint32_t a) { return (v + a - 1) / a * a; }

// Each comment becomes a space rather than nothing, so the words on either side of it stay
// separate for the patterns.
std::string StripComments(const std::string& s) {
  static const std::regex kComments(R"(//[^\n]*|/\*[\s\S]*?\*/)");
  return std::regex_replace(s, kComments, " ");
}

// One row of any table. The letters mean what the caller's list needs: for uniforms a to g are
// buffer, offset, size, class, columns, rows and elements; for buffers a is the slot and d the
// size.
struct Named { std::string name; uint32_t a = 0, b = 0, c = 0, d = 0, e = 0, f = 0, g = 0; };

class Out {
public:
  void u32(uint32_t v) { uint8_t b[4]; std::memcpy(b, &v, 4); bytes.insert(bytes.end(), b, b + 4); }
  // Overwrites four bytes that are already there, so at + 4 must not exceed size().
  void put(uint32_t at, uint32_t v) { std::memcpy(bytes.data() + at, &v, 4); }
  uint32_t size() const { return uint32_t(bytes.size()); }
  std::vector<uint8_t> bytes;
};

}  // namespace

// Scans a comment-free copy of the source into four lists, then writes header, tables, names and
// the source as given. *error is touched only on failure.
std::vector<uint8_t> BuildProgramBlob(const std::string& glsl, bool vertexProgram, std::string* error) {
  const std::string src = StripComments(glsl);
  std::vector<Named> buffers, uniforms, samplers, inputs;

  static const std::regex kBlock(R"((?:layout\s*\([^)]*\)\s*)?uniform\s+(\w+)\s*\{([^}]*)\}\s*(\w*)\s*;)");
  // The whole declaration has to match, so `float a, b` or an array length that isn't a plain
  // number is reported as an error instead of being laid out wrongly.
  static const std::regex kMember(R"(^\s*((?:(?:layout\s*\([^)]*\)|row_major|column_major|highp|mediump|lowp)\s+)*)(\w+)\s+(\w+)\s*(?:\[\s*(\d+)\s*\])?\s*$)");
  for (auto it = std::sregex_iterator(src.begin(), src.end(), kBlock); it != std::sregex_iterator(); ++it) {
    const uint32_t bufferIndex = uint32_t(buffers.size());
    if (bufferIndex > 7) {
      *error = "more than 8 uniform blocks";
      return {};
    }
    uint32_t offset = 0;
    std::string members = (*it)[2].str();
    size_t start = 0;
    while (start < members.size()) {
      size_t end = members.find(';', start);
      if (end == std::string::npos) end = members.size();
      std::string decl = members.substr(start, end - start);
      start = end + 1;
      // Skips the blank piece left after the last semicolon.
      if (decl.find_first_not_of(" \t\r\n") == std::string::npos) continue;
      std::smatch m;
      TypeInfo t;
      if (!std::regex_match(decl, m, kMember) || !DescribeType(m[2].str(), &t)) {
        *error = "cannot describe uniform block member:" + decl;
        return {};
      }
      // 0 marks a member that is not an array; `float x[1]` gives 1 and takes the array layout
      // below.
      const uint32_t elements = m[4].matched ? uint32_t(std::stoul(m[4].str())) : 0;
      uint32_t align = t.align, size = t.size;
      if (elements > 0) {
        // In std140 every array element starts on a 16-byte boundary, so float[3] takes 48 bytes,
        // not 12.
        align = 16;
        size = RoundUp(t.size, 16) * elements;
      }
      // For `float a; vec3 b; float c;` the offsets come out as 0, 16 and 28, and the block ends
      // at 32.
      offset = RoundUp(offset, align);
      uniforms.push_back({m[3].str(), bufferIndex, offset, size, t.cls, t.columns, t.rows, elements});
      offset += size;
    }
    buffers.push_back({(*it)[1].str(), bufferIndex, 0, 0, RoundUp(offset, 16)});
  }

  static const std::regex kSampler(R"(uniform\s+(?:(?:highp|mediump|lowp)\s+)?(sampler\w*)\s+(\w+)\s*;)");
  for (auto it = std::sregex_iterator(src.begin(), src.end(), kSampler); it != std::sregex_iterator(); ++it) {
    if (samplers.size() > 7) {
      *error = "more than 8 samplers";
      return {};
    }
    // The slot is the count before this row is added, so the first sampler gets 0.
    samplers.push_back({(*it)[2].str(), uint32_t(samplers.size())});
  }

  if (vertexProgram) {
    // The lazy letters leave trailing digits to the second group: in_TEXCOORD1 gives TEXCOORD and
    // 1, and a name without digits gets index 0.
    static const std::regex kInput(R"((?:layout\s*\([^)]*\)\s*)?\bin\s+(?:(?:highp|mediump|lowp)\s+)?\w+\s+in_([A-Za-z]+?)(\d*)\s*;)");
    for (auto it = std::sregex_iterator(src.begin(), src.end(), kInput); it != std::sregex_iterator(); ++it)
      inputs.push_back({(*it)[1].str(), (*it)[2].length() ? uint32_t(std::stoul((*it)[2].str())) : 0u});
  }

  Out o;
  // Reserves the 52-byte header. Words not patched later, such as the texture count at 16 and its
  // table offset at 40, stay 0.
  for (int i = 0; i < 13; ++i) o.u32(0);
  o.put(0, vertexProgram ? 0u : 1u);
  o.put(4, uint32_t(buffers.size()));
  o.put(8, uint32_t(uniforms.size()));
  o.put(12, uint32_t(samplers.size()));
  o.put(20, uint32_t(inputs.size()));
  o.put(24, uint32_t(glsl.size()));
  // Tables first with name slots patched once the names are placed after them.
  std::vector<std::pair<uint32_t, std::string>> names;
  auto table = [&](uint32_t headerAt, const std::vector<Named>& rows, int words, auto fill) {
    if (rows.empty()) return;
    // An empty table never gets here, so its header offset remains 0.
    o.put(headerAt, o.size());
    for (const Named& r : rows) {
      // Word 0 of a row is its name slot. The fill functions leave it 0 and its position is kept
      // as an offset, since the byte vector may move as it grows.
      names.push_back({o.size(), r.name});
      uint32_t w[8] = {};
      fill(r, w);
      for (int k = 0; k < words; ++k) o.u32(w[k]);
    }
  };
  table(28, buffers, 5, [](const Named& r, uint32_t* w) { w[1] = r.a; w[4] = r.d; });
  table(32, uniforms, 8, [](const Named& r, uint32_t* w) {
    w[1] = r.a; w[2] = r.b; w[3] = r.c; w[4] = r.d; w[5] = r.e; w[6] = r.f; w[7] = r.g;
  });
  table(36, samplers, 3, [](const Named& r, uint32_t* w) { w[1] = r.a; });
  table(44, inputs, 5, [](const Named& r, uint32_t* w) { w[1] = r.a; });
  for (auto& [at, name] : names) {
    // Names are stored as offsets from the blob's start, each ending in a zero byte.
    o.put(at, o.size());
    o.bytes.insert(o.bytes.end(), name.begin(), name.end());
    o.bytes.push_back(0);
  }
  o.put(48, o.size());
  o.bytes.insert(o.bytes.end(), glsl.begin(), glsl.end());
  // This terminator and the padding after it are not counted in the source size at header offset
  // 24.
  o.bytes.push_back(0);
  while (o.bytes.size() % 4) o.bytes.push_back(0);
  return o.bytes;
}

}  // namespace datafile
