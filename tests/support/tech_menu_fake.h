// A fake menus table for the member choice and the tech screen: the tech
// list, the cast rules, the equipment candidates and the menu buffer calls
// answer from the record and are written down in the order they came.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/support/menu_rig.h"

struct QvTestTechMenuFake {
  // Answers.
  std::vector<int32_t> techIds;     // the list of every member and tab
  std::vector<int32_t> techUsable;  // 1 each when shorter
  int32_t castable = 1;
  int32_t mpCost = 0;
  int32_t applyResult = 1;
  int32_t applyAmounts[6] = {-1, -1, -1, -1, -1, -1};
  int32_t useful = 1;
  int32_t castPose = 0;
  int32_t candidates = 0;
  // What QvMenuTechMemberScrollInit writes: $0057, $0DDB, $0DDC.
  uint8_t memberScroll = 0, memberFirst = 11, memberLast = 13;

  // Calls, in order: "techList m=2 tab=0", "apply m=2 t=5 tab=0 tgt=1 rng=07",
  // "mpSpend m=2 t=5 tab=0", "sprite 144 3", "poison member slide",
  // "program FFBD2E", "highlight 1", "listScrollInit 8 12 1500",
  // "candidates slot=0 m=2", "techMemberScrollInit", "mpCost m=2 t=5 tab=0 acc=9",
  // "castable m=2 t=5", "useful m=2 t=5 tab=0 tgt=0", "posesBySlot".
  std::vector<std::string> calls;

  // Plugs the table in (the fake must outlive the test's steps).
  void Install();
  // The calls whose text starts with the prefix.
  std::vector<std::string> Calls(const std::string& prefix) const;
};

// One input frame as if every button had been released before it (repeats
// and latches fresh) and the sound throttle had run out: the step's menu
// sounds shortened by QvTestMenuSound.
std::vector<std::string> QvTestMenuPress(QvTestMenuRig& rig, void (*step)(QvRun*), uint16_t pad);

// The list positions $0D68 + p := entries[p] and $0D5F + p := members[p]
// (the rest $FF).
void QvTestMenuList(QvWram* w, std::initializer_list<uint8_t> entries, std::initializer_list<uint8_t> members);

// Installs a 4 MB process-wide ROM image holding bytes at an offset (the
// heal count-up table, say), in place of any image before; 1 when it loaded.
int QvTestMenuRomInstall(int32_t offset, const std::vector<uint8_t>& bytes);
