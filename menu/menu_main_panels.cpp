/*
 * Turns list rows into party members and paints their figures. A row goes first through the
 * scrolled member list to a party entry, then through the party order to a member, whose 80-byte
 * record supplies the numbers; the gear panel skips the row steps and starts from a member. Colour
 * mode is shared drawing state that stays set between calls, so the panel and strength routines
 * set it before drawing and return it to 0 at the end.
 */
#include "menu/menu_main_panels.h"

#include <cstring>

#include "data/table_registry.h"
#include "field/field_state.h"
#include "field/wram.h"
#include "menu/menu_context.h"
#include "menu/menu_prim.h"
#include "menu/menu_screen_switches.h"
#include "menu/menu_status.h"

// -1 means no override; any other value recolours just the maximum HP figure in
// QvMenuMemberPanelDraw.
static int32_t g_maxHpColour = -1;

void QvMenuMaxHpColourSet(int32_t mode) { g_maxHpColour = mode < 0 ? -1 : mode; }
int32_t QvMenuMaxHpColour() { return g_maxHpColour; }
void QvMenuPanelsTestReset() { g_maxHpColour = -1; }

// The mask keeps the address within eight records: member 2 gives $7E26A0, and member 10 gives the
// same.
static uint32_t Record(int32_t member) { return 0x7E2600 + 80u * uint32_t(member & 7); }

// ---- List rows ----

int32_t QvMenuPartyEntryAt(const QvWram* w, int32_t row) {
  const int32_t top = QvMenuMemberTop();
  // With no first row set the row number is the entry number, returned without checking that the
  // entry is occupied; callers test that themselves.
  if (top < 0) return row;
  if (!w) return -1;
  const int32_t at = row + top;
  // The limit of 9 matters as well as the count, because the two lists are 9 bytes each and lie
  // back to back: index 9 from $0D5F would already read the first entry number at $0D68. With a
  // first row of 3, row 1 reads index 4.
  if (at < 0 || at >= int32_t(QvWramRead8(w, 0x7E0085)) || at >= 9) return -1;
  if (QvWramRead8(w, 0x7E0D5F + uint32_t(at)) == 0xFF) return -1;
  return QvWramRead8(w, 0x7E0D68 + uint32_t(at));
}

int32_t QvMenuPartyMemberAt(const QvWram* w, int32_t row, int32_t fallback) {
  const int32_t entry = QvMenuPartyEntryAt(w, row);
  if (!w || entry < 0 || entry > 8) return fallback;
  // Bit 7 is masked off here rather than tested, so an order byte of $82 gives member 2, where
  // RowMember gives -1 for the same byte.
  return QvWramRead8(w, 0x7E2980 + uint32_t(entry)) & 7;
}

// The member on a list row whose party entry holds one, else -1.
static int32_t RowMember(const QvWram* w, int32_t row) {
  const int32_t entry = QvMenuPartyEntryAt(w, row);
  if (entry < 0 || entry > 8) return -1;
  const uint8_t order = QvWramRead8(w, 0x7E2980 + uint32_t(entry));
  return (order & 0x80) ? -1 : int32_t(order & 7);
}

// ---- Panels ----

// The gear panel's figures from the member's record itself: level +18, HP
// +3, maximum HP +63, MP +7, maximum MP +9 and the member's name.
static QvPartyMemberSummaryRecord RecordSummary(const QvWram* w, int32_t member) {
  const uint32_t r = Record(member);
  QvPartyMemberSummaryRecord m{};
  m.member = member & 7;
  m.level = QvWramRead8(w, r + 18);
  m.hp = QvWramRead16(w, r + 3);
  m.hpMax = QvWramRead16(w, r + 63);
  m.mp = QvWramRead16(w, r + 7);
  m.mpMax = QvWramRead16(w, r + 9);
  // The record starts zeroed and the copy stops one short of the array, so even a name that fills
  // it stays terminated.
  strncpy(m.name, QvFieldPartyName(m.member), sizeof m.name - 1);
  return m;
}

void QvMenuMemberPanelDraw(const QvMenuContext* c, uint8_t* frame, int32_t x, int32_t y,
                           const QvPartyMemberSummaryRecord* m, int32_t shift, int32_t mode) {
  if (!c || !frame || !c->wram || !m) return;
  const int32_t X = x + shift;
  QvMenuColourModeSet(mode);
  QvMenuDrawText(c, frame, m->name, X, y + 16);
  QvMenuDrawText(c, frame, "LV", X + 48, y + 16);
  QvMenuDrawCappedNumber(c, frame, m->level, 7, X + 80, y + 16);

  QvMenuDrawText(c, frame, "HP", X, y + 24);
  const int32_t mark = QvWramRead16(c->wram, 0x7E0D38 + 2u * uint32_t(m->member & 7));
  // The comparison includes equality: with a mark of 20, an HP of 20 already takes the warning
  // colour and 21 does not. A dimmed panel uses mode 7 for it, a normal one mode 6.
  if (mark >= m->hp) QvMenuColourModeSet(mode != 0 ? 7 : 6);
  QvMenuDrawNumber(c, frame, m->hp, X + 48, y + 24);
  QvMenuColourModeSet(mode);
  QvMenuDrawText(c, frame, "/", X + 48, y + 24);
  if (g_maxHpColour >= 0) QvMenuColourModeSet(g_maxHpColour);
  QvMenuDrawNumber(c, frame, m->hpMax, X + 80, y + 24);
  // Ends the override, so the MP row below is drawn in the panel's own mode.
  QvMenuColourModeSet(mode);

  QvMenuDrawText(c, frame, "MP", X, y + 32);
  QvMenuDrawNumber(c, frame, m->mp, X + 48, y + 32);
  QvMenuDrawText(c, frame, "/", X + 48, y + 32);
  QvMenuDrawNumber(c, frame, m->mpMax, X + 80, y + 32);
  QvMenuColourModeSet(0);
}

