// The atlas text form and the attachments' geometry.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "skeleton/skeleton_kit.h"

namespace skel {

namespace {

// Carriage return counts as blank, so text with CRLF line ends parses like text with LF; an
// all-blank string comes back empty.
std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
  return s.substr(a, b - a);
}

// "a, b" or "a,b,c,d" into up to four integers; the count read.
int Numbers(const std::string& value, int out[4]) {
  int n = 0;
  const char* p = value.c_str();
  while (*p && n < 4) {
    char* end = nullptr;
    const long v = std::strtol(p, &end, 10);
    // No digits here ends the read with the count so far: "12, x" gives 1, which the callers take
    // as too few.
    if (end == p) break;
    // The bound makes the cast to int fit, and -1 fails the callers' minimum-count checks just as
    // missing numbers do.
    if (v < -1000000 || v > 1000000) return -1;
    out[n++] = int(v);
    p = end;
    while (*p == ',' || *p == ' ' || *p == '\t') ++p;
  }
  return n;
}

}  // namespace

// Also runs when Parse fails midway, so the dispose hook can be given pages that createPage never
// received. The context must still be valid here.
Atlas::~Atlas() {
  if (hooks.disposePage)
    for (AtlasPage& page : pages) hooks.disposePage(page, hooks.context);
}

// Cuts the text into lines, fills pages and regions in one pass, has the hook create the pages,
// then turns pixel rectangles into UVs. Failure returns null with the reason in error, if given;
// success leaves error untouched.
std::unique_ptr<Atlas> Atlas::Parse(const char* text, size_t length, const std::string& directory,
                                    const AtlasHooks& hooks, std::string* error) {
  auto atlas = std::make_unique<Atlas>();
  atlas->hooks = hooks;
  std::vector<std::string> lines;
  {
    size_t from = 0;
    // The extra pass at i == length stores a last line that has no newline; the length test comes
    // first, so text[length] is not read.
    for (size_t i = 0; i <= length; ++i) {
      if (i == length || text[i] == '\n') {
        lines.emplace_back(text + from, i - from);
        from = i + 1;
      }
    }
  }
  AtlasPage* page = nullptr;
  AtlasRegion* region = nullptr;
  bool pageExpected = true;
  for (const std::string& raw : lines) {
    const std::string line = Trim(raw);
    // A blank line closes the current region and makes the next line without a colon a page name;
    // several in a row act as one.
    if (line.empty()) {
      pageExpected = true;
      region = nullptr;
      continue;
    }
    const size_t colon = line.find(':');
    // Reading raw[0] needs no length check, since a line that is non-empty after trimming had at
    // least one character.
    const bool indented = raw[0] == ' ' || raw[0] == '\t';
    if (colon == std::string::npos) {
      if (pageExpected || !page) {
        atlas->pages.push_back({line, 0, 0, -1});
        // Points into the vector, so a later push_back may invalidate it; it is set again after
        // each one. Regions keep a page index instead, which survives growth.
        page = &atlas->pages.back();
        pageExpected = false;
      } else {
        AtlasRegion r;
        r.name = line;
        r.page = int(atlas->pages.size()) - 1;
        atlas->regions.push_back(r);
        region = &atlas->regions.back();
      }
      continue;
    }
    const std::string key = Trim(line.substr(0, colon)), value = Trim(line.substr(colon + 1));
    int n[4] = {0, 0, 0, 0};
    // Region fields count only when indented. An unindented key after a region name matches
    // neither branch and is ignored.
    if (region && indented) {
      if (key == "rotate") {
        region->rotate = value == "true" || value == "90";
      } else if (key == "xy" || key == "size" || key == "orig" || key == "offset" || key == "bounds" ||
                 key == "offsets") {
        const int count = Numbers(value, n);
        // "bounds" carries x, y, width and height, so it needs four numbers; the other keys need
        // two.
        if (count < 2 || (key == "bounds" && count < 4)) {
          if (error) *error = "bad atlas value for " + key + " of region " + region->name;
          return nullptr;
        }
        if (key == "xy") region->x = n[0], region->y = n[1];
        if (key == "size") region->width = n[0], region->height = n[1];
        if (key == "bounds") region->x = n[0], region->y = n[1], region->width = n[2], region->height = n[3];
        if (key == "orig") region->originalWidth = n[0], region->originalHeight = n[1];
        if (key == "offset") region->offsetX = float(n[0]), region->offsetY = float(n[1]);
      }
    } else if (page && !region) {
      if (key == "size") {
        if (Numbers(value, n) < 2 || n[0] < 0 || n[1] < 0) {
          if (error) *error = "bad atlas page size of " + page->name;
          return nullptr;
        }
        page->width = n[0];
        page->height = n[1];
      } else if (key == "repeat") {
        if (value != "none" && value != "x" && value != "y" && value != "xy") {
          if (error) *error = "bad atlas page repeat of " + page->name + ": " + value;
          return nullptr;
        }
        page->repeatX = value == "x" || value == "xy";
        page->repeatY = value == "y" || value == "xy";
      }
    }
  }
  // Reached by empty text, and by text holding only "key: value" lines, which are skipped while
  // there is no page.
  if (atlas->pages.empty()) {
    if (error) *error = "atlas has no pages";
    return nullptr;
  }
  // Runs once the whole text has parsed, so a bad atlas creates no pages, and before the loop
  // below, which reads page sizes. The directory is joined as given, with no separator added.
  for (AtlasPage& p : atlas->pages)
    if (hooks.createPage) hooks.createPage(p, directory + p.name, hooks.context);
  for (AtlasRegion& r : atlas->regions) {
    // Without "orig" the region counts as untrimmed, its original size being its packed size.
    if (r.originalWidth == 0) r.originalWidth = r.width;
    if (r.originalHeight == 0) r.originalHeight = r.height;
    const AtlasPage& p = atlas->pages[size_t(r.page)];
    // A page size of zero divides by 1 instead, leaving the UVs in pixels.
    const float w = p.width > 0 ? float(p.width) : 1.0f, h = p.height > 0 ? float(p.height) : 1.0f;
    // A rotated region lies on its side in the page, so its sides swap: 30x10 at 0,0 on a 100x100
    // page gives u2 = 0.1 and v2 = 0.3.
    const int rw = r.rotate ? r.height : r.width, rh = r.rotate ? r.width : r.height;
    r.u = float(r.x) / w;
    r.v = float(r.y) / h;
    r.u2 = float(r.x + rw) / w;
    r.v2 = float(r.y + rh) / h;
  }
  return atlas;
}

