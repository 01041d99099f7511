#include "menu/menu_shell_steps.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "audio/cpu_timeline.h"
#include "audio/sound_mailbox.h"
#include "data/load_cost.h"
#include "data/rom_image.h"
#include "field/host_objects.h"
#include "field/host_party.h"
#include "field/vm.h"
#include "field/wram.h"
#include "host/battery_save.h"
#include "menu/menu_gates.h"
#include "menu/menu_rules.h"
#include "menu/menu_services.h"
#include "menu/menu_shell_reload.h"
#include "menu/menu_shell_switches.h"
#include "menu/save_slot_loader.h"
#include "oracle/timing_rules.h"
#include "render/vram_image.h"

static constexpr int32_t WorldStashBytes() {
  int32_t n = 0;
  for (const QvMenuStashRange& r : kQvMenuWorldStash) n += r.bytes;
  return n;
}
static_assert(WorldStashBytes() == kQvMenuWorldStashBytes);

// value x level fits 16 bits (at most 255 x 15): the loops stay in 16-bit
// lanes, where the compiler divides by 15 with vector multiplies.
static inline uint8_t Scale15(uint8_t v, uint16_t level) { return uint8_t(uint16_t(v * level) / 15); }

static void ScaleInPlace(uint8_t* p, uint16_t level) {
  for (int32_t i = 0; i < kQvMenuPictureBytes; i++) p[i] = Scale15(p[i], level);
}

static void ScaleApart(uint8_t* __restrict to, const uint8_t* __restrict from, uint16_t level) {
  for (int32_t i = 0; i < kQvMenuPictureBytes; i++) to[i] = Scale15(from[i], level);
}

void QvMenuPictureScale(uint8_t* to, const uint8_t* from, int32_t level) {
  if (!to || !from) return;
  const uint16_t l = uint16_t(level < 0 ? 0 : level > 15 ? 15 : level);
  if (to == from) {
    ScaleInPlace(to, l);
    return;
  }
  // Pictures that overlap other than exactly: the bytes move first, then
  // scale where they landed.
  if ((to < from + kQvMenuPictureBytes) && (from < to + kQvMenuPictureBytes)) {
    memmove(to, from, size_t(kQvMenuPictureBytes));
    ScaleInPlace(to, l);
    return;
  }
  ScaleApart(to, from, l);
}

int32_t QvMenuReloadEstimate(int overworld) {
  const int64_t cycles = overworld ? 2105982 : 259160;
  return int32_t((cycles + 346887) / 346888);
}

void QvMenuStashTake(QvMenuShellState* m, const QvWram* w, int32_t kind) {
  if (!m) return;
  m->stashKind = kQvMenuStashNone;
  if (!w) return;
  const uint8_t* ram = w->bytes;
  if (kind == kQvMenuStashField) {
    memcpy(m->wramStash, ram + (kQvMenuStashFirst - 0x7E0000), size_t(kQvMenuStashBytes));
  } else if (kind == kQvMenuStashWorld) {
    int32_t at = 0;
    for (const QvMenuStashRange& r : kQvMenuWorldStash) {
      memcpy(m->wramStash + at, ram + (r.first - 0x7E0000), size_t(r.bytes));
      at += r.bytes;
    }
  } else {
    return;
  }
  m->stashKind = kind;
}

int QvMenuStashRestore(QvMenuShellState* m, QvWram* w) {
  if (!m || m->stashKind == kQvMenuStashNone) return 0;
  const int32_t kind = m->stashKind;
  m->stashKind = kQvMenuStashNone;
  if (!w) return 0;
  uint8_t* ram = QvWramBytes(w);
  if (kind == kQvMenuStashField) {
    memcpy(ram + (kQvMenuStashFirst - 0x7E0000), m->wramStash, size_t(kQvMenuStashBytes));
  } else {
    int32_t at = 0;
    for (const QvMenuStashRange& r : kQvMenuWorldStash) {
      memcpy(ram + (r.first - 0x7E0000), m->wramStash + at, size_t(r.bytes));
      at += r.bytes;
    }
  }
  return 1;
}

