/*
 * Turns the pad word into held, pressed and repeating buttons in work memory, and separately
 * advances the play-time clock. QvFieldPadUpdate derives presses from this frame's and last
 * frame's held pairs, then remaps the three finished pairs.
 */
#include "field/joypad.h"

#include "field/wram.h"

// Result bit k is set when every button of its configured mask is down.
static uint8_t Remap(const QvWram* w, uint8_t m) {
  static const uint16_t kMask[8] = {0x2998, 0x2996, 0x2997, 0x2994, 0x2999, 0x299A, 0x2995, 0x2993};
  uint8_t out = 0;
  for (int k = 0; k < 8; k++) {
    const uint8_t mask = QvWramRead8(w, 0x7E0000 + kMask[k]);
    // A mask of 0 is met by any input, so its bit is then set.
    if ((m & mask) == mask) out |= uint8_t(1 << k);
  }
  return out;
}

int QvFieldPadRemapByte(QvWram* w, int offset) {
  // Offsets past 4 would write beyond the block's remapped pairs.
  if (!w || offset < 0 || offset > 4) return 0;
  const uint32_t o = uint32_t(offset);
  const uint8_t r = Remap(w, QvWramRead8(w, 0x7E00F0 + o));
  QvWramWrite8(w, 0x7E00F6 + o, r);
  QvWramWrite8(w, 0x7E00F7 + o, QvWramRead8(w, 0x7E00F1 + o));
  return r;
}

uint16_t QvFieldPadRemap(const QvWram* w, uint16_t pad) {
  // Folds bits 15-12 down beside bits 7-4: B with A, $8080, becomes $88.
  const uint8_t low = uint8_t(((pad >> 12) & 0x0F) | (pad & 0xF0));
  if (!w) return uint16_t(pad & 0x0F00);
  return uint16_t(Remap(w, low) | (pad & 0x0F00));
}

int QvFieldPadUpdate(QvWram* w, uint16_t pad) {
  if (!w) return 0;
  // Must precede the store of the new held pair, or no button would ever look newly pressed.
  QvWramWrite8(w, 0x7E00FE, QvWramRead8(w, 0x7E00F2));
  QvWramWrite8(w, 0x7E00FF, QvWramRead8(w, 0x7E00F3));
  QvWramWrite8(w, 0x7E00F3, (pad >> 8) & 0x0F);
  QvWramWrite8(w, 0x7E00F2, ((pad >> 12) & 0x0F) | (pad & 0xF0));
  if (pad == 0x3030) return 1;

  const uint16_t held = QvWramRead16(w, 0x7E00F2);
  const uint16_t previous = QvWramRead16(w, 0x7E00FE);
  const uint16_t pressed = uint16_t(held & ~previous);
  QvWramWrite16(w, 0x7E00F0, pressed);
  QvWramWrite16(w, 0x7E00F4, pressed);
  // Buttons held on: every $FC frames the repeat pair takes the held ones.
  if (held & previous) {
    // Fires at 1, not 0; a countdown of 0 wraps to 255 first.
    const uint8_t countdown = QvWramRead8(w, 0x7E00FD);
    if (countdown == 1) {
      QvWramWrite16(w, 0x7E00F4, held);
      QvWramWrite8(w, 0x7E00FD, QvWramRead8(w, 0x7E00FC));
    } else {
      QvWramWrite8(w, 0x7E00FD, uint8_t(countdown - 1));
    }
  } else {
    // No button carried over from last frame, so the next hold waits the full period.
    QvWramWrite8(w, 0x7E00FD, QvWramRead8(w, 0x7E00FC));
  }
  QvFieldPadRemapByte(w, 0);
  QvFieldPadRemapByte(w, 2);
  QvFieldPadRemapByte(w, 4);
  return 0;
}

void QvPlayTimeTick(QvWram* w) {
  if (!w || QvWramRead8(w, 0x7E0407) != 0) return;
  // Frames, seconds, minute units and tens, hour units and tens.
  static const uint8_t kLimit[6] = {60, 60, 10, 6, 10, 10};
  for (uint32_t k = 0; k < 6; k++) {
    // A counter reaching its limit returns to 0 and carries into the next: frame 59 becomes 0 and
    // the seconds go up. The first one that does not wrap ends the tick.
    const uint8_t v = uint8_t(QvWramRead8(w, 0x7E0400 + k) + 1);
    if (v < kLimit[k]) {
      QvWramWrite8(w, 0x7E0400 + k, v);
      return;
    }
    QvWramWrite8(w, 0x7E0400 + k, 0);
  }
  QvWramWrite8(w, 0x7E0406, 1);
}
