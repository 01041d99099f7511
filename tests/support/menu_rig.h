// A menu shell over a zeroed run record and the program-wide work RAM: a
// party and a bag placed where the game keeps them, the menu pad filled from
// a pad word as the menu frame fills it, and the menu sound lines a step
// printed (QV_MENUSFX on).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "run/run_record.h"
#include "tests/support/temp_files.h"

struct QvWram;

// Pad words (the host's layout), as the menu pad reads them.
inline constexpr uint16_t kQvPadB = 0x0001, kQvPadUp = 0x0010, kQvPadDown = 0x0020, kQvPadLeft = 0x0040,
                          kQvPadRight = 0x0080, kQvPadA = 0x0100;

struct QvTestMenuRig {
  std::unique_ptr<QvRun> run;
  QvWram* w;  // the program-wide image (the run has no field state)
  std::vector<uint8_t> savedField, savedMenu;
  QvTestEnv menuSfx{"QV_MENUSFX", "1"};
  std::string printed;  // everything the last Step printed on standard output

  QvTestMenuRig();
  ~QvTestMenuRig();

  // The party order $2980-$2988 (the rest $80: empty) and its count $0085.
  void Party(std::initializer_list<uint8_t> entries);
  // A bag slot: id at $2400 + slot, count at $2500 + slot.
  void Bag(int slot, uint8_t id, uint8_t count);
  // The menu pad of one input frame from the pad word (not the first).
  void Pad(uint16_t pad);
  // One input frame of a screen step: the pad filled, the step run, the
  // latches taken; the menu sound lines it printed ("menusfx-menu: ...").
  std::vector<std::string> Step(void (*step)(QvRun*), uint16_t pad);
  // The same, several frames with the same pad; every line of all frames.
  std::vector<std::string> Hold(void (*step)(QvRun*), uint16_t pad, int frames);
};

// A menu sound line shortened to its tag, command, effect and fate:
// "item-cursor 18:00 posted", "item-page 18:00 THROTTLED", "heal-hp 19:06
// posted", "item-edge silent"; other lines come back as they were.
std::string QvTestMenuSound(const std::string& line);
