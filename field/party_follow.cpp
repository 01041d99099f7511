// The party's followers: the lead's trail ring, the followers' steps along
// it and their facing and walking animation.
#include "field/party_follow.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "base/env_switch.h"
#include "base/note.h"
#include "field/field_tick.h"
#include "field/object_move_c0.h"
#include "field/sprite_anim.h"
#include "field/wram.h"

static QvFieldFollowState Fresh() {
  QvFieldFollowState g{};
  g.resetOwner = -1;
  return g;
}

static QvFieldFollowState g_follow = Fresh();
static int g_noRomSaid = 0;
static QvEnvSwitch g_ringSw{"QV_RINGDBG"};

QvFieldFollowState* QvFieldFollowStateGet() { return &g_follow; }

void QvFieldFollowReset() {
  g_follow = Fresh();
  QvFieldEngineGet()->trail = QvFieldTrailNote{};
}

int32_t QvFieldFollowStateBlock(void* buffer, int save) {
  constexpr int32_t size = int32_t(sizeof g_follow);
  if (!buffer) return size;
  if (save) memcpy(buffer, &g_follow, sizeof g_follow);
  else memcpy(&g_follow, buffer, sizeof g_follow);
  return size;
}

void QvFieldFollowTestReset() {
  g_follow = Fresh();
  g_noRomSaid = 0;
  QvEnvForget(&g_ringSw);
}

static uint8_t Ram(const QvWram* w, uint32_t a) { return QvWramRead8(w, a); }

static int32_t Trunc(double v) {
  if (!(v > double(INT32_MIN) && v < double(INT32_MAX))) return 0;
  return int32_t(v);
}

// The pixel of a position, as the game's 1/16-pixel word holds it.
static int32_t Pixel(double v) { return int32_t(uint16_t(Trunc(v * 16)) >> 4); }

// ---- The ring ----

void QvFieldTrailPush(QvWram* w, int lead) {
  if (!w || lead < 0 || lead > 126 || (lead & 1)) return;
  const uint32_t o = uint32_t(lead);
  const uint32_t h = (Ram(w, 0x7E01AB) + 1u) & 0x7F;
  QvWramWrite8(w, 0x7E01AB, h);
  const uint8_t vx = Ram(w, 0x7E1D32), vy = Ram(w, 0x7E1D33);
  QvWramWrite8(w, 0x7F0C00 + h, vx);
  QvWramWrite8(w, 0x7F0C80 + h, vy);
  QvWramWrite8(w, 0x7F0D00 + h, Ram(w, 0x7E1D2C));
  QvWramWrite8(w, 0x7F0D80 + h, Ram(w, 0x7E1D2D));
  QvWramWrite8(w, 0x7F0E00 + h, Ram(w, 0x7E0C00 + o));
  QvWramWrite8(w, 0x7F0E80 + h, Ram(w, 0x7E0C01 + o));
  QvWramWrite8(w, 0x7F0F00 + h, Ram(w, 0x7E1D34));
  QvWramWrite8(w, 0x7E1900 + o, vx);
  QvWramWrite8(w, 0x7E1980 + o, vy);
}

// The three bytes a trail reset clears: move x, pad step x, shape.
static void EntryClear(QvWram* w, uint32_t i) {
  QvWramWrite8(w, 0x7F0C00 + i, 0);
  QvWramWrite8(w, 0x7F0D00 + i, 0);
  QvWramWrite8(w, 0x7F0F00 + i, 0);
}

static void EntrySave(const QvWram* w, uint32_t i, uint8_t out[3]) {
  out[0] = Ram(w, 0x7F0C00 + i);
  out[1] = Ram(w, 0x7F0D00 + i);
  out[2] = Ram(w, 0x7F0F00 + i);
}

static void EntryRestore(QvWram* w, uint32_t i, const uint8_t in[3]) {
  QvWramWrite8(w, 0x7F0C00 + i, in[0]);
  QvWramWrite8(w, 0x7F0D00 + i, in[1]);
  QvWramWrite8(w, 0x7F0F00 + i, in[2]);
}

