// The menus' animated member sprites: seven member records, the target
// pointer's record and the tech screen's caster, each playing a sequence of
// its sheet record (asset kind 13, the context's memberSheets). Screens ask
// for a sequence, QvMenuSpritesAnimate advances them once a frame and the
// drawing reads each pose. Also the members' weapon colours, read from the
// ROM for the sprites' weapon palettes.
//
// Each routine here whose QvMenuDraw or QvMenuServices slot is filled (a
// test's fake) hands the call to the slot instead.
#pragma once

#include <cstdint>

struct QvMenuContext;

inline constexpr int32_t kQvMenuSpriteMembers = 7;
inline constexpr int32_t kQvMenuSpriteRecords = 8;  // the members, then the target pointer
inline constexpr int32_t kQvMenuSpritePointer = 7;
inline constexpr uint8_t kQvMenuSpriteLooping = 0x80;  // bit 7 of a wanted sequence
inline constexpr uint8_t kQvMenuSpriteStopped = 0xFF;  // entry index of a finished sequence

struct QvMenuSpriteRecord {
  uint8_t wanted;      // bit 7: the sequence loops to its restart entry
  uint8_t current;
  int32_t framesLeft;  // of the current entry
  uint8_t entry;       // kQvMenuSpriteStopped: stopped
  uint8_t pose;
  uint8_t shownPose;
  uint8_t restart;
  int32_t sheet;  // the member whose sheet it plays; -1: not used
};

struct QvMenuSpriteState {
  QvMenuSpriteRecord records[kQvMenuSpriteRecords];
  int32_t caster;  // -1: none
  uint8_t casterPose, casterShownPose;
  int32_t pointerMember;  // the member the target pointer points at; -1: none
  int32_t weaponLoaded;
  uint16_t weaponColours[kQvMenuSpriteMembers][3];  // BGR555
};
QvMenuSpriteState* QvMenuSpriteStateGet();
// Test-only: every record unused, no caster, no colours; the switches are
// read again.
void QvMenuSpritesTestReset();

// Every member record to sequence 0 on its own sheet with the pose of that
// sequence's first entry (0 when missing); the pointer to sequence 0 on
// sheet 0; no caster.
void QvMenuSpritesInit(const QvMenuContext* c);
// Member 0-6 wants the sequence (others: nothing); the one playing is kept.
void QvMenuSpriteWant(int32_t member, int32_t sequence);
// The members of all nine party order entries ($2980) want 0, the cursor
// entry's member 1 and the picked entry's member 11 (-1: none).
void QvMenuPartySpritesMark(const QvMenuContext* c, int32_t cursor, int32_t pick);
// The pointer's record wants the sequence (144 shown, 0 hidden), pointing at
// the member (-1 none).
void QvMenuTargetSpriteSet(int32_t sequence, int32_t member);
// Unless the member is already the caster: the caster is the member, the
// pointer's record is cleared and the caster's poses are the first of the
// member's sequence 0.
void QvMenuTechCasterSet(const QvMenuContext* c, int32_t member);
int32_t QvMenuTechCaster();
int32_t QvMenuTechCasterPose();  // the caster's shown pose
// The current and the shown pose of member 0-6 (0 above); QV_FORMPOSE's
// number instead while the member plays a sequence other than 0.
int32_t QvMenuSpriteFrame(const QvMenuContext* c, int32_t member);
int32_t QvMenuSpriteShownFrame(int32_t member);
// The opaque box of the member's menu picture anchored at (x, y), as the
// drawing places it; 0 (and nothing written) without a picture.
int QvMenuSpriteBounds(const QvMenuContext* c, int32_t member, int32_t x, int32_t y, int32_t* left, int32_t* right,
                       int32_t* top, int32_t* bottom);
// One frame of every record: at most $0D75 pose changes (1 without a
// work-RAM image); then every shown pose is the pose.
void QvMenuSpritesAnimate(const QvMenuContext* c);
// Off forgets the colours; on reads each member's three weapon colours
// (ROM 0x114B00 + 6 x ROM[0x0D6CEC + weapon id]) when the ROM holds them.
void QvMenuWeaponColorsLoad(const QvMenuContext* c, int32_t on);
// Member 0-6's weapon colours; 0 when not loaded.
int QvMenuWeaponColours(int32_t member, uint16_t out[3]);
