/*
 * Picks the weak or the standing sprite sequence for active members by comparing each one's HP
 * word with a threshold word in work RAM; a filled service slot replaces the whole routine.
 */
#include "menu/menu_poses.h"

#include "field/wram.h"
#include "menu/menu_draw.h"
#include "menu/menu_services.h"

static void PosesSet(QvWram* w) {
  for (uint32_t entry = 0x7E0D5F; entry <= 0x7E0D61; entry++) {
    const uint8_t e = QvWramRead8(w, entry);
    // Bit 7 marks an empty entry; the scan stops there, so later entries get no request.
    if (e & 0x80) break;
    const uint32_t member = e & 7;
    const uint16_t hp = QvWramRead16(w, 0x7E2600 + 80 * member + 0x03);
    const uint16_t weak = QvWramRead16(w, 0x7E0D38 + 2 * member);
    QvMenuSpriteWant(int32_t(member), hp <= weak ? kQvMenuPoseWeak : kQvMenuPoseStand);
  }
}

void QvMenuPartyPosesSet(QvWram* w) {
  if (const QvMenuServices* s = QvMenuServicesGet(); s->partyPosesSet) {
    s->partyPosesSet(s->user, w);
    return;
  }
  if (w) PosesSet(w);
}

void QvMenuPartyPosesSetBySlot(QvWram* w) {
  if (const QvMenuServices* s = QvMenuServicesGet(); s->partyPosesSetBySlot) {
    s->partyPosesSetBySlot(s->user, w);
    return;
  }
  if (w) PosesSet(w);
}