static void Copy16(QvWram* w, uint32_t to, uint32_t from) {
  QvWramWrite8(w, to, QvWramRead8(w, from));
  QvWramWrite8(w, to + 1, QvWramRead8(w, from + 1));
}

// The slot's object word (object x 2), or -1 when bit 7 says none.
static int32_t SlotObjectWord(const QvWram* w, int slot) {
  const uint16_t word = QvWramRead16(w, 0x7E0197 + 2 * uint32_t(slot));
  return (word & 0x80) ? -1 : int32_t(word);
}

// C2/8061: the party objects' places kept in the $7F half over the menu.
void QvMenuPartyObjectStashWrite(QvWram* w) {
  if (!w) return;
  for (int slot = 0; slot < kQvMenuPartyObjects; slot++) {
    const int32_t o = SlotObjectWord(w, slot);
    if (o < 0) continue;
    const uint32_t s = 2 * uint32_t(slot), at = uint32_t(o) & 0xFFFF;
    Copy16(w, 0x7F1D09 + s, 0x7E0000 + ((0x1800 + at) & 0xFFFF));
    Copy16(w, 0x7F1D0F + s, 0x7E0000 + ((0x1880 + at) & 0xFFFF));
    Copy16(w, 0x7F1D15 + s, 0x7E0000 + ((0x0C00 + at) & 0xFFFF));
  }
  for (uint32_t i = 0; i < 3; i++) QvWramWrite8(w, 0x7F1D1B + i, QvWramRead8(w, 0x7E01AB + i));
  Copy16(w, 0x7F1D1E, 0x7F3728);
  Copy16(w, 0x7F1D20, 0x7F3748);
  Copy16(w, 0x7F1D22, 0x7F3768);
  Copy16(w, 0x7F1D24, 0x7F3781);
  QvWramWrite8(w, 0x7F1D26, QvWramRead8(w, 0x7E1DF9));
}

void QvMenuPartyObjectStashRead(QvWram* w, int partyChanged) {
  if (!w) return;
  QvWramWrite8(w, 0x7E1DF9, QvWramRead8(w, 0x7F1D26));
  for (int slot = 0; slot < kQvMenuPartyObjects; slot++) {
    const int32_t o = SlotObjectWord(w, slot);
    if (o < 0) continue;
    const uint32_t s = 2 * uint32_t(slot), at = uint32_t(o) & 0xFFFF;
    Copy16(w, 0x7E0000 + ((0x1800 + at) & 0xFFFF), 0x7F1D09 + s);
    Copy16(w, 0x7E0000 + ((0x1880 + at) & 0xFFFF), 0x7F1D0F + s);
    Copy16(w, 0x7E0000 + ((0x0C00 + at) & 0xFFFF), 0x7F1D15 + s);
  }
  if (partyChanged)
    for (uint32_t i = 0; i < 3; i++) QvWramWrite8(w, 0x7E01AB + i, QvWramRead8(w, 0x7F1D1B + i));
}

static void FrameBlack(QvMenuShellEnv* env) {
  if (env->frame) memset(env->frame, 0, size_t(kQvMenuPictureBytes));
}

// The frame the screen goes live, by the mode, from the end of the stretch.
static int32_t OpenFrameOf(const QvMenuShellState* m, QvWram* w) {
  const int32_t s0 = m->readyFrame;
  if (m->shop) return QvTimingNmiHoldRead() ? s0 : s0 + 4;
  if (m->savePoint || m->exchangeKind != 0) return s0 + 2;
  if (m->naming) {
    const int named = (w && QvWramRead8(w, 0x7E299F) != 0) || m->namingMember != 0;
    return named ? s0 + QvMenuNmiHoldExtra() : s0;
  }
  if (m->loadScreen) return QvTimingNmiHoldRead() ? s0 : s0 + 1;
  return s0 + (m->ribbonOption == 2 || m->ribbonOption == 3 ? 1 : 2);
}

static const char* PreludeLabel(const QvMenuShellState* m) {
  if (m->naming) return "naming";
  if (m->loadScreen) return "loader";
  return "menu";
}

