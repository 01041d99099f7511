#include "field/dialogue_window.h"

#include <cstring>

#include "field/field_state.h"
#include "field/wram.h"

static uint8_t Ram(const QvWram* w, uint32_t addr) { return QvWramRead8(w, addr); }

// ---- The continued flag ----
// Kept beside the states rather than in them: the state record is a file
// format. The flag lasts until the state's next step, so one state per kind
// of tick is enough: the real ticks, and the run-ahead's tick on a copy,
// which must not touch the flag of the state it copied.
static const QvFieldState* g_continued[2];  // [0] real ticks, [1] the run-ahead

static const QvFieldState*& Continued() { return g_continued[QvFieldEngineGet()->runAhead ? 1 : 0]; }

int QvFieldDialogueContinued(const QvFieldState* s) { return s && Continued() == s ? 1 : 0; }

int32_t QvFieldDialogueStateBlock(void* buffer, int save) {
  constexpr int32_t size = int32_t(sizeof g_continued);
  if (!buffer) return size;
  if (save) memcpy(buffer, g_continued, sizeof g_continued);
  else memcpy(g_continued, buffer, sizeof g_continued);
  return size;
}

// The printer's line counter $0131 after a line or page code.
static void LineCode(QvWram* w, uint8_t code) {
  if (code >= 9 && code <= 12) {
    QvWramWrite8(w, 0x7E0131, 0);
  } else if (code >= 5 && code <= 8) {
    const uint8_t line = Ram(w, 0x7E0131);
    QvWramWrite8(w, 0x7E0131, line == 3 ? 0 : line + 1u);
  }
}

// State 5: the box is placed on its first step, then opens 4 lines a step.
static void Grow(QvWram* w) {
  if (Ram(w, 0x7E0126) != 0) {
    const uint8_t size = Ram(w, 0x7E0127);
    if (size + 4 >= 40) {
      QvWramWrite8(w, 0x7E0127, 40);
      QvWramWrite8(w, 0x7E0129, 6);
    } else {
      QvWramWrite8(w, 0x7E0127, size + 4u);
    }
    return;
  }
  const uint8_t style = Ram(w, 0x7E0130);
  uint8_t position = style;
  if (style != 1 && style != 2) {
    // The speaker's screen byte: bit 7 when it stands in the lower half, so
    // the box goes to the top.
    position = (Ram(w, 0x7E0A80 + Ram(w, 0x7E012E)) & 0x80) ? 1 : 2;
  }
  QvWramWrite8(w, 0x7E0126, position);
  QvWramWrite8(w, 0x7E0127, 0);
  QvWramWrite8(w, 0x7E0131, 0);
  QvWramWrite8(w, 0x7E0133, 0);
  QvWramWrite8(w, 0x7E0136, 0);
  QvWramWrite8(w, 0x7E0215, 4);
}

// State 7: choices, then the wait counter, then the stop code.
static void Waiting(QvFieldState* s, QvWram* w) {
  const uint8_t choice = Ram(w, 0x7E0162);
  if (choice == 1) {
    if (Ram(w, 0x7E0215) == 0) {
      QvWramWrite8(w, 0x7E0163, Ram(w, 0x7E0164));
      QvWramWrite8(w, 0x7E0162, 2);
    }
    return;
  }
  if (choice == 3) {
    QvWramWrite8(w, 0x7E0129, 13);
    return;
  }
  if (choice != 0) return;
  const uint16_t wait = QvWramRead16(w, 0x7E0134);
  if (wait != 0) {
    if (wait != 0xFFFF) QvWramWrite16(w, 0x7E0134, wait - 1u);  // $FFFF waits for a key
    return;
  }
  const uint8_t code = Ram(w, 0x7E0215);
  if (code == 3) {
    if (Ram(w, 0x7E0216) != 0) {
      QvWramWrite8(w, 0x7E0129, 6);
      Continued() = s;
    } else {
      QvWramWrite8(w, 0x7E0129, 13);
    }
  } else if (code >= 9 && code <= 12) {
    QvWramWrite8(w, 0x7E0129, 8);
  } else if (code >= 5 && code <= 8) {
    QvWramWrite8(w, 0x7E0129, Ram(w, 0x7E0131) == 3 ? 8 : 6);
  }
}