// Takes over the frame's first trail reset from the engine's note, right
// after the pass that made it: nothing has moved the head since, so $01AB is
// the entry it cleared.
static void ResetTake(const QvWram* w) {
  const QvFieldTrailNote& note = QvFieldEngineGet()->trail;
  if (!note.set || g_follow.resetTaken) return;
  g_follow.resetTaken = 1;
  g_follow.resetPending = 1;
  g_follow.resetOwner = note.object >= 0 ? note.object : -1;
  g_follow.savedCursors[0] = note.before[0];
  g_follow.savedCursors[1] = note.before[1];
  g_follow.savedHead = Ram(w, 0x7E01AB) & 0x7F;
  g_follow.savedEntry[0] = note.before[2];
  g_follow.savedEntry[1] = note.before[3];
  g_follow.savedEntry[2] = note.before[4];
}

// Both follower cursors on the reset cursor u and the cleared entry cleared.
static void ResetApply(QvWram* w, uint8_t u) {
  QvWramWrite8(w, 0x7E01AC, u);
  QvWramWrite8(w, 0x7E01AD, u);
  EntryClear(w, g_follow.savedHead);
}

// ---- Who follows ----

static bool Follows(const QvFieldState* s, int m) {
  const QvFieldObject& o = s->objects[m];
  return m != s->leadIndex && (s->mode[m] == 1 || s->mode[m] == 2) && o.placed && !o.removed;
}

static bool AnyFollower(const QvFieldState* s) {
  for (int m = 0; m < s->objectCount; m++)
    if (Follows(s, m)) return true;
  return false;
}

// The first follower of a slot (1 or 2), or -1.
static int SlotFollower(const QvFieldState* s, int slot) {
  for (int m = 0; m < s->objectCount; m++)
    if (Follows(s, m) && s->mode[m] == slot) return m;
  return -1;
}

static bool LeadKnown(const QvFieldState* s) {
  const int lead = s->leadIndex;
  return lead >= 0 && lead < s->objectCount && s->objects[lead].placed;
}

static uint8_t CodeAt(const QvFieldState* s, int32_t at) {
  return at >= 0 && at < s->codeLen ? s->code[at] : 0xEE;
}

// At op $B0, or just past an op $AF that it ran.
static bool Parked(const QvFieldState* s, int n) {
  const int32_t ip = s->vm[n].ip;
  if (ip < 0) return false;
  if (CodeAt(s, ip) == 0xB0) return true;
  return s->pcWait[n] && ip >= 1 && CodeAt(s, ip - 1) == 0xAF;
}

// ---- The step ----

namespace {
struct Step {
  uint8_t cursor;
  uint8_t gap;
  int advanced;
  uint8_t vx, vy;
};
}  // namespace

// The follower of `slot` takes its step along the ring: its velocity bytes
// from the entry it advances onto (0 when it stays), its priority bits, its
// facing and animation.
static Step TrailStep(QvFieldState* s, int n, int slot) {
  QvWram* w = s->wram;
  const uint32_t o2 = 2 * uint32_t(n);
  QvWramWrite8(w, 0x7E1900 + o2, 0);
  QvWramWrite8(w, 0x7E1980 + o2, 0);
  const uint32_t leaderAt = slot == 1 ? 0x7E01AB : 0x7E01AC;
  const uint32_t ownAt = slot == 1 ? 0x7E01AC : 0x7E01AD;
  Step st{};
  st.cursor = Ram(w, ownAt);
  st.gap = uint8_t(Ram(w, leaderAt) - st.cursor) & 0x7F;
  const bool moving = Ram(w, 0x7E1D32) != 0 || Ram(w, 0x7E1D33) != 0;
  st.advanced = st.gap >= (moving ? 24 : 16) ? 1 : 0;
  if (st.advanced) {
    st.cursor = uint8_t(st.cursor + 1) & 0x7F;
    QvWramWrite8(w, ownAt, st.cursor);
    const uint32_t c = st.cursor;
    st.vx = Ram(w, 0x7F0C00 + c);
    st.vy = Ram(w, 0x7F0C80 + c);
    QvWramWrite8(w, 0x7E1900 + o2, st.vx);
    QvWramWrite8(w, 0x7E1980 + o2, st.vy);
    QvWramWrite8(w, 0x7E0C00 + o2, Ram(w, 0x7F0E00 + c));
    QvWramWrite8(w, 0x7E0C01 + o2, Ram(w, 0x7F0E80 + c));
  }
  QvFieldFollowAnim(s, n, st.cursor, st.advanced);
  QvFieldObjAnimMirror(&s->objects[n], w, int(o2));
  s->objects[n].facing = Ram(w, 0x7E1600 + o2) & 3;
  return st;
}