// C0/0B6A: the lead's cell and facing for the return, from the host's lead,
// or from the object tables when the lead slot holds no object.
static void LeadCellKeep(QvWram* w, const QvMenuShellEnv* env) {
  if (QvWramRead8(w, 0x7E0197) & 0x80) {
    const uint16_t at = QvWramRead16(w, 0x7E0197);
    QvWramWrite8(w, 0x7E0102, QvWramRead8(w, 0x7E0000 + uint16_t(0x1801 + at)));
    QvWramWrite8(w, 0x7E0103, QvWramRead8(w, 0x7E0000 + uint16_t(0x1881 + at)));
    QvWramWrite8(w, 0x7E0104, QvWramRead8(w, 0x7E0000 + uint16_t(0x1600 + at)));
    return;
  }
  QvWramWrite8(w, 0x7E0102, uint8_t(int32_t(env->leadX) >> 4));
  QvWramWrite8(w, 0x7E0103, uint8_t(int32_t(env->leadY) >> 4));
  QvWramWrite8(w, 0x7E0104, uint8_t(env->leadFacing));
}

void QvMenuShellEnter(QvMenuShellState* m, QvMenuShellEnv* env) {
  if (!m || !env) return;
  QvWram* w = env->wram;

  if (w && env->field && QvWramRead8(w, 0x7E0129) != 0) {
    QvWramWrite8(w, 0x7E0129, 1);
    QvWramWrite8(w, 0x7E0126, 0);
    QvWramWrite8(w, 0x7E0127, 0);
  }
  if (w && !env->overworld) LeadCellKeep(w, env);

  // The field as the menu found it: the lead, the party objects, $0920-$1DFF.
  m->leadStash[0] = env->leadX;
  m->leadStash[1] = env->leadY;
  m->leadLocation = env->leadLocation;
  m->leadFacing = env->leadFacing;
  for (int k = 0; k < kQvMenuPartyObjects; k++) {
    m->objectStashed[k] = -1;
    m->objectStash[k][0] = m->objectStash[k][1] = 0.0;
    const uint8_t offset = w ? QvWramRead8(w, 0x7E0197 + 2 * uint32_t(k)) : 0x80;  // object offset 2n, bit 7: none
    if (offset & 0x80) continue;
    const int n = offset >> 1;
    if (QvFieldObjPosGet(env->field, n, &m->objectStash[k][0], &m->objectStash[k][1])) m->objectStashed[k] = n;
  }
  if (w) {
    QvMenuPartyObjectStashWrite(w);
    for (uint32_t i = 0; i < 3; i++) m->partyAtEntry[i] = QvWramRead8(w, 0x7E2980 + i);
  }
  m->stashed = 1;

  // The video memory's marks as the menu's drawing finds them: over the world
  // the map marks and the tile marks of $1000-$1FFF start clear; the field's
  // own preparation of the menu's video memory comes with the menu buffer.
  if (env->overworld) {
    QvRenderMapMarksClear();
    QvRenderTileMark(0x1000, 0x1000, 0);
  }
  QvRenderMapLoadMarksReset();

  m->openCounter = 0;
  m->state = kQvMenuOpen;
  m->brightness = 0;
  m->frameByte = 0;
  m->fade = 0;
  // Buttons and directions held from the field do not count.
  m->pad.aLatch = m->pad.bLatch = 1;
  m->pad.leftSuppressed = m->pad.rightSuppressed = 1;

  // The NMI-off stretch of the opening, then the clocks run; an opening the
  // cost model cannot price takes the game's 16 frames.
  const int64_t cycles = env->openCharge ? env->openCharge(env->user) : 0;
  const int64_t whole = cycles / kQvMenuOpenFrameCycles;
  const int32_t frames = cycles <= 0 ? 16 : whole > 0x3FFFFFFF ? 0x3FFFFFFF : int32_t(whole);
  const int32_t ready = frames + QvCostBiasLookup("menu");
  m->readyFrame = ready < 1 ? 1 : ready;
  if (QvMenuShellTraceOn()) {
    printf("menushell: f%d C, NMI-off stretch %ld cycles = %.3f frames -> S0 = C+%d\n", int32_t(env->frameNumber),
           long(cycles), double(cycles) / double(kQvMenuOpenFrameCycles), m->readyFrame);
    fflush(stdout);
  }
  m->openFrame = OpenFrameOf(m, w);

  QvMenuStashTake(m, w, kQvMenuStashField);
  if (w) QvSoundMenuPrelude(QvWramBytes(w), PreludeLabel(m));
}