void QvMenuMemberPanelsDraw(const QvMenuContext* c, uint8_t* frame, int32_t shift, int32_t lit) {
  if (!c || !frame || !c->wram) return;
  for (int32_t row = 0; row < 3; row++) {
    QvPartyMemberSummaryRecord m;
    if (!QvPartyMemberSummary(c->wram, QvMenuPartyEntryAt(c->wram, row), &m)) continue;  // the chrome shows
    // A lit value of -1 dims nobody, so all the panels are drawn in mode 0.
    QvMenuMemberPanelDraw(c, frame, 16, 8 + 48 * row, &m, shift, lit >= 0 && m.member != lit ? 1 : 0);
  }
}

// ---- Strengths ----

static void Strength(const QvMenuContext* c, uint8_t* frame, int32_t x, int32_t y, int32_t member, int32_t dim,
                     int32_t attack, int32_t defence) {
  QvMenuColourModeSet(dim ? 1 : 0);
  const uint32_t* pal = dim ? QvMenuIconPaletteDim() : QvMenuIconPalette();
  // Each icon is 64 bytes, one per pixel of an 8 x 8 tile, so the range test keeps the offset
  // within ten icons. Outside it the icon is left out and the figures are still drawn.
  if (member >= 0 && member < 10) QvMenuIndexedBlit(frame, gen_opt0_icon_tiles + 64 * member, 8, 8, x + 24, y, pal);
  QvMenuDrawNumber(c, frame, attack, x + 56, y);
  QvMenuIndexedBlit(frame, qvMenuShieldIcon, 8, 8, x + 64, y, pal);
  QvMenuDrawNumber(c, frame, defence, x + 96, y);
  QvMenuColourModeSet(0);
}

void QvMenuMemberStrengthDraw(const QvMenuContext* c, uint8_t* frame, int32_t x, int32_t y, int32_t member,
                              int32_t dim) {
  if (!c || !frame || !c->wram) return;
  const uint32_t r = Record(member);
  Strength(c, frame, x, y, member & 7, dim, QvWramRead8(c->wram, r + 61), QvWramRead8(c->wram, r + 62));
}

void QvMenuMemberStrengthsDraw(const QvMenuContext* c, uint8_t* frame, int32_t x, int32_t lit) {
  if (!c || !frame || !c->wram) return;
  for (int32_t row = 0; row < 3; row++) {
    const int32_t member = RowMember(c->wram, row);
    // Unlike the panels, a lit value of -1 here dims every member, since none equals it.
    if (member >= 0) QvMenuMemberStrengthDraw(c, frame, x, 48 + 48 * row, member, member != lit);
  }
}

void QvMenuMemberSpritesDraw(const QvMenuContext* c, uint8_t* frame) {
  if (!c || !frame || !c->wram) return;
  for (int32_t row = 0; row < 3; row++) {
    const int32_t member = RowMember(c->wram, row);
    // A member number can reach 7 after masking, but only 0-6 get a sprite; the row is otherwise
    // left as it is.
    if (member >= 0 && member <= 6) QvMenuMemberSpriteDraw(c, frame, member, 28, 56 + 48 * row, 0);
  }
}

// ---- Gear panel ----

// The equipment screen's stat preview plugs in here; until it does the
// record's own figures show, in the plain colours.
static int32_t PreviewOn() { return 0; }

void QvMenuMemberGearPanelDraw(const QvMenuContext* c, uint8_t* frame, int32_t member, int32_t y, int32_t dim) {
  if (!c || !frame || !c->wram) return;
  const QvPartyMemberSummaryRecord m = RecordSummary(c->wram, member);
  if (PreviewOn() && !dim) QvMenuMaxHpColourSet(0);
  QvMenuMemberPanelDraw(c, frame, 16, y + 8, &m, 8, dim ? 1 : 0);
  // Cleared after each gear panel, so a maximum HP colour set beforehand lasts for one panel and
  // does not spread to later ones.
  QvMenuMaxHpColourSet(-1);
  const uint32_t r = Record(member);
  Strength(c, frame, 8, y + 48, member & 7, dim, QvWramRead8(c->wram, r + 61), QvWramRead8(c->wram, r + 62));
}

// ---- "MP Used" ----

void QvMenuMpUsedRowsDraw(const QvMenuContext* c, uint8_t* frame, int32_t row, int32_t value) {
  if (!c || !frame || !c->wram) return;
  for (int32_t r = 0; r < 3; r++) {
    // Rows without a member get no label, so the text never stands beside an empty panel.
    if (RowMember(c->wram, r) < 0) continue;
    const int32_t y = 48 + 48 * r;
    QvMenuDrawText(c, frame, "MP Used", 40, y);
    if (r == row && value >= 0) QvMenuDrawNumber(c, frame, value, 120, y);
  }
}

void QvMenuMpUsedDraw(const QvMenuContext* c, uint8_t* frame, int32_t row, int32_t value, int32_t mp) {
  if (!c || !frame || !c->wram) return;
  // The row is taken as given, with no look at the member list, so the caller has to pass one that
  // holds a member.
  const int32_t y = 48 + 48 * row;
  QvMenuDrawText(c, frame, "MP Used", 40, y);
  // A negative value leaves the label alone and returns before the colour mode is touched.
  if (value < 0) return;
  // An exact match is still affordable: a value of 8 with 8 MP keeps the current colour, while 7
  // MP switches to the warning mode.
  if (uint8_t(mp) < uint8_t(value)) QvMenuColourModeSet(6);
  QvMenuDrawNumber(c, frame, value, 120, y);
  QvMenuColourModeSet(0);
}
