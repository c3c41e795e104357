// The built data file against the game's contract, read back through the runner's own
// readers: header and options, the 798 code units, scripts and game-start list, the 132
// objects with their 660 events and parents, sprites, sounds and their group files, fonts,
// paths, texture groups, and the 25 rooms with their layers, instance order and codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio.h"
#include "audio/audio_internal.h"
#include "contract_rows.h"
#include "files/loadsave.h"
#include "data_file_fixture.h"
#include "game_contract.h"
#include "gamedata/code_chunks.h"
#include "gamedata/game_options.h"
#include "gamedata/script.h"
#include "gfx/gr_targets.h"
#include "gfx/texture.h"
#include "gfx/texture_group.h"
#include "gfx/tpage_entry.h"
#include "scene/layer.h"
#include "scene/path.h"
#include "support/run_program.h"
#include "support/test_support.h"
#include "tables/assets.h"
#include "tables/objects.h"
#include "tables/room_plans.h"
#include "visual/font.h"
#include "visual/sprite.h"

namespace {

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

std::vector<std::string> Rows() { return contract::ExpectedRows(); }

TEST_F(BuiltDataFileTest, HeaderAndOptionsDescribeAWindowedVersionTwoGame) {
  Load(false);
  const GameHeader& h = GameData_Header();
  EXPECT_EQ(h.name, "Glimmerfold");
  EXPECT_EQ(h.major, 2u);
  EXPECT_EQ(h.windowWidth, 1280);
  EXPECT_EQ(h.windowHeight, 720);
  EXPECT_FLOAT_EQ(h.gameSpeed, 60.0f);
  EXPECT_EQ(h.steamAppId, 0u);
  EXPECT_TRUE(h.infoFlags & kInfo_Sizeable);
  EXPECT_TRUE(h.infoFlags & kInfo_Interpolate);
  EXPECT_FALSE(h.infoFlags & (kInfo_Fullscreen | kInfo_Steam | kInfo_GarbageCollector));
  EXPECT_TRUE(g_GameOptions.audioSystem);
  std::vector<int32_t> order(25);
  for (int i = 0; i < 25; ++i) order[size_t(i)] = i;
  EXPECT_EQ(h.roomOrder, order);
}

TEST_F(BuiltDataFileTest, CodeUnitsAreTheFunctionTableRowsAndScriptsTheFirst119) {
  Load(false);
  const std::vector<std::string> rows = Rows();
  ASSERT_EQ(Code_EntryCount(), 798);
  for (int i = 0; i < 798; ++i) {
    CodeEntryInfo e;
    ASSERT_TRUE(Code_Entry(i, &e));
    EXPECT_STREQ(e.name, rows[size_t(i)].c_str()) << "code unit " << i;
  }
  ASSERT_EQ(Script_Count(), 119);
  for (int i = 0; i < 119; ++i) {
    EXPECT_STREQ(Script_GetName(i), contract::kScripts[i]);
    EXPECT_EQ(Script_Data(i)->codeIndex, i);
  }
  EXPECT_EQ(GameData_GameStartCodes(), (std::vector<int32_t>{796, 797}));
}

TEST_F(BuiltDataFileTest, ObjectsHaveTheirParentsFlagsAndExactlyTheirEvents) {
  Load(false);
  const std::vector<std::string> rows = Rows();
  ASSERT_EQ(Object_Count(), 132);
  int events = 0;
  for (int32_t i = 0; i < 132; ++i) {
    const contract::ObjectContract& c = contract::kObjects[i];
    const CObject* o = Object_Find(i);
    ASSERT_NE(o, nullptr) << i;
    EXPECT_STREQ(o->name, c.name);
    const std::string parent = o->parent ? o->parent->name : "";
    EXPECT_EQ(parent, c.parent) << c.name;
    EXPECT_EQ((o->flags & OBJECT_PERSISTENT) != 0, c.persistent) << c.name;
    EXPECT_FALSE(o->flags & OBJECT_SOLID) << c.name;
    EXPECT_TRUE(o->flags & OBJECT_VISIBLE) << c.name;
    const std::vector<contract::Event> expected = contract::ParseEvents(c.events);
    for (const contract::Event& e : expected) {
      const CEvent* ev = o->GetOwnEvent(e.type, e.number);
      ASSERT_NE(ev, nullptr) << contract::EventRow(c.name, e);
      ASSERT_NE(ev->code, nullptr);
      EXPECT_EQ(rows[size_t(ev->code->index)], contract::EventRow(c.name, e));
    }
    int own = 0;
    for (int type = 0; type <= 14; ++type)
      for (int number = 0; number < 256; ++number) own += o->GetOwnEvent(type, number) ? 1 : 0;
    EXPECT_EQ(own, int(expected.size())) << c.name;
    events += own;
    // Level buttons rebuild by destroying every button still showing the locked sprite.
    if (i != o_levelsparent) {
      EXPECT_NE(o->spriteIndex, 22) << c.name;
    }
  }
  EXPECT_EQ(events, 660);
  EXPECT_EQ(Object_Find(o_levelsparent)->spriteIndex, 22);
}

// Frame counts the game's code relies on (at least these many).
const std::map<int, int> kStatedFrames = {
    {0, 1},  {1, 1},  {2, 1},   {3, 1},  {4, 4},   {5, 3},   {6, 2},   {7, 1},   {8, 2},   {9, 1},   {10, 1},
    {11, 16}, {12, 2}, {13, 1}, {14, 2}, {16, 1},  {17, 2},  {18, 2},  {19, 3},  {20, 3},  {21, 3},  {22, 4},
    {24, 1}, {26, 2}, {27, 2},  {28, 8}, {29, 2},  {30, 1},  {32, 1},  {34, 1},  {36, 2},  {38, 2},  {39, 1},
    {40, 2}, {41, 25}, {42, 2}, {43, 2}, {44, 2},  {45, 1},  {46, 6},  {47, 1},  {49, 3},  {51, 1},  {52, 8},
    {53, 8}, {54, 8}, {55, 2},  {56, 8}, {57, 3},  {58, 3},  {59, 3},  {60, 8},  {61, 6},  {62, 1},  {63, 1},
    {64, 2}, {65, 4}, {66, 2},  {67, 4}, {68, 2},  {69, 6},  {70, 1},  {71, 10}, {72, 1},  {73, 8},  {74, 5},
    {75, 8}, {76, 1}, {77, 1},  {78, 6}, {79, 1},  {80, 1},  {81, 1},  {82, 1},  {83, 2},  {84, 2},  {85, 2},
    {86, 1}, {87, 3}, {88, 3},  {89, 2}, {90, 1},  {91, 1},  {92, 1},  {93, 1},  {100, 2}, {101, 2}, {102, 24},
    {163, 1}, {164, 10}, {165, 27}, {166, 6}, {167, 7}, {168, 1}, {169, 1}, {170, 1}, {171, 1}, {172, 1},
    {173, 1}, {174, 1}, {176, 1}, {177, 1}, {178, 1},
};

TEST_F(BuiltDataFileTest, SpritesHaveTheFramesTheCodeNeeds) {
  Load(false);
  ASSERT_EQ(Sprite_Count(), kGameSpriteCount);
  bool placeholders = true;
  for (int32_t i = 0; i < kGameSpriteCount; ++i) {
    const CSprite* s = Sprite_Get(i);
    ASSERT_NE(s, nullptr) << "sprite " << i;
    EXPECT_GE(s->frameCount, 1) << "sprite " << i;
    if (s->frameCount != 1 || s->width != 1 || s->height != 1) placeholders = false;
  }
  if (placeholders) GTEST_SKIP() << "the drawn art is not part of this build: every sprite is a placeholder";
  for (const auto& [index, frames] : kStatedFrames) EXPECT_GE(Sprite_Get(index)->frameCount, frames) << "sprite " << index;
  for (int32_t key = 105; key <= 162; ++key) EXPECT_GE(Sprite_Get(key)->frameCount, 1);
  // The anomalous-motion circles animate both patterns with one frame count.
  EXPECT_EQ(Sprite_Get(73)->frameCount, Sprite_Get(75)->frameCount);
}

TEST_F(BuiltDataFileTest, SoundsLiveInTheMusicAndEffectsGroupFiles) {
  Load(false);
  ASSERT_EQ(Audio_AssetCount(), kGameSoundCount);
  for (int i = 0; i < kGameSoundCount; ++i) {
    const CAudioSound* s = Audio_GetSound(i);
    ASSERT_NE(s, nullptr) << "sound " << i;
    EXPECT_TRUE(s->group == ag_music || s->group == ag_effects) << "sound " << i;
  }
  // Each group file loads through the runner's own group loader, as the game loads it at
  // start: every sound of the group bound to audio inside the file, then prepared.
  // Run from the game's folder, as the game is: a relative name resolves against the
  // working folder when that lies under the game's folder (ctest runs from tests/).
  struct InFolder {
    std::filesystem::path before = std::filesystem::current_path();
    explicit InFolder(const char* dir) { std::filesystem::current_path(dir); }
    ~InFolder() { std::filesystem::current_path(before); }
  } inGameFolder(GLIMMERFOLD_DATA_DIR);
  LoadSave_SetGameDataPath(contract::BuiltDataFile());
  Audio_PrepareSounds();  // as start-up does: the groups learn their sounds
  for (int group : {ag_music, ag_effects}) {
    ASSERT_TRUE(AudioGroup_LoadAsync(group)) << "audiogroup" << group << ".dat";
    bool loaded = false;
    for (int tick = 0; tick < 20000 && !loaded; ++tick) {
      Audio_Tick();
      loaded = AudioGroup_IsLoaded(group);
      if (!loaded) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(loaded) << "audiogroup" << group << ".dat";
    EXPECT_EQ(AudioGroup_GetProgress(group), 100);
  }
  for (int i = 0; i < kGameSoundCount; ++i) {
    const CAudioSound* s = Audio_GetSound(i);
    EXPECT_TRUE(s->audioData != nullptr || s->compressedData != nullptr) << "sound " << i;
  }
}

TEST_F(BuiltDataFileTest, FontsPathsAndTheIntroTextureGroupExist) {
  Load(false);
  for (int i = 0; i < kGameFontCount; ++i) EXPECT_TRUE(Font_Exists(i)) << "font " << i;
  for (int i = 0; i < kGamePathCount; ++i) {
    const CPath* p = Path_Find(i);
    ASSERT_NE(p, nullptr) << "path " << i;
    EXPECT_GE(p->Count(), 4);
    EXPECT_TRUE(p->Closed());
  }
  // The drift is started relative to the piece: it begins where the piece is.
  EXPECT_FLOAT_EQ(Path_Find(pth_drift)->GetPoint(0).x, 0.0f);
  EXPECT_FLOAT_EQ(Path_Find(pth_drift)->GetPoint(0).y, 0.0f);
  const TextureGroup* intro = TextureGroup_Find(kTextureGroupIntro);
  ASSERT_NE(intro, nullptr);
  for (int32_t sprite : {85, 86})
    EXPECT_NE(std::find(intro->sprites.begin(), intro->sprites.end(), sprite), intro->sprites.end());
}

// The menu rooms' own sprites: their buttons, previews and screen edges.
const std::vector<int32_t> kMenuSprites = {2,  4,  5,  7,  13, 17, 21, 22, 24, 29, 31, 33, 35, 37, 40, 41, 46, 48, 49, 50,
                                           51, 53, 55, 57, 58, 59, 61, 62, 64, 69, 71, 72, 74, 78, 79, 80, 81, 82, 90, 172, 173};
// The key map's: the key caps (spr_white, 108, is drawn everywhere), the pad's buttons,
// the binding states, the actions' icons and the reset button.
std::vector<int32_t> KeyMapSprites() {
  std::vector<int32_t> out = {102};
  for (int32_t keyCap = 105; keyCap <= 165; ++keyCap)
    if (keyCap != 108) out.push_back(keyCap);
  for (int32_t other : {166, 167, 174}) out.push_back(other);
  return out;
}

// Each texture group's sprites lie on pages no other group has, all frames of a sprite on
// one page (when they fit on one), and no page is twice the size its pictures need; the large pictures of single
// rooms are in the groups those rooms keep and the others let go.
TEST_F(BuiltDataFileTest, TextureGroupsHaveTheirOwnPagesSizedToTheirSpritesOneSpriteToAPage) {
  Load(false);
  std::map<int, std::string> groupOfPage;
  for (int g = 0; g < TextureGroup_Count(); ++g) {
    const TextureGroup* group = TextureGroup_Get(g);
    for (int id : group->textures) {
      EXPECT_EQ(groupOfPage.count(id), 0u) << "page " << id << " is in two groups";
      groupOfPage[id] = group->name;
    }
  }
  std::map<int, std::pair<int, int>> used;  // page -> right and bottom of what it holds
  std::map<int, std::set<int32_t>> spritesOfPage;
  std::vector<int32_t> spread;              // sprites on more than one page
  for (int g = 0; g < TextureGroup_Count(); ++g) {
    const TextureGroup* group = TextureGroup_Get(g);
    for (int32_t index : group->sprites) {
      CSprite* s = Sprite_Get(index);
      ASSERT_NE(s, nullptr);
      s->ResolveFilePageEntries();
      std::set<int> pages;
      for (const TexturePageEntry* e : s->pageEntries) {
        if (!e) continue;
        pages.insert(e->page);
        std::pair<int, int>& u = used[e->page];
        u.first = std::max(u.first, e->x + e->w);
        u.second = std::max(u.second, e->y + e->h);
      }
      for (int id : pages) {
        EXPECT_EQ(groupOfPage[id], group->name) << "sprite " << index << ", page " << id;
        spritesOfPage[id].insert(index);
      }
      if (pages.size() > 1) spread.push_back(index);
    }
  }
  // Only a sprite whose frames cannot fit on one 2048 x 2048 page spreads, over pages it
  // has to itself.
  for (int32_t index : spread) {
    const CSprite* s = Sprite_Get(index);
    size_t area = 0;
    for (const TexturePageEntry* e : s->pageEntries) area += size_t(e->w + 4) * size_t(e->h + 4);
    EXPECT_GT(area, size_t(2048) * 2048) << "sprite " << index << " is on more than one page";
    for (const TexturePageEntry* e : s->pageEntries)
      EXPECT_EQ(spritesOfPage[e->page].size(), 1u) << "sprite " << index << " shares page " << e->page;
    // Its pages are as large as what they hold, to a multiple of 8, not a power of two.
    for (const TexturePageEntry* e : s->pageEntries) {
      const GRTexture* t = GR_Texture_Get(e->page);
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(t->width, (used[e->page].first + 2 + 7) / 8 * 8) << "sprite " << index << ", page " << e->page;
      EXPECT_EQ(t->height, (used[e->page].second + 2 + 7) / 8 * 8) << "sprite " << index << ", page " << e->page;
    }
  }
  // Every page is sized the same way: a whole-window picture such as the checker shadow's
  // board (sprite 95), 1280 x 720, does not sit on a 2048 x 1024 page, nor a set of
  // pictures that fills a little more than half a page on a whole one.
  for (const auto& [id, sprites] : spritesOfPage) {
    const GRTexture* t = GR_Texture_Get(id);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width, (used[id].first + 2 + 7) / 8 * 8) << "sprite " << *sprites.begin() << ", page " << id;
    EXPECT_EQ(t->height, (used[id].second + 2 + 7) / 8 * 8) << "sprite " << *sprites.begin() << ", page " << id;
  }
  EXPECT_EQ(spritesOfPage[Sprite_Get(95)->pageEntries[0]->page].size(), 1u);
  // A level's own pictures are on a page of their own, so the room uploads only them: the
  // Cornsweet room does not bring in the tutorial's panels or other levels' pictures.
  const std::set<int32_t> kOwnPage[] = {
      {91, 92, 93},                  // Cornsweet
      {54, 56, 60},                  // the tutorial's prompt panels
      {176, 177, 178},               // Ehrenstein
      {168, 169, 170, 171},          // Munker
      {0, 1, 3, 8, 9, 10, 23, 25},   // the Hermann grid
      {63},                          // the flashlight
  };
  for (const std::set<int32_t>& set : kOwnPage) {
    const int page = Sprite_Get(*set.begin())->pageEntries[0]->page;
    EXPECT_EQ(spritesOfPage[page], set) << "page " << page;
  }
  // The warning's eye changes in every frame but its card does not: the card is one still
  // picture, not a part of each frame, and the pages of the two hold no more than two
  // windows' worth of pixels.
  size_t warningPixels = 0;
  for (int id : TextureGroup_Find(kTextureGroupWarning)->textures) {
    const GRTexture* t = GR_Texture_Get(id);
    ASSERT_NE(t, nullptr);
    warningPixels += size_t(t->width) * size_t(t->height);
  }
  EXPECT_LE(warningPixels, size_t(2) * 1280 * 720);
  // In the rooms' own groups grey sprites are on pages apart from coloured ones, and a page
  // of grey pixels is written as a grey PNG (the runner keeps it as one or two bytes a
  // texel): the café wall's rows beside its coloured proof, the checker shadow's layers,
  // the grey settings previews.
  for (int32_t sprite : {65, 67, 68, 95, 97, 98, 84, 89}) {
    const int page = Sprite_Get(sprite)->pageEntries[0]->page;
    const D3DTexture* d = GR_Texture_GetD3D(page);
    ASSERT_TRUE(d && d->source && d->sourceSize > 25) << "sprite " << sprite;
    EXPECT_TRUE(d->source[25] == 0 || d->source[25] == 4) << "sprite " << sprite << ", PNG colour type "
                                                          << int(d->source[25]);
  }
  // The packer leaves 2 pixels of padding past the last picture.
  for (const auto& [id, extent] : used) {
    const GRTexture* t = GR_Texture_Get(id);
    ASSERT_NE(t, nullptr);
    EXPECT_LT(t->width, 2 * (extent.first + 2)) << "page " << id;
    EXPECT_LT(t->height, 2 * (extent.second + 2)) << "page " << id;
  }
  const std::pair<const char*, std::vector<int32_t>> kRoomGroups[] = {
      {kTextureGroupIntro, {85, 86}},
      {kTextureGroupWarning, {83, 175}},
      {kTextureGroupCheckerShadow, {95, 96, 97, 98, 99}},
      {kTextureGroupCafeWall, {65, 66, 67, 68}},
      {kTextureGroupSettingPreviews, {84, 89, 100, 101}},
      {kTextureGroupTutorialHints, {54, 56, 60}},
      {kTextureGroupMenus, kMenuSprites},
      {kTextureGroupKeyMap, KeyMapSprites()},
  };
  for (const auto& [name, sprites] : kRoomGroups) {
    const TextureGroup* group = TextureGroup_Find(name);
    ASSERT_NE(group, nullptr) << name;
    std::vector<int32_t> have(group->sprites.begin(), group->sprites.end());
    std::sort(have.begin(), have.end());
    EXPECT_EQ(have, sprites) << name;
  }
}

// The objects of a room in creation order, by index.
std::vector<int32_t> CreationOrder(int32_t room) {
  std::vector<int32_t> out;
  for (const RoomInstanceDef& d : *Room_Find(room)->InstanceDefinitions()) out.push_back(d.objectIndex);
  return out;
}

size_t FirstOf(const std::vector<int32_t>& order, int32_t object) {
  return size_t(std::find(order.begin(), order.end(), object) - order.begin());
}
size_t LastOf(const std::vector<int32_t>& order, int32_t object) {
  auto it = std::find(order.rbegin(), order.rend(), object);
  return it == order.rend() ? order.size() : size_t(order.rend() - it - 1);
}

TEST_F(BuiltDataFileTest, RoomsHaveTheirLayersAndInstancesInTheirTablesOrder) {
  Load(false);
  ASSERT_EQ(Room_Count(), kGameRoomCount);
  for (int32_t i = 0; i < kGameRoomCount; ++i) {
    const RoomPlan& plan = GameRooms()[size_t(i)];
    CRoom* r = Room_Find(i);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->name, plan.name.c_str());
    EXPECT_EQ(r->width, 1280);
    EXPECT_EQ(r->height, 720);
    EXPECT_EQ(r->speed, 60);
    EXPECT_FALSE(r->persistent);
    EXPECT_TRUE(r->viewsEnabled);
    EXPECT_TRUE(r->views[0].visible);
    EXPECT_EQ(r->views[0].portW, 1280);
    // Layers front to back in the room are the table's back to front.
    std::vector<std::string> layers;
    LayerRoom* lr = Layer_RoomOf(r);
    ASSERT_NE(lr, nullptr) << plan.name;
    for (CLayer* l = lr->last; l; l = l->prev) layers.push_back(l->name ? l->name : "");
    std::vector<std::string> expected;
    for (const RoomLayerPlan& l : plan.layers) expected.push_back(l.name);
    EXPECT_EQ(layers, expected) << plan.name;
    for (const char* common : {"ShaderStart", "Background", "ShaderBg", "Depth_0"})
      EXPECT_NE(std::find(layers.begin(), layers.end(), common), layers.end()) << plan.name << " " << common;
    std::vector<int32_t> objects;
    for (const RoomInstancePlan& s : plan.instances) objects.push_back(s.object);
    EXPECT_EQ(CreationOrder(i), objects) << plan.name;
  }
  EXPECT_STREQ(Room_Find(rm_LevelSelect)->name, "LevelSelect");
  EXPECT_STREQ(Room_Find(rm_Ebbinghaus)->name, "Ebbinghaus");
}