static int MainMenuMode(const QvMenuShellState* m) {
  return !m->shop && !m->savePoint && !m->exchangeKind && !m->naming && !m->loadScreen;
}

static void Post3(QvWram* w, uint8_t command, uint8_t p1, uint8_t p2) {
  QvWramWrite8(w, 0x7E1E00, command);
  QvWramWrite8(w, 0x7E1E01, p1);
  QvWramWrite8(w, 0x7E1E02, p2);
  QvSoundPost(QvWramBytes(w));
}

// The same, for the exchange's song posts that the menu waits on: the NMIs
// the post crossed when the driver's time is modelled.
static int32_t Post3Counted(QvWram* w, uint8_t command, uint8_t p1, uint8_t p2, int hdma) {
  QvWramWrite8(w, 0x7E1E00, command);
  QvWramWrite8(w, 0x7E1E01, p1);
  QvWramWrite8(w, 0x7E1E02, p2);
  return QvSoundPostCounted(QvWramBytes(w), hdma);
}

// The song the exchange replaces: kept in $0F0E for the close, and the
// exchange's own asked for unless it already plays.
static void ExchangeSongTake(QvMenuShellState* m, QvWram* w) {
  if (QvWramRead8(w, 0x7F01CF) & 0x40) return;
  const uint8_t song = QvWramRead8(w, QvWramRead8(w, 0x7E0D32) ? 0x7E29AE : 0x7E02AE);
  QvWramWrite8(w, 0x7E0F0E, song);
  m->exchangeSong = song;
  if (song == 0x3E) return;
  QvWramWrite8(w, 0x7E0F0F, 1);
  m->exchangeSongPhase = 3;
  Post3(w, 0x81, 0x08, 0x01);
}

// C2/CBBF: the exchange song, once the driver has taken the last command.
static void ExchangeSongChange(QvMenuShellState* m, QvMenuShellEnv* env, QvWram* w, int32_t n) {
  if (QvSoundDriverBusy()) {
    if (m->openFrame < n + 3) m->openFrame = n + 3;
    return;
  }
  // The field's window tables still load during these posts unless $0A12
  // has them off.
  const int hdma = (QvWramRead8(w, 0x7E0A12) & 0x7F) == 0;
  int32_t wait = Post3Counted(w, 0x14, 0x3E, 0x80, hdma);
  wait += Post3Counted(w, 0x81, 0x01, 0xFF, hdma);
  m->exchangeSongPhase = 1;
  m->openFrame = (n + wait > m->openFrame - 2 ? n + wait : m->openFrame - 2) + 2;
  if (QvMenuSfxTrace()) {
    printf("menusfx-menu: f%d exchange song 14 3E, 81 01 FF (C2/CBBF) -- %d + %d frame(s)\n",
           int32_t(env->frameNumber), wait, 0);
    fflush(stdout);
  }
}

// The load screen opens on the slot written last when it holds a valid
// save, else on the next valid row; on "New Game" (row 3) when none does.
static int32_t FirstValidRow(QvWram* w) {
  int32_t len = 0;
  const uint8_t* rom = QvRomImageGet(&len);
  QvMenuContext c{};
  QvMenuContextInit(&c, w, rom, len, QvSramGet());
  return QvMenuLoaderFirstRow(&c);
}

static void NamingSetUp(QvMenuShellEnv* env) {
  if (env->namingSetUp) env->namingSetUp(env->user);
}

