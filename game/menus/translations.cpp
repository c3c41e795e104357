// The menu texts that follow the player's language: seventeen `l_` globals, filled from
// the English or the Dutch table once, when the controller starts.
#include "kit/kit.h"
#include "scripts.h"
#include "tables/texts.h"

using namespace kit;

namespace {

// One table: the texts in the order the globals are assigned.
struct Table {
  // The tables fill this struct by position and every member has the same type, so the compiler
  // can't notice two swapped texts. A new text needs its member, an entry at the same place in
  // both tables, and a line in Apply; an entry left off the end would be a null pointer.
  const char* languagename;
  const char* warningheader;
  // The start screen draws this under the header, wrapped at a width of 600, so it needs no line
  // breaks of its own.
  const char* warning;
  const char* gameby;
  const char* madewith;
  const char* illusionresearchers;
  const char* fonts;
  const char* audio;
  const char* scripts;
  const char* translators;
  const char* specialthanks;
  const char* andyou;
  const char* thxforplaying;
  // Names the side the switch leads to, not the one shown: the level-select switch takes this text
  // while the B-side is active, and `side_b` while the A-side is.
  const char* side_a;
  const char* side_b;
  const char* keymap_default;
  const char* hold_button;
};

// The warning spans two source lines without a comma between them, so the literals join into one
// entry. A comma there would shift each later text by one member.
constexpr Table kEnglish = {
    "English",
    "PHOTOSENSITIVE EPILEPSY WARNING",
    "This game features optical illusions, repeated patterns and high contrast images. Stop playing if you start "
    "feeling dizzy or sick.",
    kGameByEnglish,
    "Made with",
    "Illusions",
    "Fonts",
    "Audio",
    "Development Tools & Assets",
    "Translations",
    "Special thanks",
    "...and you!",
    "Thanks for playing!",
    "To the A-side",
    "To the B-side",
    "Reset to default",
    "(hold to activate)",
};

// Entries follow the same order as kEnglish, with the language's name in the language itself.
constexpr Table kDutch = {
    "Nederlands",
    "EPILEPSIEWAARSCHUWING",
    "Deze game bevat optische illusies, herhalende patronen, en afbeeldingen met hoog contrast. Stop met spelen als "
    "jij je ziek of misselijk begint te voelen.",
    kGameByDutch,
    "Gemaakt met",
    "Illusies",
    "Lettertypes",
    "Audio",
    "Ontwikkelingstools & hulpmiddelen",
    "Vertalingen",
    "Speciaal dankwoord",
    "...en jij!",
    "Bedankt voor het spelen!",
    "Naar de A-zijde",
    "Naar de B-zijde",
    "Standaardinstellingen herstellen",
    "(ingedrukt houden)",
};

// Every member is written, so applying one table over the other leaves no text of the previous
// language behind. Code that reads the globals afresh, such as the level-select switch in its Step
// event, picks up the new texts by itself.
void Apply(const Table& t) {
  global(v_l_languagename) = t.languagename;
  global(v_l_warningheader) = t.warningheader;
  global(v_l_warning) = t.warning;
  global(v_l_gameby) = t.gameby;
  global(v_l_madewith) = t.madewith;
  global(v_l_illusionresearchers) = t.illusionresearchers;
  global(v_l_fonts) = t.fonts;
  global(v_l_audio) = t.audio;
  global(v_l_scripts) = t.scripts;
  global(v_l_translators) = t.translators;
  global(v_l_specialthanks) = t.specialthanks;
  global(v_l_andyou) = t.andyou;
  global(v_l_thxforplaying) = t.thxforplaying;
  global(v_l_side_a) = t.side_a;
  global(v_l_side_b) = t.side_b;
  global(v_l_keymap_default) = t.keymap_default;
  global(v_l_hold_button) = t.hold_button;
}

// Calls `b` without arguments and lowercases its text, so the comparisons in LoadTranslation need
// only lowercase codes: "NL" and "nl" both match.
std::string Lower(CInstance* self, CInstance* other, const GameBuiltinRef& b) {
  return call(b_string_lower, self, other, call(b, self, other)).Text();
}

}  // namespace

namespace menus {

void ApplyDefaultTranslation() {
  GAME_FUNCTION_AS(twl_Script_translation_default);
  Apply(kEnglish);
}

void ApplyDutchTranslation() {
  GAME_FUNCTION_AS(twl_Script_translation_dutch);
  Apply(kDutch);
}

// Dutch for a Dutch-speaking player anywhere and for any player in the Netherlands;
// English otherwise, and always in debug mode.
void LoadTranslation(CInstance* self, CInstance* other) {
  GAME_FUNCTION_AS(twl_Script_load_translation);
  // Debug mode returns before the system is asked, so the machine's language and region have no
  // effect on it.
  if (truthy(global(v_debug))) {
    show_debug_message("Switching to default language because of debug mode");
    ApplyDefaultTranslation();
    return;
  }
  // The language alone settles it, so a Dutch speaker in Belgium gets Dutch without the region
  // being read.
  if (Lower(self, other, b_os_get_language) == "nl") {
    ApplyDutchTranslation();
    return;
  }
  const std::string region = Lower(self, other, b_os_get_region);
  // The country code may have two or three letters, so both forms are accepted. Language "en" with
  // region "NL" gives Dutch; "en" with "US" falls through to English.
  if (region == "nl" || region == "nld") {
    ApplyDutchTranslation();
  } else {
    ApplyDefaultTranslation();
  }
}

}  // namespace menus

// The script entries deliver their texts through the globals; the 0 returned carries no
// information about the language chosen.
RValue& twl_Script_translation_default(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  menus::ApplyDefaultTranslation();
  return ret(result, 0);
}

RValue& twl_Script_translation_dutch(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  menus::ApplyDutchTranslation();
  return ret(result, 0);
}

RValue& twl_Script_load_translation(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  menus::LoadTranslation(self, other);
  return ret(result, 0);
}
