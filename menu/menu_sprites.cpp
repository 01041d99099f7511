/*
 * Keeps one static state of sprite records and steps it once a frame. Requests only store a wanted
 * sequence; the animation step notices that it differs from the current one, loads the entry's
 * pose and duration, and finally copies each pose to the shown pose. The pose readers return
 * either of the two, with an optional pinned value in between. Initialisation has to come before
 * animation, because a record with a negative sheet is skipped. The caster's pose is held outside
 * the records, and the weapon colours are a separate cache in the same state.
 */
#include "menu/menu_sprites.h"

#include <cstdio>

#include "base/env_switch.h"
#include "field/wram.h"
#include "menu/menu_context.h"
#include "menu/menu_draw.h"
#include "menu/menu_prim_sprite.h"
#include "menu/menu_services.h"

static constexpr int32_t kEntryBytes = 5;  // byte 1 the pose, byte 4 the duration (0 = end)
static constexpr uint32_t kPartyOrder = 0x7E2980;
static constexpr uint32_t kChars = 0x7E2600;
static constexpr uint32_t kCharBytes = 80;
static constexpr uint32_t kWeaponIds = 0x0D6CEC;     // a colour row a weapon id
static constexpr uint32_t kWeaponColours = 0x114B00;  // three words a row
// A weapon id is one byte, so the last row byte read is at 879,852 + 255 = 880,107. The colour
// words lie further on and get their own bounds test in RomWord.
static constexpr int32_t kWeaponRomMin = 880109;      // past the last weapon id's row byte

static QvEnvSwitch g_swFormPose{"QV_FORMPOSE"};
static QvEnvSwitch g_swDebug{"QV_SPRDBG"};

// Zero would name sheet 0 and member 0, so the fields where -1 means none are set by hand after
// the zero fill.
static QvMenuSpriteState MakeReset() {
  QvMenuSpriteState s{};
  for (QvMenuSpriteRecord& r : s.records) r.sheet = -1;
  s.caster = -1;
  s.pointerMember = -1;
  return s;
}

static QvMenuSpriteState g_state = MakeReset();

QvMenuSpriteState* QvMenuSpriteStateGet() { return &g_state; }
void QvMenuSpritesTestReset() {
  g_state = MakeReset();
  QvEnvForget(&g_swFormPose);
  QvEnvForget(&g_swDebug);
}

// The first pose of the sheet's sequence 0; 0 when the sheet lacks it.
static uint8_t StandingPose(const QvMenuContext* c, int32_t sheet) {
  int32_t count = 0;
  const uint8_t* entries = QvMenuMemberSequence(c, sheet, 0, &count);
  return entries && count > 0 ? entries[1] : 0;
}

// Zeroing the record makes wanted and current both 0. The animation step does not count down
// sequence 0, so the given pose holds until another sequence is wanted.
static void RecordStart(QvMenuSpriteRecord& r, int32_t sheet, uint8_t pose) {
  r = QvMenuSpriteRecord{};
  r.sheet = sheet;
  r.pose = r.shownPose = pose;
}

static void SpritesInit(const QvMenuContext* c) {
  for (int32_t m = 0; m < kQvMenuSpriteMembers; m++) RecordStart(g_state.records[m], m, StandingPose(c, m));
  // The target pointer plays on sheet 0.
  RecordStart(g_state.records[kQvMenuSpritePointer], 0, 0);
  g_state.caster = -1;
}

void QvMenuSpritesInit(const QvMenuContext* c) {
  if (const QvMenuDraw* d = QvMenuDrawGet(); d->spritesInit) {
    d->spritesInit(d->user, c);
    return;
  }
  SpritesInit(c);
}

void QvMenuSpriteWant(int32_t member, int32_t sequence) {
  if (const QvMenuDraw* d = QvMenuDrawGet(); d->spriteWant) {
    d->spriteWant(d->user, member, sequence);
    return;
  }
  if (member < 0 || member >= kQvMenuSpriteMembers) return;
  // Only the request is stored, cut to a byte so that bit 7 keeps its looping meaning. Wanting the
  // sequence already playing does not restart it.
  g_state.records[member].wanted = uint8_t(sequence);
}

static void PartySpritesMark(const QvMenuContext* c, int32_t cursor, int32_t pick) {
  const QvWram* w = c ? c->wram : nullptr;
  if (!w) return;
  auto memberOf = [w](int32_t entry) -> int32_t {
    if (entry < 0 || entry > 8) return -1;
    const uint8_t e = QvWramRead8(w, kPartyOrder + uint32_t(entry));
    // Bit 7 marks an entry that names no member. The low bits can still give 7, which is the
    // pointer's record; QvMenuSpriteWant turns it away, as it does -1.
    return e & 0x80 ? -1 : int32_t(e & 7);
  };
  // The order decides who wins: everyone is set to standing, then the cursor's member, then the
  // picked one. With cursor and pick on the same entry, that member ends up wanting 11.
  for (int32_t entry = 0; entry < 9; entry++) QvMenuSpriteWant(memberOf(entry), 0);
  QvMenuSpriteWant(memberOf(cursor), 1);
  QvMenuSpriteWant(memberOf(pick), 11);
}