// Takes the region's UVs as the caller set them, since the pixel-to-UV step belongs to Parse; only
// name and page are overwritten.
std::unique_ptr<Atlas> Atlas::Single(const std::string& regionName, int texture, int textureWidth,
                                     int textureHeight, const AtlasRegion& region) {
  auto atlas = std::make_unique<Atlas>();
  atlas->pages.push_back({regionName, textureWidth, textureHeight, texture});
  atlas->regions.push_back(region);
  atlas->regions.back().name = regionName;
  atlas->regions.back().page = 0;
  return atlas;
}

// With duplicate names the first in file order wins. The pointer is into regions, so it lasts only
// while that vector is unchanged.
const AtlasRegion* Atlas::FindRegion(const std::string& name) const {
  for (const AtlasRegion& r : regions)
    if (r.name == name) return &r;
  return nullptr;
}

// ---- attachments ---------------------------------------------------------------------------
void Attachment::UpdateOffset() {
  // The region's trimmed image inside its original size, scaled onto width x height.
  float rw = width, rh = height, ox = 0, oy = 0;
  if (region && region->originalWidth > 0 && region->originalHeight > 0) {
    // With original width 100, packed width 50 and attachment width 200, sx is 2 and the visible
    // quad is 100 wide, shifted by twice offsetX.
    const float sx = width / float(region->originalWidth), sy = height / float(region->originalHeight);
    ox = region->offsetX * sx;
    oy = region->offsetY * sy;
    rw = float(region->width) * sx;
    rh = float(region->height) * sy;
  }
  // The original rectangle, not the trimmed one, is centred on the attachment's origin, so
  // trimming doesn't move the picture. Scale applies here, before rotation and the x, y shift.
  const float localX = (-width / 2 + ox) * scaleX, localY = (-height / 2 + oy) * scaleY;
  const float localX2 = localX + rw * scaleX, localY2 = localY + rh * scaleY;
  const float r = rotation * 3.14159265f / 180.0f, cs = std::cos(r), sn = std::sin(r);
  const float corners[8] = {localX, localY, localX, localY2, localX2, localY2, localX2, localY};
  for (int i = 0; i < 4; ++i) {
    const float px = corners[2 * i], py = corners[2 * i + 1];
    offset[2 * i] = px * cs - py * sn + x;
    offset[2 * i + 1] = px * sn + py * cs + y;
  }
  if (region) {
    if (region->rotate) {
      const float uv[8] = {region->u, region->v2, region->u2, region->v2, region->u2, region->v, region->u, region->v};
      std::memcpy(uvs, uv, sizeof(uvs));
    } else {
      const float uv[8] = {region->u, region->v2, region->u, region->v, region->u2, region->v, region->u2, region->v2};
      std::memcpy(uvs, uv, sizeof(uvs));
    }
  }
}

