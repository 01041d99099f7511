/*
 * Answers small questions for the menu shell by arithmetic on its arguments, the field's
 * brightness, the timing rule and one WRAM byte, and keeps no state of its own.
 */
#include "menu/menu_rules.h"

#include "field/vm_requests.h"
#include "field/wram.h"
#include "oracle/timing_rules.h"

int32_t QvMenuFadeStart(const QvFieldState* s, int overworld) {
  if (overworld || !s) return 0;
  // A brightness past 15 is full brightness, as a negative one is none.
  const int32_t bright = QvFieldVmBrightness(s);
  // The counter starts where the field's fade stands: brightness 10 gives 5, and 20 gives 0.
  return bright < 0 ? 15 : 15 - (bright > 15 ? 15 : bright);
}

int32_t QvMenuNmiHoldExtra() { return QvTimingNmiHold() ? 0 : 4; }

void QvMenuSfxThrottleTick(QvWram* w) {
  if (!w) return;
  const uint8_t t = QvWramRead8(w, 0x7E0D76);
  // Stopping at 0 matters, since one more step would wrap the byte to 255.
  if (t) QvWramWrite8(w, 0x7E0D76, uint8_t(t - 1));
}

int32_t QvSaveSlotOffset(int32_t slot) {
  if (slot < 0 || slot > 2) return -1;
  return slot * 0x0A00;
}

int QvMenuFormSlotLayout(int32_t slot, int32_t* textX, int32_t* spriteX, int32_t* feetY) {
  if (slot < 0 || slot > 2) return 0;
  if (textX) *textX = 72;
  // Slot 2 gives 56 + 96 = 152.
  if (spriteX) *spriteX = 56 + 48 * slot;
  if (feetY) *feetY = 168;
  return 1;
}
