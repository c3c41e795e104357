/*
 * Answers two questions about a room, its name and who described its illusion, from one constant
 * table. Both lookups run the same linear search on the room number, so row order carries no
 * meaning and a room may be left out. A missing row gives null, and so does a row whose
 * researchers entry is null. The returned texts are string literals: nobody frees them.
 */
#include "tables/texts.h"

namespace {

struct RoomText {
  int32_t room;
  const char* name;
  const char* researchers;
};

// Letters outside ASCII are spelled as UTF-8 bytes. A hex escape swallows all hex digits after it,
// so a letter from a to f must not follow one directly.
const RoomText kRoomTexts[] = {
    {rm_Start, "---", nullptr},
    {rm_LevelSelect, "-", nullptr},
    {rm_Primer, "", nullptr},
    {rm_MullerLyer, "M\xC3\xBCller-Lyer illusion", "Franz Carl M\xC3\xBCller-Lyer, 1889"},
    {rm_HermannGrid, "Hermann grid", "Ludimar Hermann, 1870"},
    {rm_Zollner, "Z\xC3\xB6llner illusion", "Johann Karl Friedrich Z\xC3\xB6llner, 1860"},
    {rm_ColoredShadows, "Coloured shadows", "Johann Wolfgang von Goethe, 1810"},
    {rm_Ebbinghaus, "Ebbinghaus illusion", "Hermann Ebbinghaus, 1890s"},
    {rm_CheckerShadow, "Checker shadow", "Edward H. Adelson, 1995"},
    {rm_TIllusion, "T illusion", "Johann Joseph Oppel, 1855"},
    {rm_IllusoryContour, "Illusory contours", "Gaetano Kanizsa, 1955"},
    {rm_AnomalousMotion, "Anomalous motion", "Akiyoshi Kitaoka, 2003"},
    {rm_Ponzo, "Ponzo illusion", "Mario Ponzo, 1911"},
    {rm_Shuffle, "Shuffle", nullptr},
    {rm_Poggendorff, "Poggendorff illusion", "Johann Christian Poggendorff, 1860"},
    {rm_Watercolor, "Watercolour illusion", "Baingio Pinna, 1987"},
    {rm_Cornsweet, "Cornsweet illusion", "Tom Cornsweet, 1970"},
    {rm_FlashLag, "Flash-lag effect", "Romi Nijhawan, 1994"},
    {rm_Jastrow, "Jastrow illusion", "Joseph Jastrow, 1889"},
    {rm_Ehrenstein, "Ehrenstein and Orbison", "Walter Ehrenstein, 1925; William Orbison, 1939"},
    {rm_CafeWall, "Caf\xC3\xA9 wall", "Richard Gregory and Priscilla Heard, 1979"},
    {rm_Munker, "Munker illusion", "Hans Munker, 1970"},
    {rm_UltimateShuffle, "Ultimate Shuffle", nullptr},
};

const RoomText* Find(int32_t room) {
  for (const RoomText& t : kRoomTexts)
    if (t.room == room) return &t;
  return nullptr;
}

}  // namespace

const char* LevelName(int32_t room) {
  const RoomText* t = Find(room);
  return t ? t->name : nullptr;
}

// Null has two sources here: no row, as for rm_KeyMap, or a row without researchers, as for
// rm_Shuffle.
const char* LevelResearchers(int32_t room) {
  const RoomText* t = Find(room);
  return t ? t->researchers : nullptr;
}
