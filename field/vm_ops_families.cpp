// The ops whose routines belong to other families of the field: the party and
// inventory ops and the sound ops reach them through the engine's hook slots,
// else the family's own routes.
#include "field/vm_ops.h"

#include "field/sound_ops.h"

// The fallback of an op whose family is not there: it is stepped over and
// ends the frame where its row says it yields.
static int StepOver(QvFieldState* s, int n, int32_t at, int32_t len) {
  s->vm[n].ip = at + len;
  return QvVmOpInfoGet(s->code[at])->frame == kQvVmFrameYield ? kQvVmYield : kQvVmGoOn;
}

int QvVmOpPartyRun(QvFieldState* s, int n, int32_t at, int32_t len) {
  const QvFieldEngineHooks& h = QvFieldEngineGet()->hooks;
  if (h.partyRun) return h.partyRun(h.user, s, n, at, len);
  QvFieldNotPorted(kQvFieldSaidParty, "[field] party and inventory ops NOT PORTED: they are stepped over\n");
  return StepOver(s, n, at, len);
}

int QvVmOpPartyInit(QvFieldState* s, int n, int32_t at, int32_t len, int32_t* next) {
  const QvFieldEngineHooks& h = QvFieldEngineGet()->hooks;
  if (h.partyInit) return h.partyInit(h.user, s, n, at, len, next);
  QvFieldNotPorted(kQvFieldSaidParty, "[field] party and inventory ops NOT PORTED: they are stepped over\n");
  return 0;
}

int QvVmOpSoundRun(QvFieldState* s, int n, int32_t at, int32_t len) {
  const QvFieldEngineHooks& h = QvFieldEngineGet()->hooks;
  if (h.soundRun) return h.soundRun(h.user, s, n, at, len);
  return QvFieldSoundOpRun(nullptr, s, n, at, len);
}

int QvVmOpSoundInit(QvFieldState* s, int n, int32_t at, int32_t len, int32_t* next) {
  const QvFieldEngineHooks& h = QvFieldEngineGet()->hooks;
  if (h.soundInit) return h.soundInit(h.user, s, n, at, len, next);
  return QvFieldSoundOpInit(nullptr, s, n, at, len, next);
}