// State 13: the box shrinks 4 lines a step and closes below 4.
static void Closing(QvFieldState* s, QvWram* w) {
  if (s->dialogueClosedByHost) return;  // the host closed it: this step is the host's
  const int32_t size = int32_t(Ram(w, 0x7E0127)) - 4;
  if (size > 3) {
    QvWramWrite8(w, 0x7E0127, uint32_t(size));
    return;
  }
  QvWramWrite8(w, 0x7E0127, 0);
  QvWramWrite8(w, 0x7E0129, 0);
  QvWramWrite8(w, 0x7E0126, 0);
  QvWramWrite8(w, 0x7E0154, Ram(w, 0x7E0154) & ~0x20u);
}

void QvFieldDialogueStep(QvFieldState* s) {
  if (!s) return;
  if (Continued() == s) Continued() = nullptr;
  if (QvWram* w = s->wram) {
    const uint8_t state = Ram(w, 0x7E0129);
    switch (state) {
      case 1:
        QvWramWrite8(w, 0x7E0129, 2);
        QvWramWrite8(w, 0x7E0131, 0);
        QvWramWrite8(w, 0x7E0136, 1);
        break;
      case 2:
      case 3:
      case 4:
      case 9:
      case 10:
      case 11:
        QvWramWrite8(w, 0x7E0129, state + 1u);
        QvWramWrite8(w, 0x7E0131, Ram(w, 0x7E0131) + 1u);
        break;
      case 5: Grow(w); break;
      case 7: Waiting(s, w); break;
      case 8:
        if (s->dialogueAdvancedByHost) {
          s->dialogueAdvancedByHost = 0;  // the host turned the page itself
          break;
        }
        QvWramWrite8(w, 0x7E0129, 9);
        QvWramWrite8(w, 0x7E0131, 0);
        QvWramWrite8(w, 0x7E0136, 1);
        break;
      case 12:
        QvWramWrite8(w, 0x7E0129, 6);
        LineCode(w, Ram(w, 0x7E0215));
        break;
      case 13: Closing(s, w); break;
      default: break;  // 0 idle, 6 the host prints, 14 and above nothing
    }
  }
  s->dialogueClosedByHost = 0;
}

// ---- Host operations ----

static QvWram* Image(QvFieldState* s) { return s ? s->wram : nullptr; }

int QvFieldDialogueRequest(const QvFieldState* s, int32_t* table, int32_t* string) {
  if (table) *table = s ? s->dialogueTable : 0;
  if (string) *string = s ? s->dialogueString : 0;
  return s ? s->dialogueUp : 0;
}

int QvFieldDialogueHasChoice(const QvFieldState* s) { return s && s->dialogueUp ? s->dialogueHasChoice : 0; }
int QvFieldDialogueObject(const QvFieldState* s) { return s && s->dialogueUp ? s->dialogueObject : -1; }
int QvFieldDialogueOp(const QvFieldState* s) { return s && s->dialogueUp ? s->dialogueOp : 0; }

int QvFieldDialogueChoiceRange(const QvFieldState* s, int32_t* first, int32_t* last) {
  if (!s || !s->dialogueUp || !s->dialogueHasChoice || s->choiceLines < 0) return 0;
  if (first) *first = (s->choiceLines >> 2) & 3;
  if (last) *last = s->choiceLines & 3;
  return 1;
}

int QvFieldDialogueDone(const QvFieldState* s) {
  if (!s || !s->wram || !s->dialogueUp) return 0;
  const uint8_t state = Ram(s->wram, 0x7E0129);
  return state == 0 || state == 13;
}

