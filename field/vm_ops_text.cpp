// What a script asks of the dialogue window and of the host: the text stage
// $B8, the text and choice boxes $BB and $C0-$C4, the host requests of $C8
// (naming, load screen, shops, save points, the party exchange) and the
// battle of $D8. Each posts its request in the field state or the work RAM
// and waits on the op until the window or the host has served it.
#include <cstdio>
#include <cstdlib>

#include "base/note.h"
#include "field/vm_ops.h"
#include "field/wram.h"

// Operand k of the op at `at`; 0 outside the code.
static uint8_t Operand(const QvFieldState* s, int32_t at, int k) {
  const int64_t p = int64_t(at) + k;
  return p >= 0 && p < s->codeLen ? s->code[p] : 0;
}

// C0/3557: the location's string table for the boxes that follow.
static void TextStage(QvFieldState* s, int32_t at) {
  QvWram* w = s->wram;
  QvWramWrite8(w, 0x7E012B, Operand(s, at, 1));
  QvWramWrite8(w, 0x7E012C, Operand(s, at, 2));
  QvWramWrite8(w, 0x7E012D, Operand(s, at, 3));
}

int QvVmOpTextStageRun(QvFieldState* s, int n, int32_t at, int32_t len) {
  TextStage(s, at);
  const uint32_t addr = uint32_t(Operand(s, at, 1)) | uint32_t(Operand(s, at, 2)) << 8 |
                        uint32_t(Operand(s, at, 3)) << 16;
  // The same ROM offset the creation's scan takes from the op.
  s->stringTable = int32_t(addr) - 0xC00000;
  s->vm[n].ip = at + len;
  return kQvVmGoOn;
}

// At load time only the game's bytes: the creation's scan picks the table.
int QvVmOpTextStageInit(QvFieldState* s, int, int32_t at, int32_t len, int32_t* next) {
  TextStage(s, at);
  *next = at + len;
  return 1;
}

// The box position of a text op: 0 for $BB and $C0, 1 for $C1 and $C3, 2
// for $C2 and $C4.
static uint8_t BoxPosition(uint8_t op) {
  switch (op) {
    case 0xC1:
    case 0xC3: return 1;
    case 0xC2:
    case 0xC4: return 2;
    default: return 0;
  }
}

static bool ChoiceOp(uint8_t op) { return op == 0xC0 || op == 0xC3 || op == 0xC4; }

static void TextBoxTrace(const QvFieldState* s, int n, int32_t at, uint8_t op, const char* outcome) {
  // Looked up at each pass, so a run can switch it on around one box.
  const char* on = getenv("QV_TBOPDBG");
  if (!on || !*on) return;
  const QvWram* w = s->wram;
  char choice[96] = "";
  if (ChoiceOp(op)) {
    snprintf(choice, sizeof choice, " $0162=%02X $0163=%02X $0164=%02X $0165=%02X $0166=%02X $0215=%02X",
             QvWramRead8(w, 0x7E0162), QvWramRead8(w, 0x7E0163), QvWramRead8(w, 0x7E0164),
             QvWramRead8(w, 0x7E0165), QvWramRead8(w, 0x7E0166), QvWramRead8(w, 0x7E0215));
  }
  QvNote("[tbop] f%d obj%d @%04X op=%02X str=%d $0129=%02X latch=%02X%s -> %s\n", int(QvFieldEngineGet()->tick), n,
         unsigned(at), op, Operand(s, at, 1), QvWramRead8(w, 0x7E0129), QvWramRead8(w, 0x7F0A00 + 2 * uint32_t(n)),
         choice, outcome);
}