static void FolTrace(const QvFieldState* s, int n, int slot, const Step& st) {
  // Looked up at each use: a run turns the follower trace on for one stretch.
  if (!getenv("QV_FOLDBG")) return;
  const QvWram* w = s->wram;
  const uint32_t o2 = 2 * uint32_t(n), c = st.cursor & 0x7F;
  QvNote("[fol] f%d obj%d m%d cur=%02X head=%02X gap=%02X adv=%d v=(%02X,%02X) pre=(%02X,%02X) shape=%02X "
         "1600=%02X 1680=%02X 1681=%02X 1601=%02X 0138=%02X\n",
         int(QvFieldEngineGet()->tick), n, slot, unsigned(st.cursor), unsigned(Ram(w, 0x7E01AB)), unsigned(st.gap),
         st.advanced, unsigned(Ram(w, 0x7E1900 + o2)), unsigned(Ram(w, 0x7E1980 + o2)),
         unsigned(Ram(w, 0x7F0D00 + c)), unsigned(Ram(w, 0x7F0D80 + c)), unsigned(Ram(w, 0x7F0F00 + c)),
         unsigned(Ram(w, 0x7E1600 + o2)), unsigned(Ram(w, 0x7E1680 + o2)), unsigned(Ram(w, 0x7E1681 + o2)),
         unsigned(Ram(w, 0x7E1601 + o2)), unsigned(Ram(w, 0x7E0138)));
}

// The follower moves by a step's bytes (signed, 1/16 pixel).
static void Move(QvFieldState* s, int f, uint8_t vx, uint8_t vy) {
  s->posX[f] += int8_t(vx) / 16.0;
  s->posY[f] += int8_t(vy) / 16.0;
  s->objects[f].pixelX = Pixel(s->posX[f]);
  s->objects[f].pixelY = Pixel(s->posY[f]);
  const int32_t moved = vx != 0 || vy != 0 ? 1 : 0;
  s->trailMoved[f] = moved;
  s->moveTask[f] = moved;
}

void QvFieldFollowStep(QvFieldState* s, int n) {
  if (!s || !s->wram || n < 0 || n >= s->objectCount || n >= kQvFieldObjectMax) return;
  QvWram* w = s->wram;
  ResetTake(w);
  if (!LeadKnown(s)) return;
  const QvFieldTickValues* tv = QvFieldTickValuesGet();
  if (n == s->leadIndex) {
    if (g_follow.trailPushed || tv->leadControl == -1 || !AnyFollower(s)) return;
    if (Ram(w, 0x7E1D32) != 0 || Ram(w, 0x7E1D33) != 0) QvFieldTrailPush(w, 2 * n);
    g_follow.trailPushed = 1;
    return;
  }
  if (!Follows(s, n) || SlotFollower(s, s->mode[n]) != n) return;
  if (g_follow.resetPending) return;
  if (!Parked(s, n) || tv->newlyAtB0[n] || Ram(w, 0x7E0138) != 0) return;
  const int slot = s->mode[n];
  const Step st = TrailStep(s, n, slot);
  g_follow.stepped[n] = 1;
  g_follow.stepX[n] = st.vx;
  g_follow.stepY[n] = st.vy;
  QvFieldTickValuesGet()->followerFlags[n] = 1;
  FolTrace(s, n, slot, st);
}

// ---- The followers' frame ----