void QvMenuShellOpenStep(QvMenuShellState* m, QvMenuShellEnv* env) {
  if (!m || !env) return;
  const int32_t n = m->openCounter;
  if (m->state != kQvMenuOpen || n > m->openFrame) return;
  QvWram* w = env->wram;
  FrameBlack(env);

  // The opening's first frame is 1: a ready frame of 0 or 1 sets up on it.
  const int32_t beforeReady = m->readyFrame - 1 < 1 ? 1 : m->readyFrame - 1;
  const int32_t atReady = m->readyFrame < 1 ? 1 : m->readyFrame;
  const int32_t live = m->openFrame;  // the song change may move it
  // The battle-mode page has faded: the opening runs again and sets up the grid.
  if (m->naming && m->namingSub == kQvNamingModeLeave) NamingSetUp(env);
  if (n == live) {
    m->fadeFlag = 1;
    m->fadeDirection = 0;
  }
  if (n == 1) m->shownColourSet = -1;
  if (n == beforeReady && w) {
    m->chosenStyle = QvWramRead8(w, 0x7E2991) & 7;
    // The screens' party state: who is listed, the gates, a clean bag.
    QvMenuMemberListBuild(w);
    QvMenuGatesSet(w);
    QvMenuBagClean(w);
    QvMenuItemGateSet(w);
    if (m->naming) QvWramWrite8(w, 0x7E0071, uint8_t(m->namingMember));
    if (m->exchangeKind != 0) QvWramWrite8(w, 0x7E0067, 7);
  }
  if (MainMenuMode(m) && m->screen >= 0 && m->screen <= 6 &&
      ((n == live && m->ribbonOption == 0) || (n == atReady && m->ribbonOption == 4)))
    m->shownColourSet = m->chosenStyle;
  if (n == atReady) {
    if (m->savePoint) {
      m->saveSlot = 0;
      m->savePrompt = 0;
    }
    if (m->loadScreen && m->loadRow < 0) m->loadRow = FirstValidRow(w);
    if (m->naming) NamingSetUp(env);
    if (m->shop) {
      m->shownColourSet = m->chosenStyle;
      if (w) QvWramWrite8(w, 0x7E0D75, 7);
    }
    if (m->exchangeKind != 0) {
      m->shownColourSet = m->chosenStyle;
      if (w) {
        QvWramWrite8(w, 0x7E0071, 0);
        QvWramWrite8(w, 0x7E0D36, 0);
        QvWramWrite8(w, 0x7E0D37, 0);
        ExchangeSongTake(m, w);
      }
    }
  }
  // The main menu's buffer builds its tab at the end of the stretch and
  // shows the ribbon's option when the screen goes live.
  if (MainMenuMode(m) && w && (n == atReady || n == live) && QvMenuBufOn()) {
    if (n == atReady) QvMenuBufTabBuild(w, m->ribbonOption);
    if (n == live) QvMenuBufRibbonChange(w, m->ribbonOption);
  }
  if (m->exchangeKind != 0 && m->exchangeSongPhase == 3 && n >= atReady && w) ExchangeSongChange(m, env, w, n);
  if (n == m->openFrame && m->exchangeKind != 0) {
    m->exchangeWaveStart = int32_t(env->frameNumber);
    m->exchangePhase = 1;
    if (w) QvWramWrite8(w, 0x7E0D75, 2);
  }
  if (env->openSetup) env->openSetup(env->user, n);
  if (n >= m->readyFrame && w) QvMenuSfxThrottleTick(w);
}

// C2/CC33: the field's song back after the exchange's own.
static int32_t ExchangeClosePosts(QvWram* w) {
  const uint8_t song = QvWramRead8(w, 0x7E0F0E);
  const uint8_t level = QvWramRead8(w, 0x7E04FB);
  const uint8_t v = level ? level : 0xFF;
  QvWramWrite8(w, 0x7E1E00, 0x11);
  QvWramWrite8(w, 0x7E1E01, song);
  QvWramWrite8(w, 0x7E1E02, 0x80);
  QvWramWrite8(w, 0x7E1E03, 0x80);
  int32_t nmis = QvSoundPostCounted(QvWramBytes(w), 0);
  QvWramWrite8(w, 0x7E1E00, 0x81);
  QvWramWrite8(w, 0x7E1E01, 0x10);
  QvWramWrite8(w, 0x7E1E02, v);
  QvWramWrite8(w, 0x7E1E03, v);
  nmis += QvSoundPostCounted(QvWramBytes(w), 0);
  if (QvMenuSfxTrace()) {
    printf("menusfx-menu: exchange close 11 %02X, 81 10 %02X (C2/CC33) -- %d frame(s)\n", song, v, nmis);
    fflush(stdout);
  }
  return nmis;
}

