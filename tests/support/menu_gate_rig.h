// A run record for the menu gates: a bare field state of its own image
// (control handed to the player, no request pending), the menu shell reset
// with its two picture buffers, a game frame filled with a known pattern, and
// the frame loop's words. The overworld form drops the field state and acts
// on the program-wide work RAM.
//
//   QvTestMenuGateRig rig;
//   rig.loop.rawPad = 0x0200;   // X held
//   rig.Gates();                // the menu state is now 1
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/text_box_rig.h"

struct QvWram;

struct QvTestMenuGateRig {
  QvTestTextBoxRig base;
  QvRun* run;
  QvFrameLoop& loop;
  QvWram* w;  // the work RAM the gates read (the field's, or the program's on the overworld)
  std::vector<uint8_t> savedField, savedMenu, frame;

  QvTestMenuGateRig();
  ~QvTestMenuGateRig();
  QvTestMenuGateRig(const QvTestMenuGateRig&) = delete;
  QvTestMenuGateRig& operator=(const QvTestMenuGateRig&) = delete;

  // On the overworld: no field state, the program-wide image (zeroed).
  void Overworld();
  uint8_t Ram(uint32_t addr) const;
  void Poke(uint32_t addr, uint8_t v);
  // One run of the gates; the trace lines they printed on standard output.
  std::vector<std::string> Gates();
  // A closed menu again (the gates' latches and notes are kept).
  void CloseMenu();
};

// The process-wide state the gates and their callees keep: the debug
// switches, the gates' switches, the menu services, the text box hooks
// and the field families the text box rig resets.
void QvTestMenuGateReset();