static void RingTrace(const QvFieldState* s) {
  if (!QvEnvSet(&g_ringSw)) return;
  const QvWram* w = s->wram;
  const int lead = s->leadIndex;
  const double fx = s->objectCount >= 4 ? s->posX[3] : 0.0, fy = s->objectCount >= 4 ? s->posY[3] : 0.0;
  QvNote("[ring] f%d lead=(%.4f,%.4f) 1D32=%02X%02X head=%02X cur=%02X/%02X f1=(%.4f,%.4f) fac=%02X,%02X\n",
         int(QvFieldEngineGet()->tick), s->posX[lead], s->posY[lead], unsigned(Ram(w, 0x7E1D32)),
         unsigned(Ram(w, 0x7E1D33)), unsigned(Ram(w, 0x7E01AB)), unsigned(Ram(w, 0x7E01AC)),
         unsigned(Ram(w, 0x7E01AD)), fx, fy, unsigned(Ram(w, 0x7E1606)), unsigned(Ram(w, 0x7E1608)));
}

void QvFieldFollowFrame(QvFieldState* s) {
  if (!s || !s->wram) return;
  QvWram* w = s->wram;
  ResetTake(w);
  if (!LeadKnown(s)) return;
  const int lead = s->leadIndex;
  QvFieldObject& lo = s->objects[lead];

  // Followers not placed yet stand on the lead.
  for (int m = 0; m < s->objectCount; m++) {
    QvFieldObject& o = s->objects[m];
    if (m == lead || (s->mode[m] != 1 && s->mode[m] != 2) || o.removed || o.placed) continue;
    s->posX[m] = s->posX[lead];
    s->posY[m] = s->posY[lead];
    o.pixelX = lo.pixelX;
    o.pixelY = lo.pixelY;
    o.placed = 1;
    s->followerSnap[m] = 1;
  }
  if (!AnyFollower(s)) return;
  s->leadWord[0] = Trunc(s->posX[lead] * 16);
  s->leadWord[1] = Trunc(s->posY[lead] * 16);
  s->leadWordValid = 1;

  const QvFieldTickValues* tv = QvFieldTickValuesGet();
  const bool moving = Ram(w, 0x7E1D32) != 0 || Ram(w, 0x7E1D33) != 0;
  if (moving && tv->leadControl != -1 && !g_follow.trailPushed) {
    QvFieldTrailPush(w, 2 * lead);
    g_follow.trailPushed = 1;
  }

  // A reset made before the push moves up to the entry just pushed.
  if (g_follow.resetPending) {
    const uint8_t h = Ram(w, 0x7E01AB) & 0x7F;
    if (g_follow.resetOwner >= 0 && g_follow.savedHead != h) {
      EntryRestore(w, g_follow.savedHead, g_follow.savedEntry);
      EntrySave(w, h, g_follow.savedEntry);
      g_follow.savedHead = h;
    }
    QvWramWrite8(w, 0x7E01AC, h);
    QvWramWrite8(w, 0x7E01AD, h);
    EntryClear(w, h);
    g_follow.resetPending = 0;
  }

  int order[2], count = 0;
  const int f1 = SlotFollower(s, 1), f2 = SlotFollower(s, 2);
  if (f1 >= 0 && f2 >= 0 && f2 < f1) {
    order[count++] = f2;
    order[count++] = f1;
  } else {
    if (f1 >= 0) order[count++] = f1;
    if (f2 >= 0) order[count++] = f2;
  }

  const int owner = g_follow.resetOwner;
  uint8_t u = 0;
  bool applied = false;
  if (owner >= 0) {
    u = Ram(w, 0x7E01AC);
    applied = true;
  }
  const uint8_t* ran = QvFieldEngineGet()->ranControlOp;
  const bool held = Ram(w, 0x7E0138) != 0;
  for (int k = 0; k < count; k++) {
    const int f = order[k];
    QvFieldObject& o = s->objects[f];
    const bool parked = Parked(s, f);
    // It ran its control op this frame and its script has left it since.
    const bool r = ran[f] && !parked;
    if (g_follow.stepped[f]) {
      s->followerSnap[f] = 1;
      if (!r) Move(s, f, g_follow.stepX[f], g_follow.stepY[f]);
      else s->trailMoved[f] = 0;
      continue;
    }
    // A follower whose pass came before the reset's sees the ring as it was;
    // one at or after it sees the reset.
    if (owner >= 0) {
      if (f < owner && applied) {
        QvWramWrite8(w, 0x7E01AC, g_follow.savedCursors[0]);
        QvWramWrite8(w, 0x7E01AD, g_follow.savedCursors[1]);
        EntryRestore(w, g_follow.savedHead, g_follow.savedEntry);
        applied = false;
      } else if (f >= owner && !applied) {
        ResetApply(w, u);
        applied = true;
      }
    }
    const bool go = ((parked && !tv->newlyAtB0[f]) || r) && !held;
    if (s->followerSnap[f] && !go && s->moveCycles[f] == 0) {
      s->moveTask[f] = 0;
      s->moveCycles[f] = 0;
      if (o.animMode == 1) {
        o.animChanges++;
        o.animMode = 0;
        o.animNumber = 0;
      }
    }
    s->followerSnap[f] = go ? 1 : 0;
    if (!go) continue;
    const int slot = s->mode[f];
    const Step st = TrailStep(s, f, slot);
    if (r) continue;
    Move(s, f, st.vx, st.vy);
    FolTrace(s, f, slot, st);
  }
  if (owner >= 0 && !applied) ResetApply(w, u);
  RingTrace(s);
}

