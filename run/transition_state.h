// The transition machine's words beside the run record's state and
// brightness: what a load leaves for its black frames, its fade-in and the
// replay of the sound commands the new location deferred.
#pragma once

#include <cstdint>

#include "oracle/cost/cost_walk.h"

// The parts of a location load's cost that the machine combines; the cost
// model fills them.
struct QvRunLocCostParts {
  int32_t fixedA;  // the two fixed parts of the load after its init run (party, pass)
  int32_t fixedB;
  int32_t rest;    // what the cost model keeps beside them
};

struct QvRunTransition {
  int32_t gameFade;         // this frame's fade-out follows the game's $0119
  int32_t currentLocation;  // the loaded location
  int32_t blackFrames;      // black frames left
  int32_t loadBudget;       // master cycles on the 346,888-cycle frame scale; 0 unknown
  int32_t budgetFrames;     // whole frames already counted from the budget
  int32_t inLoadCharge;     // cycles charged while the load ran
  int32_t inLoadAccum;      // what the cost model collects the charge from
  QvRunLocCostParts locCost;
  QvCostParts locParts;     // the location model's breakdown (for the load trace)
  int32_t locCostResult;    // master cycles of the load, -1 unknown
  int32_t opBase;           // the place probe's opcode base term
  int32_t skipRamp;         // $011E was set when the load was costed
  int32_t fadeInStartFrame;
  int32_t palSweepPending;
  uint32_t loadSoundApu;    // APU cycles at the start of the load
  int32_t loadSoundFrame;   // the frame at the start of the load
  int32_t loadSoundValid;   // the deferred commands may be replayed at their times
  int32_t resetChargePending;  // a soft reset's wait is charged at the next load
  int32_t worldBuilt;          // worldInit's result for the built world
  int32_t worldTestStage;      // "--worldtest": 1 overworld, 2 entered, 3 back out
  int32_t noLeadLocation;      // the location the headless no-lead check last reported, -1 none
  int32_t mapMarksClearOnFill; // the next location fill clears the map marks first
};