// Maps UVs running 0 to 1 over the region onto the page; without a region they are copied
// unchanged.
void Attachment::UpdateMeshUVs() {
  meshUVs.resize(regionUVs.size());
  if (!region) {
    meshUVs = regionUVs;
    return;
  }
  const float du = region->u2 - region->u, dv = region->v2 - region->v;
  for (size_t i = 0; i + 1 < regionUVs.size(); i += 2) {
    if (region->rotate) {
      // For a rotated region the axes swap and one flips: (0, 0) lands on (u, v2) and (1, 0) on
      // (u, v).
      meshUVs[i] = region->u + regionUVs[i + 1] * du;
      meshUVs[i + 1] = region->v + (1 - regionUVs[i]) * dv;
    } else {
      meshUVs[i] = region->u + regionUVs[i] * du;
      meshUVs[i + 1] = region->v + regionUVs[i + 1] * dv;
    }
  }
}

// Region attachments use the corners stored by UpdateOffset, so that must run after a change to
// size, placement or region.
void Attachment::WorldVertices(const std::vector<Bone>& bones, int boneIndex, std::vector<float>& out) const {
  if (!weightBones.empty()) {
    // Each vertex is the weighted sum of its point placed by each of its bones.
    out.assign(size_t(vertexCount) * 2, 0.0f);
    // Two cursors advance at different rates: weightBones holds a bone count and then that many
    // indices, vertices holds x, y, weight per bone. A vertex on two bones uses 3 entries of the
    // first and 6 of the second.
    size_t b = 0, v = 0;
    for (int i = 0; i < vertexCount; ++i) {
      const int n = weightBones[b++];
      float wx = 0, wy = 0;
      for (int k = 0; k < n; ++k, v += 3) {
        const Bone& bone = bones[size_t(weightBones[b++])];
        const float px = vertices[v], py = vertices[v + 1], weight = vertices[v + 2];
        // Weights are not normalised here; unless a vertex's weights sum to 1, it is pulled
        // towards or away from the world origin.
        wx += (bone.a * px + bone.b * py + bone.worldX) * weight;
        wy += (bone.c * px + bone.d * py + bone.worldY) * weight;
      }
      out[size_t(i) * 2] = wx;
      out[size_t(i) * 2 + 1] = wy;
    }
    return;
  }
  const Bone& bone = bones[size_t(boneIndex)];
  const float* points = type == AttachmentType::Region ? offset : vertices.data();
  const size_t n = type == AttachmentType::Region ? 8 : vertices.size();
  out.resize(n);
  for (size_t i = 0; i + 1 < n; i += 2) {
    const float px = points[i], py = points[i + 1];
    out[i] = bone.a * px + bone.b * py + bone.worldX;
    out[i + 1] = bone.c * px + bone.d * py + bone.worldY;
  }
}

// Matches slot and name together, and gives null when this skin lacks the pair.
Attachment* Skin::Find(int slot, const std::string& n) {
  auto it = attachments.find({slot, n});
  return it == attachments.end() ? nullptr : &it->second;
}

const Attachment* Skin::Find(int slot, const std::string& n) const {
  auto it = attachments.find({slot, n});
  return it == attachments.end() ? nullptr : &it->second;
}

}  // namespace skel
