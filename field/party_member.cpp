/*
 * Looks the slot's member up afresh on each call, so party changes show at once.
 */
#include "field/party_member.h"

#include "field/field_state.h"
#include "field/wram.h"

int QvFieldPartyMember(const QvFieldState* s, int slot) {
  if (slot < 0 || slot > 2) return 128;
  if (s && s->wram) return QvWramRead8(s->wram, 0x7E2980 + uint32_t(slot));
  return slot == 0 ? 0 : 128;
}
