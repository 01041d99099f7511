/*
 * Places and draws the members' sprites from cropped sheet pictures. A member draw finds the
 * picture, settles the pose, shifts the anchor to match the idle pose and lends the weapon colours
 * to the shared primitive state while QvMenuSpritePictureDraw runs. That routine measures the
 * opaque box to find the position, then applies the line mask, the palette override and dimming to
 * each pixel. Pose and weapon colours come from g_look's callbacks where set, otherwise from the
 * menu sprite state.
 */
#include "menu/menu_prim_sprite.h"

#include "field/wram.h"
#include "menu/menu_context.h"
#include "menu/menu_draw.h"
#include "menu/menu_prim_text.h"
#include "menu/menu_sprites.h"
#include "render/sheet_pictures.h"

static constexpr int32_t kSequenceEntry = 5;  // bytes of one sequence entry
static constexpr uint32_t kPartyOrder = 0x7E2980;

static QvMenuSpriteLook g_look{};

int QvMenuPictureBounds(const QvSheetPicture* p, int32_t* left, int32_t* right, int32_t* top, int32_t* bottom) {
  if (!p || !p->cells) return 0;
  // The box starts inside out, so the first opaque pixel sets all four sides; r still at -1 means
  // that none was found.
  int32_t l = p->width, r = -1, t = p->height, b = -1;
  for (int32_t i = 0; i < p->height; i++)
    for (int32_t j = 0; j < p->width; j++) {
      if (!p->cells[4 * (p->width * i + j) + 3]) continue;
      if (j < l) l = j;
      if (j > r) r = j;
      if (i < t) t = i;
      if (i > b) b = i;
    }
  if (r < 0) return 0;
  if (left) *left = l;
  if (right) *right = r;
  if (top) *top = t;
  if (bottom) *bottom = b;
  return 1;
}

int QvMenuPicturePlace(const QvSheetPicture* p, int32_t x, int32_t y, int32_t* outX, int32_t* outY) {
  int32_t left, right, top, bottom;
  if (!QvMenuPictureBounds(p, &left, &right, &top, &bottom)) return 0;
  // Opaque columns 4-19 give (4 + 19 + 1) / 2 = 12, so x = 100 puts column 0 at 88 and the opaque
  // part at 92-107.
  if (outX) *outX = x - (left + right + 1) / 2;
  if (outY) *outY = y - bottom - 1;
  return 1;
}

void QvMenuSpritePictureDraw(uint8_t* frame, const QvSheetPicture* p, int32_t x, int32_t y, int32_t dim) {
  int32_t px, py;
  if (!frame || !QvMenuPicturePlace(p, x, y, &px, &py)) return;
  const QvMenuPrimState* s = QvMenuPrimStateGet();
  uint8_t override[3][3];
  if (s->paletteOverride)
    for (int32_t k = 0; k < 3; k++) QvMenuColourBgr555(s->paletteOverride[k], override[k]);
  for (int32_t i = 0; i < p->height; i++) {
    const int32_t line = py + i;
    // The range test must come before the mask lookup, because the mask has one byte for each
    // frame line.
    if (line < 0 || line >= kQvMenuFrameHeight || (s->lineMask && !s->lineMask[line])) continue;
    for (int32_t j = 0; j < p->width; j++) {
      const uint8_t* cell = p->cells + 4 * (p->width * i + j);
      if (!cell[3]) continue;
      const int32_t index = cell[3] & 15;
      // The override is tested first, so indices 13-15 keep their full weapon colours even when
      // dim is set.
      if (s->paletteOverride && index >= 13) {
        const uint8_t* o = override[index - 13];
        QvMenuPixelPut(frame, px + j, line, o[0], o[1], o[2]);
      } else if (dim && index <= 12) {
        // Halves the colour's top five bits and widens the result to eight again: 255 becomes 15,
        // then 15 << 3 | 3 = 123.
        auto half = [](uint8_t c) { return uint8_t((c >> 4) << 3 | c >> 6); };
        QvMenuPixelPut(frame, px + j, line, half(cell[0]), half(cell[1]), half(cell[2]));
      } else {
        QvMenuPixelPut(frame, px + j, line, cell[0], cell[1], cell[2]);
      }
    }
  }
}

// Only the pointer is kept, here and for the palette words, so the caller's array must outlive the
// draws that use it.
void QvMenuSpriteLineMaskSet(const uint8_t* mask) { QvMenuPrimStateGet()->lineMask = mask; }
void QvMenuSpritePaletteOverrideSet(const uint16_t* words) { QvMenuPrimStateGet()->paletteOverride = words; }

