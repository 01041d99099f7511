/*
 * Joins a scripted-walk world to a run record and frame loop, so the lead's step can run without
 * the rest of the game. The constructor shares the world's field state and maps with the run,
 * opens the input gates and idles the lead. Pad and Poke then write the work RAM of that same
 * field state, and Ram reads it back.
 */
#include "support/lead_walk_rig.h"

#include "data/rom_view.h"
#include "field/field_state.h"
#include "field/pad_word.h"
#include "field/wram.h"
#include "run/input_gates.h"
#include "run/lead_step.h"
#include "run/text_box_host.h"

QvTestLeadWalkRig::QvTestLeadWalkRig(int32_t tileX, int32_t tileY, const QvTestFieldLocation& loc)
    : walk(loc, tileX, tileY), run(new QvRun{}) {
  QvFieldState* s = State();
  run->running = 1;
  run->cl.startX = run->cl.startY = -1;
  run->brightness = 15;
  run->field = s;
  run->scene = walk.world->record;  // borrowed: the world frees the maps
  run->trans.currentLocation = loc.location;
  loop.playerObject = walk.lead;
  run->lead.leadInputAllowed = 1;
  run->lead.fieldInputAllowed = 1;
  // Without a field state the lead's setup and the step reset are skipped.
  if (!s) return;
  s->controlFlag = 1;
  s->vm[walk.lead].ip = -1;
  s->pcWait[walk.lead] = 0;
  run->leadX = s->posX[walk.lead];
  run->leadY = s->posY[walk.lead];
  QvRunLeadStepReset(run.get());
}

QvTestLeadWalkRig::~QvTestLeadWalkRig() {
  // Members are destroyed in reverse order, run before walk, so the borrowed maps must leave the
  // scene here.
  if (run) run->scene = QvFieldScene{};
}

void QvTestLeadWalkRig::Pad(uint8_t directionBits, uint8_t runByte) {
  Poke(0x7E00F9, directionBits);
  Poke(0x7E00F8, runByte);
}

uint8_t QvTestLeadWalkRig::Ram(uint32_t addr) const { return QvWramRead8(State() ? State()->wram : nullptr, addr); }
void QvTestLeadWalkRig::Poke(uint32_t addr, uint8_t v) {
  if (State()) QvWramWrite8(State()->wram, addr, v);
}

void QvTestLeadWalkReset() {
  QvRunInputGatesTestReset();
  QvRunLeadStepTestReset();
  QvRunTextBoxHooksSet(nullptr);
  QvFieldInputTestReset();
  QvRomExcerptsLoad(nullptr);  // the synthetic ROM answers alone
}