void QvMenuPartySpritesMark(const QvMenuContext* c, int32_t cursor, int32_t pick) {
  if (const QvMenuDraw* d = QvMenuDrawGet(); d->partySpritesMark) {
    d->partySpritesMark(d->user, c, cursor, pick);
    return;
  }
  PartySpritesMark(c, cursor, pick);
}

void QvMenuTargetSpriteSet(int32_t sequence, int32_t member) {
  if (const QvMenuServices* s = QvMenuServicesGet(); s->targetSpriteSet) {
    s->targetSpriteSet(s->user, sequence, member);
    return;
  }
  g_state.records[kQvMenuSpritePointer].wanted = uint8_t(sequence);
  g_state.pointerMember = member;
}

static void TechCasterSet(const QvMenuContext* c, int32_t member) {
  // Returning for the same caster lets a screen repeat the call without restarting the pointer's
  // animation.
  if (member < 0 || member >= kQvMenuSpriteMembers || member == g_state.caster) return;
  g_state.caster = member;
  // The pointer starts over for the new caster, still on its sheet.
  QvMenuSpriteRecord& pointer = g_state.records[kQvMenuSpritePointer];
  const int32_t sheet = pointer.sheet;
  // This also clears the pointer's wanted sequence, so a request made before the caster changed is
  // lost and has to be made after it.
  pointer = QvMenuSpriteRecord{};
  pointer.sheet = sheet;
  g_state.casterPose = g_state.casterShownPose = StandingPose(c, member);
}

void QvMenuTechCasterSet(const QvMenuContext* c, int32_t member) {
  if (const QvMenuDraw* d = QvMenuDrawGet(); d->techCasterSet) {
    d->techCasterSet(d->user, c, member);
    return;
  }
  TechCasterSet(c, member);
}

int32_t QvMenuTechCaster() { return g_state.caster; }
int32_t QvMenuTechCasterPose() { return g_state.casterShownPose; }

// QV_FORMPOSE pins the pose a screen shows while a member plays anything
// but standing.
static int32_t PinnedPose(int32_t member, int32_t pose) {
  // Indexes the records unchecked; both callers test the member's range first.
  if (!QvEnvSet(&g_swFormPose) || g_state.records[member].current == 0) return pose;
  return int32_t(QvEnvLong(&g_swFormPose, 0));
}

int32_t QvMenuSpriteFrame(const QvMenuContext*, int32_t member) {
  if (member < 0 || member >= kQvMenuSpriteMembers) return 0;
  return PinnedPose(member, g_state.records[member].pose);
}

int32_t QvMenuSpriteShownFrame(int32_t member) {
  if (member < 0 || member >= kQvMenuSpriteMembers) return 0;
  return PinnedPose(member, g_state.records[member].shownPose);
}

int QvMenuSpriteBounds(const QvMenuContext* c, int32_t member, int32_t x, int32_t y, int32_t* left, int32_t* right,
                       int32_t* top, int32_t* bottom) {
  const QvSheetPicture* p = QvMenuMemberPicture(c, member);
  int32_t l, r, t, b, px, py;
  // The picture's own box is relative to its origin, so the placed origin is added to each edge
  // below. Both calls must succeed before anything is written, and a caller may pass null for
  // edges it does not need.
  if (!QvMenuPictureBounds(p, &l, &r, &t, &b) || !QvMenuPicturePlace(p, x, y, &px, &py)) return 0;
  if (left) *left = px + l;
  if (right) *right = px + r;
  if (top) *top = py + t;
  if (bottom) *bottom = py + b;
  return 1;
}