// ---- Facing and animation ----

// A step byte as a magnitude: negative steps land at 32 and above.
static uint8_t Fold(uint8_t v) { return v < 0x80 ? v : uint8_t(32 - v); }

// The sub-step part of a move byte: its bit 3, kept as a signed 8.
static uint8_t SubStep(uint8_t b) {
  if (b < 0x80) return b & 0x08;
  return (b & 0x08) ? uint8_t(-8) : 0;
}

static void WalkFramesStop(QvWram* w, uint32_t o2) {
  QvWramWrite8(w, 0x7E1681 + o2, 0);
  QvWramWrite8(w, 0x7E1601 + o2, 0);
}

// C0/9F6F
void QvFieldFollowAnim(QvFieldState* s, int n, int entry, int advanced) {
  if (!s || !s->wram || n < 0 || n >= s->objectCount || n >= kQvFieldObjectMax) return;
  QvWram* w = s->wram;
  const QvFieldEngine* e = QvFieldEngineGet();
  QvWramWrite8(w, 0x7E01E5, 0);
  if (!e->rom) {
    if (!g_noRomSaid) {
      g_noRomSaid = 1;
      QvNote("[fol] no ROM image: C0/9F6F's anim arm cannot run\n");
    }
    return;
  }
  const int o2 = 2 * n;
  const uint32_t c = uint32_t(entry) & 0x7F;
  const uint8_t shape = Ram(w, 0x7F0F00 + c);
  const uint8_t padX = Ram(w, 0x7F0D00 + c), padY = Ram(w, 0x7F0D80 + c);
  const uint8_t moveX = Ram(w, 0x7F0C00 + c), moveY = Ram(w, 0x7F0C80 + c);
  const bool shapeBit2 = (shape & 0x04) != 0;
  if (advanced) {
    if (!shapeBit2) {
      const uint8_t x = Fold(padX);
      QvWramWrite8(w, 0x7E01DB, x >> 3);
      QvFieldAnimArm(w, e->rom, e->romLen, o2, ((x >> 3) | Fold(padY)) & 0x7E);
    } else if (padY != 0) {
      QvFieldAnimSet(w, o2, 27);
    } else {
      WalkFramesStop(w, uint32_t(o2));
    }
    return;
  }
  if (shape == 0) {
    QvFieldAnimArm(w, e->rom, e->romLen, o2, 0);
  } else if (!shapeBit2) {
    // The pad step before this entry's move.
    const uint8_t x = Fold(uint8_t(padX - SubStep(moveX) - moveX));
    const uint8_t y = Fold(uint8_t(padY - SubStep(moveY) - moveY));
    QvWramWrite8(w, 0x7E01DB, x >> 3);
    QvFieldAnimArm(w, e->rom, e->romLen, o2, ((x >> 3) | y) & 0x7E);
  } else if (!(padY != 0 && moveY != 0 && moveY != padY)) {
    WalkFramesStop(w, uint32_t(o2));
  }
}

// ---- The tick's slots ----

void QvFieldFollowResetHook(void*, QvFieldState*) { QvFieldFollowReset(); }
void QvFieldFollowStepHook(void*, QvFieldState* s, int n) { QvFieldFollowStep(s, n); }
void QvFieldFollowFrameHook(void*, QvFieldState* s) { QvFieldFollowFrame(s); }
