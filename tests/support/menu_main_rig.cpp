/*
 * Gives main menu tests a work-RAM image to fill and turns the logged glyph calls back into text.
 * A test writes member records, draws, and calls Calls before Line or Word, since those two read
 * the stored log and not the live one.
 */
#include "support/menu_main_rig.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "field/wram.h"
#include "menu/menu_clock.h"
#include "menu/menu_main_panels.h"
#include "menu/menu_prim_text.h"
#include "menu/menu_screen_switches.h"

QvTestMainRig::QvTestMainRig() {
  w = QvWramCreate();
  memset(w->bytes, 0, sizeof w->bytes);
  c.wram = w;
  c.wram7f = w->bytes + 0x10000;
  QvMenuScreenSwitchesTestReset();
  QvMenuClockTestReset();
  QvMenuPanelsTestReset();
}

QvTestMainRig::~QvTestMainRig() {
  QvMenuScreenSwitchesTestReset();
  QvMenuClockTestReset();
  QvMenuPanelsTestReset();
  QvWramFree(w);
}

const std::vector<std::string>& QvTestMainRig::Calls() {
  // Take empties the shared log, so a second call with no drawing between gives an empty list.
  log = Take();
  return log;
}

namespace {
struct Glyph {
  int32_t x;
  char kind;
  char ch;
};

char Ascii(int32_t code) {
  // The lowest matching character wins when several share a glyph code.
  for (int32_t ch = 32; ch < 127; ch++)
    if (QvMenuGlyphCode(ch) == code) return char(ch);
  return '~';
}

std::vector<Glyph> OnLine(const std::vector<std::string>& log, int32_t y, int32_t x0, int32_t x1) {
  std::vector<Glyph> out;
  for (const std::string& l : log) {
    char name[16];
    unsigned code = 0;
    int x = 0, gy = 0;
    // "white D4 64,176" yields code 0xD4, x 64 and y 176; entries that don't give all four parts
    // are skipped.
    if (sscanf(l.c_str(), "%15s %X %d,%d", name, &code, &x, &gy) != 4 || gy != y || x < x0 || x > x1) continue;
    out.push_back({x, strcmp(name, "white") ? name[0] : '\0', Ascii(int32_t(code))});
  }
  // A stable sort keeps glyphs at the same x in the order they were drawn.
  std::stable_sort(out.begin(), out.end(), [](const Glyph& a, const Glyph& b) { return a.x < b.x; });
  return out;
}
}  // namespace

std::string QvTestMainRig::Line(int32_t y, int32_t x0, int32_t x1) const {
  std::string s;
  for (const Glyph& g : OnLine(log, y, x0, x1)) {
    if (!s.empty()) s += ' ';
    if (g.kind) s += std::string(1, g.kind) + ":";
    s += std::to_string(g.x) + ":" + g.ch;
  }
  return s;
}

std::string QvTestMainRig::Word(int32_t y, int32_t x0, int32_t x1) const {
  std::string s;
  for (const Glyph& g : OnLine(log, y, x0, x1))
    if (g.ch != '~') s += g.ch;
  return s;
}

void QvTestPanelMemberPut(QvWram* w, int32_t m, const QvTestPanelMember& r) {
  // Records are 80 bytes apart, so member 2 starts at 0x7E26A0.
  const uint32_t at = 0x7E2600 + 80u * uint32_t(m);
  QvWramWrite8(w, at, uint32_t(m));
  QvWramWrite8(w, at + 18, uint32_t(r.level));
  QvWramWrite16(w, at + 3, uint32_t(r.hp));
  QvWramWrite16(w, at + 5, uint32_t(r.hpMax));
  // The maximum HP is stored twice, at +5 and here.
  QvWramWrite16(w, at + 63, uint32_t(r.hpMax));
  QvWramWrite16(w, at + 7, uint32_t(r.mp));
  QvWramWrite16(w, at + 9, uint32_t(r.mpMax));
  QvWramWrite8(w, at + 61, uint32_t(r.attack));
  QvWramWrite8(w, at + 62, uint32_t(r.defence));
}
