#include "field/sound_ops.h"

#include "field/field_sound_hooks.h"
#include "field/field_state.h"
#include "field/vm.h"
#include "field/wram.h"

// The scan line an init-phase post starts from.
static constexpr int32_t kInitPostLine = 12;

static uint8_t Operand(const uint8_t* code, int32_t codeLen, int32_t offset, int k) {
  const int64_t at = int64_t(offset) + k;
  return code && at >= 0 && at < codeLen ? code[at] : 0;
}

static void Mail(QvWram* w, uint32_t k, uint8_t v) { QvWramWrite8(w, kQvSoundMailbox + k, v); }

static bool Posting(uint8_t op) { return op == 0xE8 || op == 0xEA || op == 0xEB || op == 0xEC; }

// C0/3C11 ($E8), C0/3C2F ($EA), C0/3C4C ($EB), C0/3C98 ($EC): the mailbox
// fills and their posts; a failed post leaves the line and blanks as they were.
int32_t QvVmSoundOp(QvWram* w, int32_t codeLen, const uint8_t* code, int32_t offset, uint8_t op, int32_t line) {
  if (!w || !Posting(op)) return -1;
  const uint8_t b1 = Operand(code, codeLen, offset, 1);
  const uint8_t b2 = Operand(code, codeLen, offset, 2);
  const uint8_t b3 = Operand(code, codeLen, offset, 3);
  int32_t l = line, f = 0;
  int any = 0;
  switch (op) {
    case 0xE8:
      Mail(w, 1, b1);
      Mail(w, 2, 0x80);
      Mail(w, 0, 0x18);  // sound effect
      any |= QvVmSoundPost(w, codeLen, &l, &f);
      break;
    case 0xEA:
      QvWramWrite8(w, 0x7E29AE, b1);  // the song playing
      Mail(w, 1, b1);
      Mail(w, 0, 0x10);  // song load
      any |= QvVmSoundPost(w, codeLen, &l, &f);
      break;
    case 0xEB:
      Mail(w, 1, b1);
      Mail(w, 2, b2);
      Mail(w, 3, 0xFF);
      Mail(w, 0, 0x81);
      any |= QvVmSoundPost(w, codeLen, &l, &f);
      Mail(w, 1, 0x00);
      Mail(w, 2, 0xFF);
      Mail(w, 0, 0x82);
      any |= QvVmSoundPost(w, codeLen, &l, &f);
      Mail(w, 1, 0x00);
      Mail(w, 2, 0xFF);
      Mail(w, 0, 0x83);
      any |= QvVmSoundPost(w, codeLen, &l, &f);
      break;
    default:  // $EC: the command and two parameters as they stand
      Mail(w, 0, b1);
      Mail(w, 1, b2);
      Mail(w, 2, b3);
      any |= QvVmSoundPost(w, codeLen, &l, &f);
      break;
  }
  return any ? f * 1024 + l : -1;
}

static bool Runnable(const QvFieldState* s, int n, int32_t at, int32_t len) {
  return s && s->wram && s->code && n >= 0 && n < s->objectCount && at >= 0 && len > 0 &&
         int64_t(at) + len <= s->codeLen;
}

// C0/3CBC ($ED): port 1 idle. C0/3CC5 ($EE): low nibble of port 3 idle.
static bool PortIdle(uint8_t op) {
  if (op == 0xED) return uint8_t(QvVmSoundPortRead(1)) == 0;
  return (uint8_t(QvVmSoundPortRead(3)) & 0x0F) == 0;
}

int QvFieldSoundOpRun(void*, QvFieldState* s, int n, int32_t at, int32_t len) {
  if (!Runnable(s, n, at, len)) return kQvVmUnrouted;
  const uint8_t op = s->code[at];
  QvVmObject& v = s->vm[n];
  if (op == 0xED || op == 0xEE) {
    v.ip = PortIdle(op) ? at + len : at;
    return kQvVmYield;
  }
  if (!Posting(op)) return kQvVmUnrouted;
  const int32_t r = QvVmSoundOp(s->wram, s->codeLen, s->code, at, op, s->soundLine);
  if (r >= 0) {
    // What the frame tick holds the field by, and where it parks the poster.
    s->soundNmis += r >> 10;
    s->soundPosted = 1;
    s->soundLine = r & 0x3FF;
    s->soundOpAt = at;
  }
  v.ip = at + len;
  return kQvVmYield;
}

int QvFieldSoundOpInit(void*, QvFieldState* s, int n, int32_t at, int32_t len, int32_t* next) {
  if (!next || !Runnable(s, n, at, len)) return 0;
  const uint8_t op = s->code[at];
  if (!Posting(op)) return 0;
  QvVmSoundOp(s->wram, s->codeLen, s->code, at, op, kInitPostLine);
  *next = at + len;
  return 1;
}
