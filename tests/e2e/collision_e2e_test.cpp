// The collision stage's pair list end to end: a room of wandering instances of two objects
// whose Collision events move, destroy, make or change instances, run in the e2e_game
// executable twice, once testing every pair (VX_COLLISION_WALK=1) and once with the sweep
// the runner uses by default. Both runs must log the same hits in the same order and leave
// the same instances in the same places.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "datafile/chunk_objt.h"
#include "datafile/chunk_room.h"
#include "datafile/chunk_sprt.h"
#include "datafile/texture_packer.h"
#include "datafile/writer.h"
#include "e2e/e2e_support.h"
#include "e2e/room_e2e_game.h"
#include "support/test_support.h"

namespace {

int CodeOf(const char* name) {
  for (int i = 0; i < e2egame::kCodeCount; ++i)
    if (std::string(e2egame::kCodeNames[i]) == name) return i;
  return -1;
}

struct PairCase {
  const char* name;
  const char* aHitsB;   // the code row of o_a's Collision event with o_b
  const char* bHitsA;
  bool aSolid;
};

std::vector<std::string> Lines(const std::string& output) {
  std::vector<std::string> out;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("E2E ", 0) == 0) out.push_back(line.substr(4));
  return out;
}

class CollisionE2E : public ::testing::TestWithParam<PairCase> {
protected:
  std::vector<uint8_t> Game() {
    const PairCase& c = GetParam();
    datafile::DataFileWriter w;
    w.gen8().name = "CollisionE2E";
    w.gen8().major = 1;   // a version-1 game without the collision tree: the pair list runs
    for (const char* name : e2egame::kCodeNames) w.addCode(name);
    // A 12 x 12 opaque sprite: an instance's box is x .. x + 11.
    const std::vector<uint32_t> pixels(144, 0xFF00FF00u);
    datafile::TexturePacker packer;
    const int image = packer.add(12, 12, pixels.data());
    const std::vector<int> entries = packer.addTo(w);
    datafile::SpriteRecord s = datafile::BitmapSpriteRecord("spr_box", 12, 12, {pixels.data()});
    s.frames.push_back(entries[size_t(image)]);
    const int sprite = datafile::AddSprite(w, s);

    datafile::ObjectRecord a, b, end;
    a.name = "o_a";
    a.spriteWord = uint32_t(sprite);
    a.solid = c.aSolid;
    a.events = {{datafile::kEvCreate, 0, CodeOf("e2e_wander")}, {datafile::kEvCollision, 1, CodeOf(c.aHitsB)}};
    b.name = "o_b";
    b.spriteWord = uint32_t(sprite);
    b.events = {{datafile::kEvCreate, 0, CodeOf("e2e_wander")}, {datafile::kEvCollision, 0, CodeOf(c.bHitsA)}};
    end.name = "o_end";
    end.events = {{datafile::kEvStep, 0, CodeOf("e2e_end_after_6")}};
    EXPECT_EQ(0, datafile::AddObject(w, a));
    EXPECT_EQ(1, datafile::AddObject(w, b));
    const int endIndex = datafile::AddObject(w, end);

    datafile::RoomRecord room;
    room.name = "rm_crowd";
    room.speed = 1000;
    uint32_t seed = 7;
    auto next = [&seed](int range) {
      seed = seed * 1103515245u + 12345u;
      return int((seed >> 8) % uint32_t(range));
    };
    int id = 100001;
    for (int k = 0; k < 90; ++k)
      room.instances.push_back({.x = next(200), .y = next(200), .object = k % 2, .id = id++});
    room.instances.push_back({.x = 0, .y = 0, .object = endIndex, .id = id});
    w.gen8().lastInstanceId = uint32_t(id);
    datafile::AddRoom(w, room);
    return w.build();
  }

  e2e::RunResult Run(const std::vector<uint8_t>& bytes, bool walkEveryPair) {
    testsupport::WriteFile(dir.file("game.win"), std::string(bytes.begin(), bytes.end()));
    e2e::RunOptions run;
    run.exe = E2E_GAME_EXE;
    run.args = {"-game", "game.win", "-headless"};
    run.workDir = dir.path();
    run.timeoutMs = 30000;
    run.env = {{"VX_COLLISION_WALK", walkEveryPair ? "1" : "0"}};
    return e2e::Run(run);
  }

  testsupport::TempDir dir;
};

TEST_P(CollisionE2E, TheSweepGivesTheWalksHitsAndOutcomes) {
  const std::vector<uint8_t> game = Game();
  const e2e::RunResult walked = Run(game, true);
  const e2e::RunResult swept = Run(game, false);
  for (const e2e::RunResult* r : {&walked, &swept}) {
    ASSERT_TRUE(r->started) << r->output;
    EXPECT_FALSE(r->timedOut) << r->output;
    EXPECT_EQ(0, r->exitCode) << r->output;
  }
  const std::vector<std::string> a = Lines(walked.output), b = Lines(swept.output);
  int hits = 0, left = 0;
  for (const std::string& line : a) {
    hits += line.rfind("hit ", 0) == 0;
    left += line.rfind("left ", 0) == 0;
  }
  EXPECT_GT(hits, 20) << walked.output;
  EXPECT_GT(left, 40) << walked.output;
  for (size_t k = 0; k < std::min(a.size(), b.size()); ++k) ASSERT_EQ(a[k], b[k]) << "line " << k;
  EXPECT_EQ(a.size(), b.size());
}

INSTANTIATE_TEST_SUITE_P(
    Events, CollisionE2E,
    ::testing::Values(PairCase{"LogOnly", "e2e_collide_log", "e2e_collide_log", false},
                      PairCase{"Push", "e2e_collide_push", "e2e_collide_log", false},
                      PairCase{"Destroy", "e2e_collide_destroy", "e2e_collide_push", false},
                      PairCase{"Spawn", "e2e_collide_spawn", "e2e_collide_log", false},
                      PairCase{"Change", "e2e_collide_log", "e2e_collide_change", false},
                      PairCase{"SolidPush", "e2e_collide_push", "e2e_collide_destroy", true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