// The creation-order rules the game's code depends on.
TEST_F(BuiltDataFileTest, RoomsCreateTheirInstancesInTheOrderTheCodeNeeds) {
  Load(false);
  EXPECT_EQ(CreationOrder(rm_Start).front(), o_KORVATEL);
  const std::vector<int32_t> keymap = CreationOrder(rm_KeyMap);
  EXPECT_LT(FirstOf(keymap, o_keymapreset), FirstOf(keymap, o_keymapmenu));
  EXPECT_LT(FirstOf(CreationOrder(rm_ThankYou), o_backbutton), CreationOrder(rm_ThankYou).size());
  const std::vector<int32_t> select = CreationOrder(rm_LevelSelect);
  EXPECT_LT(FirstOf(select, o_backbutton), FirstOf(select, o_levelselect));
  for (int32_t widget : {o_settingsbackground, o_brightnessslider, o_difficultyslider, o_musicslider, o_sfxslider,
                         o_zoomslider, o_audiotoggle, o_darkmodetoggle, o_unlockalltoggle, o_cursortoggle, o_numbertoggle,
                         o_deletebutton, o_ebbinghaus, o_colorparent, o_brightnessguide, o_circle, o_hermannbrighttest})
    EXPECT_LT(LastOf(select, widget), FirstOf(select, o_settingstoggle)) << GameObject_Spec(widget).name;
  for (int32_t placed : {o_levelselect, o_backbutton, o_credits, o_normalmode, o_endlessmode, o_settingstoggle,
                         o_fullscreentoggle, o_keymapredirect, o_creditstoggle, o_close, o_settingsbackground})
    EXPECT_LT(FirstOf(select, placed), select.size()) << GameObject_Spec(placed).name;
  const std::vector<int32_t> primer = CreationOrder(rm_Primer);
  EXPECT_LT(LastOf(primer, o_shape), FirstOf(primer, o_shapescontroller));
  EXPECT_LT(LastOf(primer, o_colortut), FirstOf(primer, o_tutorialcolorcontroller));
  const std::vector<int32_t> zollner = CreationOrder(rm_Zollner);
  EXPECT_LT(LastOf(zollner, o_zollnerarrow), FirstOf(zollner, o_zollnercontroller));
  const std::vector<int32_t> cafe = CreationOrder(rm_CafeWall);
  EXPECT_LT(LastOf(cafe, o_decocafewall), FirstOf(cafe, o_cafewallcontroller));
  const std::vector<int32_t> corn = CreationOrder(rm_Cornsweet);
  EXPECT_LT(LastOf(corn, o_movingring), FirstOf(corn, o_cornsweet));
  EXPECT_LT(LastOf(corn, o_cornsweet), FirstOf(corn, o_corncontroller));
  // Pieces per level room.
  const std::pair<int32_t, std::pair<int32_t, size_t>> pieces[] = {
      {rm_MullerLyer, {o_MLline, 9}},       {rm_ColoredShadows, {o_colorparent, 15}}, {rm_Ebbinghaus, {o_ebbinghaus, 15}},
      {rm_CheckerShadow, {o_checkergridsquare, 9}}, {rm_TIllusion, {o_tline, 15}}, {rm_IllusoryContour, {o_contourobject, 15}},
      {rm_AnomalousMotion, {o_anomalouscircle, 22}}, {rm_Ponzo, {o_ponzotarget, 10}}, {rm_Poggendorff, {o_poggenline, 9}},
      {rm_Watercolor, {o_watercolor, 15}},  {rm_Cornsweet, {o_cornsweet, 18}},   {rm_FlashLag, {o_flashlag, 9}},
      {rm_Jastrow, {o_jastrovobject, 8}},   {rm_Ehrenstein, {o_ehrenstein, 8}},  {rm_CafeWall, {o_cafewall, 9}},
      {rm_Munker, {o_munkerline, 9}},
  };
  for (const auto& [room, piece] : pieces) {
    const std::vector<int32_t> order = CreationOrder(room);
    EXPECT_EQ(size_t(std::count(order.begin(), order.end(), piece.first)), piece.second) << Room_Name(room);
  }
}