const QvSheetPicture* QvMenuMemberPicture(const QvMenuContext* c, int32_t member) {
  if (!c || member < 0 || member >= kQvMenuContextMembers) return nullptr;
  return c->memberPictures[member];
}

const uint8_t* QvMenuMemberSequence(const QvMenuContext* c, int32_t member, int32_t sequence, int32_t* outCount) {
  if (outCount) *outCount = 0;
  if (!c || member < 0 || member >= kQvMenuContextMembers || sequence < 0) return nullptr;
  const uint8_t* table = c->memberSheets[member];
  const uint32_t size = c->memberSheetSizes[member];
  if (!table || size < 2 || uint32_t(sequence) >= table[0]) return nullptr;
  // Byte 0 is the sequence count. Each sequence is an entry count and then its entries, so finding
  // one means walking those before it: two entries in sequence 0 take 11 bytes and put sequence 1
  // at 12.
  uint32_t at = 1;
  for (int32_t s = 0;; s++) {
    if (at >= size) return nullptr;
    const uint32_t n = table[at];
    // The whole sequence must fit in the record before a pointer into it is returned.
    if (at + 1 + kSequenceEntry * n > size) return nullptr;
    if (s == sequence) {
      if (outCount) *outCount = int32_t(n);
      return table + at + 1;
    }
    at += 1 + kSequenceEntry * n;
  }
}

void QvMenuSpriteLookSet(const QvMenuSpriteLook* look) {
  g_look = look ? *look : QvMenuSpriteLook{};
}
const QvMenuSpriteLook* QvMenuSpriteLookGet() { return &g_look; }

static int32_t CurrentPose(const QvMenuContext* c, int32_t member) {
  if (g_look.pose) return g_look.pose(g_look.user, c, member);
  return QvMenuSpriteFrame(c, member);
}

static int WeaponColours(int32_t member, uint16_t out[3]) {
  if (g_look.weaponColours) return g_look.weaponColours(g_look.user, member, out);
  return QvMenuWeaponColours(member, out);
}

void QvMenuMemberSpriteFrameDraw(const QvMenuContext* c, uint8_t* frame, int32_t member, int32_t pose, int32_t x,
                                 int32_t y, int32_t dim) {
  const QvSheetPicture* picture = QvMenuMemberPicture(c, member);
  if (!frame || !picture) return;
  if (pose < 0) pose = CurrentPose(c, member);
  int32_t dx = 0, dy = 0;
  int32_t count = 0;
  if (c->partyFrame) {
    const uint8_t* stand = QvMenuMemberSequence(c, member, 0, &count);
    // Byte 1 of the standing sequence's first entry is the idle pose. That pose uses the menu
    // picture unshifted, as does any pose when either party frame is missing.
    if (stand && count > 0 && stand[1] != pose) {
      int32_t wx = 0, wy = 0, ix = 0, iy = 0;
      const QvSheetPicture* wanted = c->partyFrame(member, pose, &wx, &wy);
      const QvSheetPicture* idle = c->partyFrame(member, stand[1], &ix, &iy);
      if (wanted && idle) {
        // Keep the pose's feet and middle where the idle pose has them.
        dx = wanted->width / 2 + wx - idle->width / 2 - ix;
        dy = wanted->height + wy - idle->height - iy;
        picture = wanted;
      }
    }
  }
  QvMenuPrimState* s = QvMenuPrimStateGet();
  uint16_t weapon[3];
  // An override that the caller has already set wins over the member's weapon colours.
  const bool tinted = !s->paletteOverride && WeaponColours(member, weapon);
  if (tinted) s->paletteOverride = weapon;
  QvMenuSpritePictureDraw(frame, picture, x + dx, y + dy, dim);
  // weapon is a local array, so the shared state must drop its pointer before this function
  // returns.
  if (tinted) s->paletteOverride = nullptr;
}

void QvMenuMemberSpriteDraw(const QvMenuContext* c, uint8_t* frame, int32_t member, int32_t x, int32_t y,
                            int32_t dim) {
  QvMenuMemberSpriteFrameDraw(c, frame, member, -1, x, y, dim);
}

void QvMenuSpriteWantSet(QvWram* w, int32_t entry, int32_t sequence) {
  if (!w || entry < 0 || entry > 8) return;
  const uint8_t e = QvWramRead8(w, kPartyOrder + uint32_t(entry));
  // Bit 7 marks an empty entry, and the low three bits are the member number, dropped when the
  // context has no such member.
  if (e & 0x80 || (e & 7) >= kQvMenuContextMembers) return;
  QvMenuSpriteWant(e & 7, sequence);
}