// C2/8A2B: the party's objects made to agree with the party the menu leaves:
// a changed party re-initialises them and takes the new order into $0194;
// each slot's object goes back where it stood when it moved or left the map,
// and its table words come back from the entry's stash.
static void PartyReconcile(QvMenuShellState* m, QvMenuShellEnv* env, QvWram* w) {
  int changed = 0;
  uint8_t before[3], after[3];
  for (uint32_t i = 0; i < 3; i++) {
    before[i] = QvWramRead8(w, 0x7E0194 + i);
    after[i] = QvWramRead8(w, 0x7E2980 + i);
    changed |= before[i] != after[i];
  }
  int respawned = 0;
  if (changed) {
    respawned = QvFieldPartyReinit(env->field);
    for (uint32_t i = 0; i < 3; i++) QvWramWrite8(w, 0x7E0194 + i, after[i]);
  }
  const int trace = QvMenuSfxTrace();
  int32_t slotObject[kQvMenuPartyObjects];
  for (int k = 0; k < kQvMenuPartyObjects; k++) {
    const uint8_t offset = QvWramRead8(w, 0x7E0197 + 2 * uint32_t(k));
    slotObject[k] = (offset & 0x80) ? -1 : offset >> 1;
  }
  if (trace)
    printf("menureconcile: party %02X%02X%02X -> %02X%02X%02X, respawned %d, slots -> obj %d/%d/%d\n", before[0],
           before[1], before[2], after[0], after[1], after[2], respawned, slotObject[0], slotObject[1],
           slotObject[2]);
  for (int k = 0; k < kQvMenuPartyObjects; k++) {
    const int n = m->objectStashed[k];
    if (n < 0) continue;
    double x = 0.0, y = 0.0;
    const int placed = QvFieldObjPosGet(env->field, n, &x, &y);
    const int moved = !placed || x != m->objectStash[k][0] || y != m->objectStash[k][1];
    if (moved) QvFieldObjPlace(env->field, n, m->objectStash[k][0], m->objectStash[k][1]);
    if (trace) {
      const uint32_t s2 = 2 * uint32_t(k);
      printf("menureconcile: slot %d obj %d at %04X %04X (stash %04X %04X%s) prio %02X%02X\n", k, n,
             unsigned(int32_t(x * 16.0 + 0.5) & 0xFFFF), unsigned(int32_t(y * 16.0 + 0.5) & 0xFFFF),
             unsigned(QvWramRead16(w, 0x7F1D09 + s2)), unsigned(QvWramRead16(w, 0x7F1D0F + s2)),
             moved ? ", moved" : "", unsigned(QvWramRead8(w, 0x7F1D16 + s2)),
             unsigned(QvWramRead8(w, 0x7F1D15 + s2)));
    }
  }
  QvMenuPartyObjectStashRead(w, changed);
  if (trace) fflush(stdout);
}

// The game state back: the stash by its kind, the lead, and on the field the
// location reloaded around the party's objects.
static void StashRestore(QvMenuShellState* m, QvMenuShellEnv* env, QvWram* w) {
  QvMenuStashRestore(m, w);
  if (!m->stashed) return;
  env->leadX = m->leadStash[0];
  env->leadY = m->leadStash[1];
  if (w && env->field) {
    QvMenuFieldReloadBefore(m, env);
    PartyReconcile(m, env, w);
    QvMenuFieldReloadAfter(m, env);
  }
  m->stashed = 0;
}

static int SnapsEqual(const QvMenuFieldSnap& a, const QvMenuFieldSnap& b) {
  return a.location == b.location && a.x == b.x && a.y == b.y && a.facing == b.facing &&
         a.objectFacing == b.objectFacing && a.hash == b.hash;
}