// C0/3570, C0/35B5, C0/35FC, C0/3643, C0/36AA, C0/36DD: the box is posted
// once, the object waits while it is up, and goes on once the window has
// closed it (its text flag $7F:0A00+2n still set).
int QvVmOpTextBoxRun(QvFieldState* s, int n, int32_t at, int32_t len) {
  QvWram* w = s->wram;
  QvVmObject& v = s->vm[n];
  const uint8_t op = s->code[at];
  const uint8_t str = Operand(s, at, 1);
  const uint32_t o2 = 2 * uint32_t(n);
  const bool choice = ChoiceOp(op);

  if (QvWramRead8(w, 0x7E0129) != 0) {
    TextBoxTrace(s, n, at, op, "PARK (box up)");
    v.ip = at;
    return kQvVmYield;
  }
  if (QvWramRead8(w, 0x7F0A00 + o2) != 0) {
    TextBoxTrace(s, n, at, op, "COMPLETE (advance)");
    if (choice) {
      const uint8_t answer = QvWramRead8(w, 0x7E0166);
      QvWramWrite8(w, 0x7F0A80 + o2, answer);  // low byte of the result word
      s->objects[n].choiceResult = answer;
      QvWramWrite8(w, 0x7E0162, 0);
      s->choiceAnswer = -1;
    }
    QvWramWrite8(w, 0x7F0A00 + o2, 0);
    s->dialogueUp = 0;
    v.busy = 0;
    v.ip = at + len;
    return kQvVmGoOn;
  }
  TextBoxTrace(s, n, at, op, "REQUEST");
  s->dialogueUp = 1;
  s->dialogueString = str;
  s->dialogueTable = s->stringTable;
  s->dialogueObject = n;
  s->dialogueOp = op;
  if (choice) {
    const uint8_t lines = Operand(s, at, 2);
    s->dialogueHasChoice = 1;
    s->choiceLines = lines;
    QvWramWrite8(w, 0x7E0165, lines & 3);         // last option line
    QvWramWrite8(w, 0x7E0164, (lines >> 2) & 3);  // first option line
    QvWramWrite8(w, 0x7E0162, 1);
  } else {
    s->dialogueHasChoice = 0;
    s->choiceLines = -1;
  }
  v.busy = 1;
  QvWramWrite8(w, 0x7E0129, 1);
  QvWramWrite8(w, 0x7F0A00 + o2, 1);
  QvWramWrite8(w, 0x7E012A, str);
  QvWramWrite8(w, 0x7E012E, o2);
  QvWramWrite8(w, 0x7E0132, 0);
  QvWramWrite8(w, 0x7E0130, BoxPosition(op));
  QvWramWrite8(w, 0x7E0154, QvWramRead8(w, 0x7E0154) & ~0x20u);
  v.ip = at;
  return kQvVmYield;
}

// C0/3757: the request code picks one of three channels; the object waits on
// the op until the host has cleared the channel's pending flag.
int QvVmOpRequestRun(QvFieldState* s, int n, int32_t at, int32_t len) {
  QvVmObject& v = s->vm[n];
  const uint8_t code = Operand(s, at, 1);
  int32_t* pending = nullptr;
  int32_t* value = nullptr;
  int32_t posted = code;
  if (code >= 0xC8) {
    v.ip = at + len;  // no request behind these codes
    return kQvVmGoOn;
  }
  if (code >= 0xC0) {
    pending = &s->namingPending;
    value = &s->namingMember;
    posted = code - 0xC0;
  } else if (code < 0x80 && (code & 1)) {
    pending = &s->loadScreenPending;
    value = &s->loadScreenCode;
  } else {
    // 0 the party exchange, bit 7 a shop, any other even code a save point.
    pending = &s->specialPending;
    value = &s->specialCode;
  }
  if (!v.requestIssued) {
    *pending = 1;
    *value = posted;
    v.requestIssued = 1;
    v.ip = at;
    return kQvVmYield;
  }
  if (*pending) {
    v.ip = at;
    return kQvVmYield;
  }
  v.requestIssued = 0;
  v.ip = at + len;
  return kQvVmGoOn;
}

// C0/3A83: the battle is posted through $0117 bit 0, which the battle
// staging takes; its teardown sets $0118 bit 0 for the return.
int QvVmOpBattleRun(QvFieldState* s, int n, int32_t at, int32_t len) {
  QvWram* w = s->wram;
  QvVmObject& v = s->vm[n];
  if (QvWramRead8(w, 0x7E0117) & 0x01) {
    v.ip = at;  // not started yet
    return kQvVmYield;
  }
  const uint8_t back = QvWramRead8(w, 0x7E0118);
  if (back & 0x01) {
    QvWramWrite8(w, 0x7E0118, back & ~0x01u);
    v.ip = at + len;
    return kQvVmYield;
  }
  QvWramWrite8(w, 0x7E2989, Operand(s, at, 1));
  QvWramWrite8(w, 0x7E2A1F, Operand(s, at, 2));
  QvWramWrite8(w, 0x7E0117, QvWramRead8(w, 0x7E0117) | 0x21u);
  QvWramWrite8(w, 0x7E011F, 0);
  s->controlFlag = 0;
  v.ip = at;
  return kQvVmYield;
}
