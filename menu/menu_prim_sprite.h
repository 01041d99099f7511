// The members' menu sprites: cropped sheet pictures (R, G, B and a tone byte
// whose low 4 bits are the palette index; tone 0 transparent) placed so that
// their opaque columns centre on the anchor and their lowest opaque row
// stands on the line above it.
#pragma once

#include <cstdint>

struct QvMenuContext;
struct QvSheetPicture;
struct QvWram;

// The opaque box; 0 (and nothing written) when the picture draws nothing.
int QvMenuPictureBounds(const QvSheetPicture* p, int32_t* left, int32_t* right, int32_t* top, int32_t* bottom);
// Where the picture's column 0 and row 0 go for the anchor (x, y):
// x - (left + right + 1) / 2 and y - bottom - 1; 0 when it draws nothing.
int QvMenuPicturePlace(const QvSheetPicture* p, int32_t x, int32_t y, int32_t* outX, int32_t* outY);
// The picture anchored at (x, y); dim halves the colours of indices 0-12;
// the palette override (QvMenuPrimState) colours indices 13-15; lines whose
// mask byte is 0 stay as they are.
void QvMenuSpritePictureDraw(uint8_t* frame, const QvSheetPicture* p, int32_t x, int32_t y, int32_t dim);
void QvMenuSpriteLineMaskSet(const uint8_t* mask);          // 224 bytes, or null
void QvMenuSpritePaletteOverrideSet(const uint16_t* words);  // 3 BGR555 words, or null

// The context's menu picture of member 0-6, or null.
const QvSheetPicture* QvMenuMemberPicture(const QvMenuContext* c, int32_t member);
// The first 5-byte entry of the member's sequence and its entry count, or
// null when the sheet record lacks it.
const uint8_t* QvMenuMemberSequence(const QvMenuContext* c, int32_t member, int32_t sequence, int32_t* outCount);

// What the menu sprite state tells the drawing: a member's current pose and,
// when loaded, the member's three weapon colours (BGR555). An empty slot
// reads the menu sprites' own state (menu_sprites.h: QvMenuSpriteFrame and
// QvMenuWeaponColours); a filled one (a test's) answers instead.
struct QvMenuSpriteLook {
  void* user;
  int32_t (*pose)(void* user, const QvMenuContext* c, int32_t member);
  int (*weaponColours)(void* user, int32_t member, uint16_t out[3]);  // 1 when loaded
};
void QvMenuSpriteLookSet(const QvMenuSpriteLook* look);  // null clears
const QvMenuSpriteLook* QvMenuSpriteLookGet();

// Member 0-6 in a pose (-1: the current one), shifted so that the pose's
// feet stand where the idle pose's do, with the member's weapon colours.
void QvMenuMemberSpriteFrameDraw(const QvMenuContext* c, uint8_t* frame, int32_t member, int32_t pose, int32_t x,
                                 int32_t y, int32_t dim);
void QvMenuMemberSpriteDraw(const QvMenuContext* c, uint8_t* frame, int32_t member, int32_t x, int32_t y,
                            int32_t dim);
// The member of party order entry 0-8 ($2980 + entry) wants the sequence;
// nothing for an empty entry.
void QvMenuSpriteWantSet(QvWram* w, int32_t entry, int32_t sequence);