// The reload's black frames: the run's reload and its cost, else (a negative
// answer, or none) the estimate of a reload that no cost walk priced.
static int32_t ReloadFrames(QvMenuShellEnv* env, QvWram* w) {
  const int32_t black = env->reload ? env->reload(env->user) : -1;
  if (black >= 0) return black;
  const int32_t f = int32_t(env->frameNumber);
  if (env->overworld) {
    const int32_t frames = QvMenuReloadEstimate(1);
    if (QvMenuShellTraceOn()) {
      printf("menushell: f%d RTL world, return %ld cycles = %d frame(s)\n", f, 2105982L, frames);
      fflush(stdout);
    }
    return frames;
  }
  // The location's own packets and transfers when a ROM image holds them.
  const int32_t loc = w ? int32_t(QvWramRead16(w, 0x7E0100) & 0x1FF) : 0;
  int32_t len = 0;
  const uint8_t* rom = QvRomImageGet(&len);
  int64_t transfer = 0;
  int count = 0;
  const int64_t packets = rom ? QvPacketLocCost(rom, len, uint32_t(loc), &transfer, &count) : 0;
  const int64_t cycles = packets + transfer + 259160;
  const int64_t whole = (cycles + 346887) / 346888;
  const int32_t frames = whole > 0x3FFFFFFF ? 0x3FFFFFFF : int32_t(whole);
  if (QvMenuShellTraceOn()) {
    printf("menushell: f%d RTL loc %03X, reload %ld cycles (pre %ld, pass %ld, %d drawn) = %d frame(s)%s%s\n", f,
           unsigned(loc), long(cycles), long(packets), long(transfer), count, frames,
           " -- NOT WALKED, the load estimate: ", "no cost walk");
    fflush(stdout);
  }
  return frames;
}

static void CloseFrame(QvMenuShellState* m, QvMenuShellEnv* env, QvWram* w) {
  // The menu picture fades out by 2 a frame.
  if (m->brightness > 0) {
    m->brightness = m->brightness - 2 < 0 ? 0 : m->brightness - 2;
    if (m->loadScreen) m->loadFadeOutFrames++;
    if (m->exchangeKind != 0 && m->exchangeWaveStart >= 0 && m->savedMenu && env->exchangeRedraw)
      env->exchangeRedraw(env->user, m->savedMenu);
    if (env->frame) {
      if (m->savedMenu) {
        QvMenuPictureScale(env->frame, m->savedMenu, m->brightness);
      } else {
        FrameBlack(env);
      }
    }
    return;
  }

  FrameBlack(env);
  // Dark: the exchange's song gives way to the field's first, once the
  // driver has taken the last command.
  if (m->exchangeKind != 0 && m->exchangeSongPhase == 1) {
    if (QvSoundDriverBusy()) return;
    m->exchangeCloseCountdown = w ? ExchangeClosePosts(w) : 0;  // the frames the posts crossed
    m->exchangeSongPhase = 2;
    return;
  }
  if (m->exchangeCloseCountdown > 0) {
    m->exchangeCloseCountdown--;
    return;
  }
  // An exchange that kept the field's song still holds one dark frame.
  if (m->exchangeKind != 0 && m->exchangeSongPhase == 0) {
    m->exchangeSongPhase = 2;
    return;
  }

  StashRestore(m, env, w);
  m->blackFrames = ReloadFrames(env, w);
  m->blackCounter = 0;
  m->state = kQvMenuBlack;

  if (env->menuTest) {
    QvMenuFieldSnap after{};
    QvMenuFieldSnapshot(env->field, env->leadX, env->leadY, env->leadFacing, env->leadStepFacing, &after);
    m->menuTestResume = SnapsEqual(after, m->openSnap) ? 1 : 0;
  }
}

void QvMenuShellCloseStep(QvMenuShellState* m, QvMenuShellEnv* env) {
  if (!m || !env || m->state != kQvMenuClosing) return;
  QvWram* w = env->wram;
  CloseFrame(m, env, w);
  if (m->state == kQvMenuClosing && w) QvWramWrite8(w, 0x7E0D10, uint8_t(m->brightness));
}
