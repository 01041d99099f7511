/*
 * Lets the host read and drop the requests held in the field state, without touching work memory.
 * For naming, load screen, special code and scene, a pending flag decides and the value counts
 * only while it is set. The save point and exchange readers are two views of the one special
 * request, so QvFieldSpecialRequestClear drops either.
 */
#include "field/host_requests.h"

#include "field/field_state.h"

int QvFieldHostRequestPending(const QvFieldState* s) {
  if (!s) return 0;
  return s->namingPending || s->loadScreenPending || s->specialPending || s->scenePending || s->sceneSpecial ||
                 s->exitRequest
             ? 1
             : 0;
}

int32_t QvFieldNamingRequest(const QvFieldState* s) { return s && s->namingPending ? s->namingMember : -1; }

void QvFieldNamingRequestClear(QvFieldState* s) {
  if (s) s->namingPending = 0;
}

int32_t QvFieldLoadScreenRequest(const QvFieldState* s) {
  return s && s->loadScreenPending ? s->loadScreenCode : -1;
}

int32_t QvFieldSpecialRequest(const QvFieldState* s) { return s && s->specialPending ? s->specialCode : -1; }

void QvFieldSpecialRequestClear(QvFieldState* s) {
  if (s) s->specialPending = 0;
}

int32_t QvFieldSavePointRequest(const QvFieldState* s) {
  // Code 0 is left to the exchange reader. A code such as $85 is neither kind, though
  // QvFieldSpecialRequest still returns it.
  if (!s || !s->specialPending || s->specialCode == 0 || (s->specialCode & 0x80)) return -1;
  return s->specialCode;
}

int QvFieldExchangeRequest(const QvFieldState* s) { return s && s->specialPending && s->specialCode == 0 ? 1 : 0; }

int32_t QvFieldSceneRequest(const QvFieldState* s) { return s && s->scenePending ? s->sceneNumber : -1; }

void QvFieldSceneRequestClear(QvFieldState* s) {
  if (!s) return;
  s->scenePending = 0;
  s->sceneNumber = 0;
  // The lit flag is shared with the special scene, so either clear resets it for both.
  s->sceneLit = 0;
}

// There is no separate pending flag here: a nonzero number is itself the request.
int32_t QvFieldOpFFSpecial(const QvFieldState* s) { return s && s->sceneSpecial ? s->sceneSpecial : -1; }

void QvFieldOpFFSpecialClear(QvFieldState* s) {
  if (!s) return;
  s->sceneSpecial = 0;
  s->sceneLit = 0;
}

int QvFieldOpFFLit(const QvFieldState* s) { return s ? s->sceneLit : 0; }

