// The level table: which rooms are levels, their level-select buttons, texts and unlock
// thresholds, where they sit on the two sides of the level-select screen, and how many
// difficulty steps each has. Built once, by the controller's start-up.
#include <cmath>

#include "kit/kit.h"
#include "scripts.h"
#include "tables/texts.h"

using namespace kit;

namespace controller {

// The room's button object, text and unlock threshold, each kept in the per-room arrays
// (they grow as rooms are written).
void AddLevelDef(int32_t room, int32_t button, const std::string& name, int32_t unlock) {
  GAME_FUNCTION_AS(twl_Script_add_level_def);
  global(v_lvlselect).Elem(room) = button;
  global(v_name).Elem(room) = Value(name);
  global(v_unlockcondition).Elem(room) = unlock;
}

}  // namespace controller

// (room, button, name, unlock)
RValue& twl_Script_add_level_def(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  Args arg(argc, args);
  controller::AddLevelDef(int32_t(std::trunc(arg.Real(0))), arg.I32(1), text(arg[2]), arg.I32(3));
  return ret(result, 0);
}

namespace {

struct LevelRow {
  int32_t room;
  int32_t button;
  int32_t unlock;
};

// In the order the level-select screen expects them; the threshold is the number of
// beaten difficulty steps that opens the level.
constexpr LevelRow kLevelRows[] = {
    {rm_Start, o_levelsparent, 0},
    {rm_LevelSelect, o_levelselecttoggler, 0},
    {rm_Primer, o_tutorialselect, 0},
    {rm_MullerLyer, o_mullerselect, 1},
    {rm_HermannGrid, o_hermannselect, 1},
    {rm_ColoredShadows, o_colorillusionselect, 3},
    {rm_Ebbinghaus, o_ebbingselect, 6},
    {rm_Zollner, o_zollnerselect, 9},
    {rm_CheckerShadow, o_checkergridselect, 12},
    {rm_TIllusion, o_tillusionselect, 15},
    {rm_IllusoryContour, o_contourselect, 18},
    {rm_Ponzo, o_ponzoselect, 21},
    {rm_AnomalousMotion, o_anomalousselect, 24},
    {rm_Shuffle, o_shuffleselect, 27},
    {rm_Poggendorff, o_poggenselect, 32},
    {rm_Watercolor, o_pinnaselect, 35},
    {rm_Cornsweet, o_cornsweetselect, 38},
    {rm_FlashLag, o_flashlagselect, 41},
    {rm_Ehrenstein, o_ehrensteinselect, 44},
    {rm_Munker, o_munkerselect, 47},
    {rm_Jastrow, o_jastrovselect, 50},
    {rm_CafeWall, o_cafewallselect, 53},
    {rm_UltimateShuffle, o_shuffleselect, 58},
};

struct GridCell {
  int32_t column, row, room;
};

// Side A and side B of the level-select screen, written in this order.
constexpr GridCell kSideA[] = {{0, 0, 4},  {1, 0, 5},  {1, 1, 6},  {2, 1, 8},  {2, 0, 7},
                               {2, 2, 9},  {3, 2, 11}, {3, 1, 10}, {5, 3, 15}, {4, 2, 13},
                               {4, 3, 14}, {3, 3, 12}, {0, 2, 1}};
constexpr GridCell kSideB[] = {{0, 2, 1},  {1, 0, 17}, {1, 1, 16}, {2, 0, 18}, {2, 1, 19},
                               {2, 2, 20}, {3, 1, 21}, {3, 2, 23}, {2, 3, 22}, {4, 4, 24}};

// The levels in the order progress is saved and counted.
constexpr int32_t kIllusionList[] = {4, 6, 8, 7, 9, 5, 10, 22, 11, 14, 13, 12, 16, 17, 18, 19, 20, 21, 23, 15, 24};

}  // namespace

namespace controller {

void InitValues(CInstance* self, CInstance* other) {
  GAME_FUNCTION_AS(twl_Script_initvalues);
  for (const LevelRow& row : kLevelRows) {
    const char* text = LevelName(row.room);
    AddLevelDef(row.room, row.button, text ? text : "", row.unlock);
  }
  for (const GridCell& c : kSideA) call(b_ds_grid_set, self, other, global(v_levelset), c.column, c.row, c.room);
  for (const GridCell& c : kSideB) call(b_ds_grid_set, self, other, global(v_altlevelset), c.column, c.row, c.room);
  global(v_winlevel) = int32_t(rm_Shuffle);

  Value list = Value::Array();
  for (int32_t room : kIllusionList) list.Elem(list.Length()) = room;
  global(v_illusionlist) = list;
  for (int32_t i = 0; i != list.Length(); ++i) {
    const int32_t room = list.At(i).I32();
    global(v_progress).Elem(room) = 0;
    global(v_difficulties).Elem(room) = 5;
    global(v_completed).Elem(room) = -2;
  }
  global(v_difficulties).Elem(rm_HermannGrid) = 6;
  global(v_difficulties).Elem(rm_Primer) = 1;
  global(v_difficulties).Elem(rm_UltimateShuffle) = 6;
}

}  // namespace controller

RValue& twl_Script_initvalues(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  controller::InitValues(self, other);
  return ret(result, 0);
}
