// The ops whose routines belong to other families of the field: the party and
// inventory ops and the sound ops reach them through the engine's hook slots,
// else the family's own routes.
#include "field/vm_ops.h"

#include "field/party_ops.h"
#include "field/sound_ops.h"

int QvVmOpPartyRun(QvFieldState* s, int n, int32_t at, int32_t len) {
  const QvFieldEngineHooks& h = QvFieldEngineGet()->hooks;
  if (h.partyRun) return h.partyRun(h.user, s, n, at, len);
  return QvFieldPartyOpRun(nullptr, s, n, at, len);
}

int QvVmOpPartyInit(QvFieldState* s, int n, int32_t at, int32_t len, int32_t* next) {
  const QvFieldEngineHooks& h = QvFieldEngineGet()->hooks;
  if (h.partyInit) return h.partyInit(h.user, s, n, at, len, next);
  return QvFieldPartyOpInit(nullptr, s, n, at, len, next);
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
