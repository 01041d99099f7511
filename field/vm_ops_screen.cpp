// The screen ops: tile-table copies ($E4 now, $E5 by request), the scripted
// camera scroll wait $E7, the brightness ops $F0, $F2, $F3 and the scene and
// screen requests of $FF.
#include "field/field_tick.h"
#include "field/scripted_wipe.h"
#include "field/tilemap_strips.h"
#include "field/tile_transfer.h"
#include "field/vm_ops.h"
#include "field/vm_requests.h"
#include "field/wram.h"

static uint8_t Operand(const QvFieldState* s, int32_t at, int k) {
  const int64_t p = int64_t(at) + k;
  return p >= 0 && p < s->codeLen ? s->code[p] : 0;
}

void QvFieldTileCopyRun(QvWram* w) {
  const QvFieldEngineHooks& h = QvFieldEngineGet()->hooks;
  if (h.regionCopy) h.regionCopy(h.user, w);
  else QvFieldRegionCopy(w);
}

void QvFieldFadeStart(QvWram* w, uint8_t target, uint8_t delay) {
  QvWramWrite8(w, 0x7E011C, delay);
  QvWramWrite8(w, 0x7E011D, delay);
  QvWramWrite8(w, 0x7E011B, target);
  QvWramWrite8(w, 0x7E0118, QvWramRead8(w, 0x7E0118) | 0x02u);
}

int32_t QvFieldVmBrightness(const QvFieldState* s) { return s ? s->brightness : 0; }

void QvFieldVmBrightnessLoad(QvFieldState* s) {
  if (s) s->brightness = QvWramRead8(s->wram, 0x7E0119) & 15;
}

int QvFieldNativeJumpRequested(const QvFieldState* s) { return s && s->exitRequest == 3 ? 1 : 0; }

// The seven copy parameters b1-b7 go to $013E-$0144.
static void CopyParams(const QvVmPortCall* c) {
  for (uint32_t k = 0; k < 7; k++) QvWramWrite8(c->wram, 0x7E013E + k, QvVmPortByte(c, c->at + 1 + k));
}

// C0/3D97: the copy runs at once.
int QvVmPortTileCopyOp(const QvVmPortCall* c, QvVmPortResult* out) {
  if (!c->wram || QvVmPortByte(c, c->at) != 0xE4) return 0;
  CopyParams(c);
  QvWramWrite16(c->wram, 0x7E01C7, uint32_t(c->at) + 7);
  QvFieldTileCopyRun(c->wram);
  out->next = (uint32_t(c->at) + 8) & 0xFFFF;
  out->cont = 0;
  out->modelled = 1;
  return 1;
}

// C0/3DC5: the copy is left to the tile transfer, which $0117 bit 5 starts
// with the style $0145.
int QvVmPortCopyRequestOp(const QvVmPortCall* c, QvVmPortResult* out) {
  if (!c->wram || QvVmPortByte(c, c->at) != 0xE5) return 0;
  CopyParams(c);
  QvWramWrite8(c->wram, 0x7E0145, QvVmPortByte(c, c->at + 7) & 7);
  QvWramWrite8(c->wram, 0x7E0117, QvWramRead8(c->wram, 0x7E0117) | 0x20u);
  out->next = (uint32_t(c->at) + 8) & 0xFFFF;
  out->cont = 0;
  out->modelled = 1;
  return 1;
}

// The renderer redraws what op $E4 copied from the queued record. A full
// queue drops the new record, as the tile transfer's queueing does: the work
// RAM holds the copy all the same, only the picture misses it.
static void TileCopyQueue(QvFieldState* s, int32_t at) {
  int32_t params[7];
  for (int k = 0; k < 7; k++) params[k] = Operand(s, at, 1 + k);
  QvVmTileCopyQueue(s, params);
}

static int TileCopy(QvFieldState* s, int n, int32_t at, int32_t* next) {
  QvVmPortResult r{};
  const QvVmPortCall call = QvVmPortCallMake(s, n, at);
  if (!QvVmPortTileCopyOp(&call, &r)) return 0;
  TileCopyQueue(s, at);
  *next = int32_t(r.next & 0xFFFF) - int32_t(s->tableSize);
  return 1;
}

int QvVmOpTileCopyRun(QvFieldState* s, int n, int32_t at, int32_t) {
  int32_t next = 0;
  if (!TileCopy(s, n, at, &next)) return kQvVmUnrouted;
  s->vm[n].ip = next;
  return kQvVmYield;
}

int QvVmOpTileCopyInit(QvFieldState* s, int n, int32_t at, int32_t, int32_t* next) {
  return TileCopy(s, n, at, next);
}

int QvVmOpCopyRequestRun(QvFieldState* s, int n, int32_t at, int32_t len) {
  return QvVmRunPorted(s, n, at, len);
}

// C0/3E30: the camera code moves the camera to the target while $1D00 is 1
// and reports the arrival with another value.
int QvVmOpScrollWaitRun(QvFieldState* s, int n, int32_t at, int32_t len) {
  QvWram* w = s->wram;
  QvVmObject& v = s->vm[n];
  const uint8_t state = QvWramRead8(w, 0x7E1D00);
  if (state == 0) {
    QvWramWrite8(w, 0x7E1D02, uint8_t(Operand(s, at, 1) << 1));
    QvWramWrite8(w, 0x7E1D03, uint8_t(Operand(s, at, 2) << 1));
    QvWramWrite8(w, 0x7E011F, 0);
    s->controlFlag = 0;
    QvWramWrite16(w, 0x7E1D00, 1);
    v.ip = at;
    return kQvVmYield;
  }
  if (state == 1) {
    v.ip = at;
    return kQvVmYield;
  }
  QvWramWrite8(w, 0x7E1D00, 0);
  v.ip = at + len;
  return kQvVmGoOn;
}