// The 17 instance codes: each on exactly one instance, where the game's code expects it.
TEST_F(BuiltDataFileTest, InstanceCodesSitOnTheirInstances) {
  Load(false);
  const std::vector<std::string> rows = Rows();
  std::map<std::string, std::pair<int32_t, size_t>> found;  // row -> (room, instance position)
  for (int32_t room = 0; room < kGameRoomCount; ++room) {
    const std::vector<RoomInstanceDef>& defs = *Room_Find(room)->InstanceDefinitions();
    for (size_t k = 0; k < defs.size(); ++k) {
      for (int32_t slot : {defs[k].creationCode, defs[k].preCreateCode}) {
        const CCode* code = Code_Get(slot);
        if (!code) continue;
        const std::string& row = rows[size_t(code->index)];
        EXPECT_TRUE(found.emplace(row, std::make_pair(room, k)).second) << row << " twice";
        EXPECT_EQ(row.find("_PreCreate") != std::string::npos, slot == defs[k].preCreateCode) << row;
      }
    }
  }
  EXPECT_EQ(found.size(), 17u);
  const std::vector<int32_t> select = CreationOrder(rm_LevelSelect);
  auto objectOf = [&](const std::string& row) { return select[found.at(row).second]; };
  for (int n : {0, 1}) EXPECT_EQ(objectOf("twl_RoomCC_LevelSelect_" + std::to_string(n) + "_Create"), o_circle);
  for (int n : {2, 3, 4}) EXPECT_EQ(objectOf("twl_RoomCC_LevelSelect_" + std::to_string(n) + "_Create"), o_colorparent);
  for (int n : {5, 6, 8}) EXPECT_EQ(objectOf("twl_RoomCC_LevelSelect_" + std::to_string(n) + "_Create"), o_ebbinghaus);
  EXPECT_EQ(objectOf("twl_RoomCC_LevelSelect_9_Create"), o_levelselect);
  // Outer-circle mode rides on the instance of code 6.
  EXPECT_EQ(found.at("twl_RoomCC_LevelSelect_7_PreCreate"), found.at("twl_RoomCC_LevelSelect_6_Create"));
  const size_t large[] = {0, 2, 4, 6, 8, 11, 13};
  for (int n = 0; n < 7; ++n) {
    const auto at = found.at("twl_RoomCC_Ebbinghaus_" + std::to_string(n) + "_PreCreate");
    EXPECT_EQ(at.first, rm_Ebbinghaus);
    EXPECT_EQ(at.second, large[n]);
  }
}

