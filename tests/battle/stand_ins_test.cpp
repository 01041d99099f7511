#include "battle/stand_in.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "battle/atb_gauges.h"
#include "battle/effect_staging.h"
#include "battle/effect_windows.h"
#include "battle/battle_results.h"
#include "battle/hud_messages.h"
#include "battle/battle_frame.h"
#include "support/temp_files.h"

namespace {

// A file that cannot be opened gives an empty string, not an error. Callers assert on that first,
// since a search for unwanted markers would otherwise pass on a wrong path.
std::string Source(const char* rel) {
  std::ifstream in(std::string(QV_SOURCE_DIR) + "/" + rel);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Returns capture group 1 of each match in text order with repeats kept, so the caller can compare
// both order and uniqueness. The pattern must have a group.
std::vector<std::string> Matches(const std::string& text, const std::regex& re) {
  std::vector<std::string> out;
  for (std::sregex_iterator it(text.begin(), text.end(), re), end; it != end; ++it) out.push_back((*it)[1]);
  return out;
}

// The list of the battle routines that still stand in, printed for the
// record; it must be the markers of the source, in order, each said in its
// own routine.
TEST(StandIns, ListMatchesTheMarkersInTheSource) {
  QvBattleFrame(nullptr, 0, 0);  // links the frame machine and its stand-ins
  const std::string src = Source("battle/stand_ins.cpp");
  ASSERT_FALSE(src.empty());
  const std::vector<std::string> marked = Matches(src, std::regex(R"(QV_BATTLE_STAND_IN\((\w+)\);)"));
  const std::vector<std::string> said = Matches(src, std::regex(R"(QvBattleStandInSay\(&qvStandIn_(\w+)\);)"));
  std::vector<std::string> listed;
  for (int32_t i = 0; i < QvBattleStandInCount(); i++) listed.push_back(QvBattleStandInName(i));
  EXPECT_EQ(listed, marked);
  EXPECT_EQ(said, marked);
  // The set drops repeats, so equal sizes mean that no routine is marked twice.
  EXPECT_EQ(std::set<std::string>(marked.begin(), marked.end()).size(), marked.size());
  EXPECT_EQ(QvBattleStandInName(QvBattleStandInCount()), nullptr);
  printf("battle stand-ins left: %d\n", QvBattleStandInCount());
  for (const std::string& n : listed) printf("  %s\n", n.c_str());
}

TEST(StandIns, NoStandInIsDefinedOutsideItsFile) {
  // A ported routine leaves the list: its name is then not defined twice.
  for (const char* rel : {"battle/battle_frame.cpp", "battle/battle_module.cpp", "battle/battle_sound.cpp",
                          "battle/battle_trace.cpp", "battle/battle_dumps.cpp",
                          "battle/battle_msgbox.cpp", "battle/battle_script.cpp", "battle/atb_gauges.cpp",
                          "battle/battle_geometry.cpp", "battle/hud_messages.cpp"}) {
    const std::string src = Source(rel);
    ASSERT_FALSE(src.empty()) << rel;
    EXPECT_EQ(src.find("QV_BATTLE_STAND_IN("), std::string::npos) << rel;
  }
  EXPECT_EQ(QvBattleIsStandIn("QvBattleFrame"), 0);
  EXPECT_EQ(QvBattleIsStandIn("QvBattleMsgBoxFrame"), 0);
  EXPECT_EQ(QvBattleIsStandIn("QvBattleAtbInit"), 0);
  EXPECT_EQ(QvBattleIsStandIn("QvBattleHudMsgShow"), 0);
  EXPECT_EQ(QvBattleIsStandIn("QvBfxEffectRunOrStart"), 1);
  EXPECT_EQ(QvBattleIsStandIn("QvBfxJitter"), 0);
}

TEST(StandIns, EachSaysNotPortedOnce) {
  // The reset comes first because an earlier test in the same process may already have used up the
  // single note.
  QvBattleStandInTestReset();
  QvTestNotes notes;
  QvBfxEffectRunOrStart(nullptr);
  QvBfxEffectRunOrStart(nullptr);
  EXPECT_EQ(notes.Count("[battle] NOT PORTED: QvBfxEffectRunOrStart\n"), 1);
}

}  // namespace