// C0/3CD0: a step delay in the low nibble starts a fade towards the high
// nibble; without one the brightness changes at once.
static void Fade(QvFieldState* s, int32_t at) {
  const uint8_t b1 = Operand(s, at, 1);
  const uint8_t target = b1 >> 4;
  if (b1 & 0x0F) {
    QvFieldFadeStart(s->wram, target, b1 & 0x0F);
  } else {
    s->brightness = target;
    QvWramWrite8(s->wram, 0x7E0119, target);
  }
  s->initBrightness = target;
}

int QvVmOpFadeRun(QvFieldState* s, int n, int32_t at, int32_t len) {
  Fade(s, at);
  s->vm[n].ip = at + len;
  return kQvVmYield;
}

int QvVmOpFadeInit(QvFieldState* s, int, int32_t at, int32_t len, int32_t* next) {
  Fade(s, at);
  *next = at + len;
  return 1;
}

// C0/3CFD ($F2, the fade) and C0/3D7A ($F3, the colour-maths fade): wait
// while the frame tick runs it.
int QvVmOpFadeWaitRun(QvFieldState* s, int n, int32_t at, int32_t len) {
  const uint8_t bit = s->code[at] == 0xF2 ? 0x02 : 0x08;
  s->vm[n].ip = QvWramRead8(s->wram, 0x7E0118) & bit ? at : at + len;
  return kQvVmYield;
}

// The transition arguments of $FF $90 and $97.
static void TransitionArgs(QvWram* w, const QvFieldState* s, int32_t at, uint8_t mode) {
  QvWramWrite8(w, 0x7E013A, Operand(s, at, 2));
  QvWramWrite8(w, 0x7E013B, Operand(s, at, 3));
  QvWramWrite8(w, 0x7E013D, Operand(s, at, 4));
  QvWramWrite8(w, 0x7E013C, 0);
  QvWramWrite8(w, 0x7E0139, mode);
}

// C0/3FAF: scenes of the native program and specials ($00-$8F) wait for the
// host, which stops every object until it has taken them; the transitions,
// wipes and mode requests ($90-$FF) end the object's frame.
int QvVmOpScreenModeRun(QvFieldState* s, int n, int32_t at, int32_t len) {
  QvWram* w = s->wram;
  QvVmObject& v = s->vm[n];
  const uint8_t b1 = Operand(s, at, 1);
  v.ip = at + len;

  if (b1 < 0x90) {
    // A scene starts one step darker when the screen is lit; the tick then
    // leaves the followers alone for the frame.
    const uint8_t c = QvWramRead8(w, 0x7E0119);
    if (c != 0 && !(c & 0x80)) {
      QvWramWrite8(w, 0x7E0119, c - 1u);
      s->sceneLit = 1;
      QvFieldVmBrightnessLoad(s);
      QvFieldTickValuesGet()->opFFDim = 1;
    } else {
      s->sceneLit = 0;
    }
    if (b1 < 0x80) {
      s->sceneNumber = b1;
      s->scenePending = 1;
    } else {
      s->sceneSpecial = b1;
    }
    v.ip = at;
    return kQvVmYield;
  }
  switch (b1) {
    case 0x90:
      TransitionArgs(w, s, at, 1);
      s->transitionRequest = 1;
      break;
    case 0x91:
      QvWramWrite8(w, 0x7E0139, 2);
      s->transitionRequest = 2;
      break;
    case 0x92:
    case 0x93:
    case 0x94:
    case 0x95: {
      const QvFieldEngineHooks& h = QvFieldEngineGet()->hooks;
      if (!(h.wipeStep ? h.wipeStep(h.user, s, b1) : QvFieldWipeOp(s, b1))) v.ip = at;
      break;
    }
    case 0x96:
      s->exitRequest = 3;  // the host jumps into the native program
      v.ip = at;
      break;
    case 0x97:
      TransitionArgs(w, s, at, 4);
      break;
    case 0x98: QvWramWrite8(w, 0x7E0139, 5); break;
    case 0x99: QvWramWrite8(w, 0x7E0139, 7); break;
    case 0x9A: QvWramWrite8(w, 0x7E0139, 9); break;
    case 0x9B: QvWramWrite8(w, 0x7E0139, 11); break;
    case 0x9C: QvWramWrite8(w, 0x7E0139, 14); break;
    case 0x9D: QvWramWrite8(w, 0x7E0154, QvWramRead8(w, 0x7E0154) & ~0x02u); break;
    case 0x9E: {
      // Mode 12 runs until the transition code reports 13.
      const uint8_t mode = QvWramRead8(w, 0x7E0139);
      if (mode == 0) QvWramWrite8(w, 0x7E0139, 12);
      if (mode != 13) v.ip = at;
      break;
    }
    default:
      break;
  }
  return kQvVmYield;
}