// Bound as glimmerfold binds it: the game's own variables to slots in list order, builtin
// names to the runner's rows, every builtin the game calls by index to its row.
TEST_F(BuiltDataFileTest, NativeLoadBindsTheKitsVariablesAndBuiltins) {
  Load(true);
  const GameCodeTable& t = Glimmerfold_CodeTable();
  int32_t i = 0;
  for (GameVarRef* const* v = t.variables; *v; ++v, ++i) {
    if (i < t.globalCount) {
      EXPECT_EQ((*v)->slot, 100000 + i) << (*v)->name << ": an own name that is also a builtin variable";
    } else {
      EXPECT_GE((*v)->slot, 0) << (*v)->name << " is no builtin variable of the runner";
      EXPECT_LT((*v)->slot, 10000) << (*v)->name << " is no builtin variable of the runner";
    }
  }
  for (GameBuiltinRef* const* b = t.builtins; *b; ++b) EXPECT_GE((*b)->index, 0) << (*b)->name;
  // Code unit i runs row i: the controller's Pre-Create is its first event row.
  const CEvent* preCreate = Object_Find(o_KORVATEL)->GetOwnEvent(14, 0);
  ASSERT_NE(preCreate, nullptr);
  ASSERT_NE(preCreate->code, nullptr);
  EXPECT_EQ(preCreate->code->nativeRow, &t.functions[preCreate->code->index]);
  EXPECT_STREQ(preCreate->code->nativeRow->name, "twl_Object_o_KORVATEL_PreCreate_0");
}

// Same generator, same bytes: the data file is a pure function of the sources. The build
// already ran the generator once (in another folder, at another time); one more run here
// makes the second, which is the whole comparison and half the cost of two.
TEST(BuiltDataFiles, GeneratorWritesTheSameBytesEveryTime) {
  testsupport::TempDir again;
  ASSERT_EQ(testsupport::RunProgram({GAMEDATA_GEN_EXE, again.path()}, nullptr), 0);
  for (const char* name : {"data.win", "audiogroup1.dat", "audiogroup2.dat"}) {
    const std::vector<uint8_t> built = ReadBytes(contract::BuiltFile(name));
    EXPECT_FALSE(built.empty()) << name;
    EXPECT_EQ(built, ReadBytes(again.file(name))) << name << " differs from the build's";
  }
}

}  // namespace