// Moves the record to its next entry: a changed sequence starts at entry 0;
// past the end a looping sequence goes back to its restart entry, another
// to entry 0, or stops when it was already there. 1 when the pose changed.
static int Advance(const QvMenuContext* c, QvMenuSpriteRecord& r) {
  // The byte wraps, so a stopped record (0xFF) comes back to entry 0 and tries its sequence from
  // the start when it is next due.
  r.entry = uint8_t(r.entry + 1);
  if (r.current != r.wanted) {
    r.current = r.wanted;
    r.entry = 0;
  }
  int32_t count = 0;
  // The looping bit is not part of the sequence number: 144 is 0x90, which is sequence 16 with
  // looping on.
  const uint8_t* entries = QvMenuMemberSequence(c, r.sheet, r.current & 0x7F, &count);
  // The bound is needed for a looping sequence whose restart entry is itself missing or has
  // duration 0; it would otherwise jump to the same entry for good.
  for (int32_t tries = 0; tries < 4; tries++) {
    if (entries && r.entry < count && entries[kEntryBytes * r.entry + 4]) {
      const uint8_t* e = entries + kEntryBytes * r.entry;
      // The frame that loads an entry counts as its first. Duration 3 stores 2, the next frames
      // make it 1, 0 and -1, and the third of them moves on.
      r.framesLeft = e[4] - 1;
      const int changed = r.pose != e[1];
      r.pose = e[1];
      return changed;
    }
    if (r.current & kQvMenuSpriteLooping) {
      r.entry = r.restart;
    } else if (r.entry == 0) {
      r.entry = kQvMenuSpriteStopped;
      return 0;
    } else {
      r.entry = 0;
    }
  }
  return 0;
}

// One frame of the sprite records.
static void SpritesAnimate(const QvMenuContext* c) {
  if (QvEnvOn(&g_swDebug))
    for (int32_t i = 0; i < kQvMenuSpriteRecords; i++) {
      const QvMenuSpriteRecord& r = g_state.records[i];
      if (!r.wanted && !r.current) continue;
      printf("[mspr] c%d want=%02X cur=%02X frame=%d count=%d pose=%02X\n", int(i), unsigned(r.wanted),
             unsigned(r.current), int(r.entry), int(r.framesLeft), unsigned(r.pose));
    }
  // The budget counts changed poses, not advanced records: an entry that repeats the pose costs
  // nothing. A budget of 0 holds every record where it is.
  const int32_t budget = c && c->wram ? QvWramRead8(c->wram, 0x7E0D75) : 1;
  int32_t changes = 0;
  for (QvMenuSpriteRecord& r : g_state.records) {
    if (r.sheet < 0) continue;
    bool due = r.wanted != r.current;
    // Sequence 0 is left out of the countdown, so a standing member keeps its first pose.
    if (!due && r.current != 0) due = --r.framesLeft < 0;
    // A due record that finds the budget spent stays due, as its count is already below 0 or its
    // wanted sequence still differs, and it tries again next frame. Lower record numbers go first.
    if (due && changes < budget) changes += Advance(c, r);
  }
  for (QvMenuSpriteRecord& r : g_state.records) r.shownPose = r.pose;
}

void QvMenuSpritesAnimate(const QvMenuContext* c) {
  if (const QvMenuDraw* d = QvMenuDrawGet(); d->spritesAnimate) {
    d->spritesAnimate(d->user, c);
    return;
  }
  SpritesAnimate(c);
}

static uint16_t RomWord(const uint8_t* rom, int32_t size, uint32_t at) {
  // Both bytes have to lie inside the ROM, else the word is 0. The size must not be negative, as
  // the cast would make it huge; the caller's minimum length rules that out.
  return at + 1 < uint32_t(size) ? uint16_t(rom[at] | rom[at + 1] << 8) : 0;
}

static void WeaponColorsLoad(const QvMenuContext* c, int32_t on) {
  // Cleared first and set again after the last member, so turning the colours off or failing a
  // test leaves none to be read.
  g_state.weaponLoaded = 0;
  if (!on || !c || !c->wram || !c->rom || c->romSize < kWeaponRomMin) return;
  for (int32_t m = 0; m < kQvMenuSpriteMembers; m++) {
    // Byte 0x29 of the member's 80-byte record: for member 2 that is 0x7E2600 + 160 + 41 =
    // 0x7E26C9.
    const uint8_t weapon = QvWramRead8(c->wram, kChars + kCharBytes * uint32_t(m) + 0x29);
    // The id selects a row number and each row has three words: row 5 starts at 0x114B00 + 30 =
    // 0x114B1E.
    const uint32_t row = kWeaponColours + 6u * c->rom[kWeaponIds + weapon];
    for (uint32_t k = 0; k < 3; k++) g_state.weaponColours[m][k] = RomWord(c->rom, c->romSize, row + 2 * k);
  }
  g_state.weaponLoaded = 1;
}

void QvMenuWeaponColorsLoad(const QvMenuContext* c, int32_t on) {
  if (const QvMenuDraw* d = QvMenuDrawGet(); d->weaponColorsLoad) {
    d->weaponColorsLoad(d->user, c, on);
    return;
  }
  WeaponColorsLoad(c, on);
}

int QvMenuWeaponColours(int32_t member, uint16_t out[3]) {
  if (!g_state.weaponLoaded || member < 0 || member >= kQvMenuSpriteMembers || !out) return 0;
  for (int32_t k = 0; k < 3; k++) out[k] = g_state.weaponColours[member][k];
  return 1;
}