void QvFieldDialogueWait(QvFieldState* s, int32_t seconds) {
  QvWram* w = Image(s);
  if (!w || Ram(w, 0x7E0129) != 6) return;
  // $0216 is a byte and the counter its 15 steps a second.
  const uint8_t secs = uint8_t(seconds < 0 ? 0 : seconds > 255 ? 255 : seconds);
  QvWramWrite8(w, 0x7E0215, 3);
  QvWramWrite8(w, 0x7E0216, secs);
  QvWramWrite8(w, 0x7E0129, 7);
  if (secs == 0) {
    QvWramWrite8(w, 0x7E0136, 0x81);
  } else {
    QvWramWrite16(w, 0x7E0134, secs * 15u);
    QvWramWrite8(w, 0x7E0136, 1);
  }
}

void QvFieldDialogueStop(QvFieldState* s, int32_t code) {
  QvWram* w = Image(s);
  if (!w || Ram(w, 0x7E0129) != 6) return;
  const uint8_t c = uint8_t(code);
  QvWramWrite8(w, 0x7E0129, 7);
  QvWramWrite8(w, 0x7E0136, 0x81);
  if (c != 5 && c != 10) QvWramWrite16(w, 0x7E0134, 0xFFFF);
  QvWramWrite8(w, 0x7E0215, c);
}

void QvFieldDialogueCode(QvFieldState* s, int32_t code) {
  if (QvWram* w = Image(s)) LineCode(w, uint8_t(code));
}

void QvFieldDialogueAdvance(QvFieldState* s) {
  QvWram* w = Image(s);
  if (!w || Ram(w, 0x7E0129) != 7) return;
  QvWramWrite8(w, 0x7E0129, 8);
  s->dialogueAdvancedByHost = 1;
}

void QvFieldDialogueClose(QvFieldState* s) {
  QvWram* w = Image(s);
  if (!w) return;
  QvWramWrite8(w, 0x7E0129, 13);
  s->dialogueClosedByHost = 1;
}

void QvFieldDialogueDismiss(QvFieldState* s) {
  QvWram* w = Image(s);
  if (!w || !s->dialogueUp) return;
  QvWramWrite8(w, 0x7E0129, 13);
  QvWramWrite8(w, 0x7E0127, 40);
  s->dialogueClosedByHost = 1;
}

void QvFieldDialogueChoose(QvFieldState* s, int32_t option) {
  QvWram* w = Image(s);
  if (!w) return;
  const int32_t first = s->choiceLines < 0 ? 0 : (s->choiceLines >> 2) & 3;
  if (Ram(w, 0x7E0162) != 0) {
    QvWramWrite8(w, 0x7E0163, uint32_t(option + first));
    QvWramWrite8(w, 0x7E0162, 3);
  }
  s->choiceAnswer = option + first;
  QvFieldDialogueDismiss(s);
}

void QvFieldDialogueInput(QvFieldState* s, int confirm, int up, int down) {
  QvWram* w = Image(s);
  if (!w) return;
  const uint8_t choice = Ram(w, 0x7E0162);
  if (choice == 0) return;
  const uint8_t cursor = Ram(w, 0x7E0163);
  if (choice == 2) {
    const uint8_t first = Ram(w, 0x7E0164), last = Ram(w, 0x7E0165);
    if (down) {
      const uint8_t next = uint8_t(cursor + 1);
      QvWramWrite8(w, 0x7E0163, last < next ? first : next);
    } else if (up) {
      QvWramWrite8(w, 0x7E0163, cursor != 0 && cursor - 1 >= first ? cursor - 1u : last);
    } else if (confirm) {
      QvWramWrite8(w, 0x7E0162, 3);
    }
    return;
  }
  // The answer is taken once the choice is made; 4 marks it taken.
  if (choice != 1 && int8_t(cursor) >= 0 && cursor != 4) {
    QvWramWrite8(w, 0x7E0166, cursor);
    QvWramWrite8(w, 0x7E0163, 4);
  }
  if (confirm) QvWramWrite16(w, 0x7E0134, 0);
}
