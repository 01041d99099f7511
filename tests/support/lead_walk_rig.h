// A run record over the scripted-walk location for the tests of the input
// gates, the lead's step and the exit tiles: the field state and collision
// map are the run's, object 0 is the lead (placed, idle, not at a
// player-control op) and the run's lead position is the object's; the gates
// let the lead walk; the loop's player object is the lead.
//
//   QvTestLeadWalkRig rig(3, 6);
//   rig.Pad(kQvWalkRight);                 // $00F9 as the joypad leaves it
//   QvRunLeadStep(rig.run.get(), &rig.loop);
#pragma once

#include <cstdint>
#include <memory>

#include "run/frame_loop.h"
#include "run/run_record.h"
#include "support/scripted_walk.h"

struct QvTestLeadWalkRig {
  QvTestLeadWalkRig(int32_t tileX, int32_t tileY, const QvTestFieldLocation& loc = QvTestScriptedWalkLocation());
  ~QvTestLeadWalkRig();  // hands the collision map back to the world before it frees it
  QvTestLeadWalkRig(const QvTestLeadWalkRig&) = delete;
  QvTestLeadWalkRig& operator=(const QvTestLeadWalkRig&) = delete;

  // The game's held-direction byte $00F9 and running byte $00F8.
  void Pad(uint8_t directionBits, uint8_t runByte = 0);
  uint8_t Ram(uint32_t addr) const;
  void Poke(uint32_t addr, uint8_t v);
  QvFieldState* State() const { return walk.State(); }

  QvTestScriptedWalk walk;
  std::unique_ptr<QvRun> run;
  QvFrameLoop loop{};
};

// Resets what the three families and their field callees keep process-wide.
void QvTestLeadWalkReset();
