// The load and save screens' test world: the main menu's logging context
// over a battery-save image of its own (no slot valid until a test puts
// one), made-up chapter titles and era names in the table pack, and the
// screens' settings back at their defaults. Nothing in it comes from the game.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/menu_main_rig.h"
#include "support/sram_image.h"

struct QvTestSaveScreenRig : QvTestMainRig {
  std::vector<uint8_t> sram = QvTestSramImage();
  std::string names[8];  // the party names as they were, put back after

  QvTestSaveScreenRig();
  ~QvTestSaveScreenRig();

  // A valid slot of `image` holding `s`, its party positions 0-2 holding
  // `party` (bit 7: empty) with each member's level, HP and MP from
  // `records` (members 0-6; level, HP, MP), the sum stored again.
  struct Member {
    int32_t level, hp, mp;
  };
  static void SlotPut(std::vector<uint8_t>* image, int32_t slot, const QvTestSaveSlot& s, const uint8_t party[3],
                      const Member* records);
};

// The made-up chapter title of a valid slot at every progress and of an empty
// slot, and the era name of every location.
inline constexpr const char* kQvTestChapter = "ACT";
inline constexpr const char* kQvTestEmptySlot = "EMPTY";
inline constexpr const char* kQvTestEra = "AGE";
