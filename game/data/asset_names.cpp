// The asset-names header: every sprite and sound the game's code names, under one C++ name
// each, made from the names the art and the media give them. The game's code compiles
// against a checked-in copy (game/tables/asset_names.h); the build writes this one beside
// the data file and a test compares the two, so the names cannot drift from the tables.
#include <cctype>
#include <set>

#include "art/art.h"
#include "game_data.h"
#include "media/media.h"

namespace datagen {

namespace {

// "spr_warning_icon" -> "WarningIcon": the table's name without its kind prefix, in the
// CamelCase the game's code uses for names it declares.
bool CamelName(const std::string& name, const std::string& prefix, std::string* out) {
  if (name.compare(0, prefix.size(), prefix) != 0 || name.size() == prefix.size()) return false;
  out->clear();
  bool upper = true;
  for (size_t i = prefix.size(); i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c == '_') {
      upper = true;
      continue;
    }
    if (!std::isalnum(c)) return false;
    if (out->empty() && std::isdigit(c)) return false;
    out->push_back(upper ? char(std::toupper(c)) : char(c));
    upper = false;
  }
  return !out->empty();
}

struct Named {
  int index;
  std::string name;     // the table's own name
  std::string comment;  // what else the reader wants to know beside the name
};

bool WriteNamespace(const char* space, const char* prefix, const std::vector<Named>& assets, std::string* text,
                    std::string* error) {
  std::set<std::string> seen;
  *text += "namespace ";
  *text += space;
  *text += " {\n";
  for (const Named& a : assets) {
    std::string id;
    if (!CamelName(a.name, prefix, &id)) {
      *error = "asset " + std::to_string(a.index) + " is named \"" + a.name + "\", not " + prefix + "<letters, digits, _>";
      return false;
    }
    if (!seen.insert(id).second) {
      *error = "two assets would both be " + std::string(space) + "::" + id;
      return false;
    }
    *text += "constexpr int32_t " + id + " = " + std::to_string(a.index) + ";  // " + a.name;
    if (!a.comment.empty()) *text += ", " + a.comment;
    *text += "\n";
  }
  *text += "}  // namespace ";
  *text += space;
  *text += "\n";
  return true;
}

}  // namespace

bool AssetNamesHeader(const GameAssets& assets, std::string* text, std::string* error) {
  std::vector<Named> sprites, sounds;
  for (const gameart::Sprite& s : assets.sprites) {
    // The free indices hold one-pixel placeholders that no code names.
    if (s.name.rfind("spr_unused_", 0) == 0) continue;
    const size_t frames = s.frames.size();
    sprites.push_back({s.index, s.name,
                       std::to_string(s.width) + "x" + std::to_string(s.height) + ", " + std::to_string(frames) +
                           (frames == 1 ? " frame" : " frames")});
  }
  for (const gamemedia::Sound& s : assets.sounds)
    sounds.push_back({s.index, s.name, s.group == 1 ? "music" : "effect"});

  *text =
      "// Every sprite and sound the game's code names, one name each: the names the art\n"
      "// (game/data/art) and the media (game/data/media) give them, written by glimmerfold-data.\n"
      "// Do not edit by hand: after adding or renaming a sprite or a sound, run\n"
      "// `ninja glimmerfold-asset-names` in the build folder. AssetNamesTest.HeaderIsCurrent\n"
      "// fails while this file differs from what the tables make.\n"
      "//\n"
      "// The other assets are named by the tables that define them and come in with this header:\n"
      "// objects (tables/objects.h, o_...), rooms (tables/rooms.h, rm_...), paths, fonts and\n"
      "// shaders (tables/assets.h, pth_..., fnt_..., shd_...).\n"
      "#pragma once\n"
      "#include <cstdint>\n"
      "\n"
      "#include \"tables/assets.h\"\n"
      "#include \"tables/objects.h\"\n"
      "#include \"tables/rooms.h\"\n"
      "\n"
      "// Sprites: width x height, frames.\n";
  std::string part;
  if (!WriteNamespace("Spr", "spr_", sprites, &part, error)) return false;
  *text += part + "\n// Sounds: music (audio group 1) or effect (group 2).\n";
  part.clear();
  if (!WriteNamespace("Snd", "snd_", sounds, &part, error)) return false;
  *text += part;
  return true;
}

}  // namespace datagen
