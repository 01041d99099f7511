/*
 * Supplies glyph callbacks that both log their call and paint a solid block in their own colour,
 * so a test can check text output by log or by pixel. The log and the ROM tables are program-wide,
 * so the rig clears them when it is built and again when it is destroyed; two rigs alive at once
 * would share them.
 */
#include "support/menu_prim_fixture.h"

#include <cstdio>
#include <cstring>

#include "data/table_registry.h"
#include "menu/menu_prim_text.h"

namespace {

std::vector<std::string> g_log;

struct Callback {
  const char* name;
  uint8_t rgb[3];
};
constexpr Callback kCallbacks[] = {
    {"white", {250, 250, 250}}, {"grey", {120, 120, 120}}, {"dim", {60, 60, 60}},
    {"yellow", {250, 250, 0}},  {"cyan", {0, 250, 250}},   {"light", {200, 200, 200}},
};

// Callbacks are plain function pointers without user data, so K carries the row of kCallbacks. The
// numbers in the constructor must follow that table's order.
template <int K>
void Log(uint8_t* frame, int32_t glyph, int32_t x, int32_t y) {
  char line[64];
  snprintf(line, sizeof line, "%s %X %d,%d", kCallbacks[K].name, unsigned(glyph), int(x), int(y));
  g_log.emplace_back(line);
  for (int32_t r = 0; r < 8; r++)
    for (int32_t k = 0; k < 8; k++)
      QvMenuPixelPut(frame, x + k, y + r, kCallbacks[K].rgb[0], kCallbacks[K].rgb[1], kCallbacks[K].rgb[2]);
}

void TablesClear() {
  memset(qvRomCC, 0, sizeof qvRomCC);
  memset(qvRomC2, 0, sizeof qvRomC2);
  memset(qvRomCfg, 0, sizeof qvRomCfg);
  memset(qvRomMaxCnt, 0, sizeof qvRomMaxCnt);
  memset(qvItemNav, 0, sizeof qvItemNav);
  memset(qvCfgNav, 0, sizeof qvCfgNav);
  memset(qvCfgDefaults, 0, sizeof qvCfgDefaults);
  memset(qvItemCat, 0, sizeof qvItemCat);
  memset(qvMenuChromePal, 0, sizeof qvMenuChromePal);
  memset(qvLoaderVwfTone, 0, sizeof qvLoaderVwfTone);
  QVROMCC_BASE = QVROMC2_BASE = QVROMCFG_BASE = QVROMMAXCNT_BASE = 0;
  QVITEMNAV_BASE = QVCFGNAV_BASE = QVCFGDEFAULTS_BASE = 0;
  QV_LOADER_ICON_TRANSPARENT = 0;
}

}  // namespace

QvTestPrimRig::QvTestPrimRig() {
  c.tileWhite = Log<0>;
  c.tileGrey = Log<1>;
  c.tileDim = Log<2>;
  c.tileYellow = Log<3>;
  c.tileCyan = Log<4>;
  c.tileLight = Log<5>;
  c.menuFont = font.data();
  g_log.clear();
  QvMenuPrimStateReset();
  TablesClear();
}

QvTestPrimRig::~QvTestPrimRig() {
  g_log.clear();
  QvMenuPrimStateReset();
  TablesClear();
}

std::vector<std::string> QvTestPrimRig::Take() {
  std::vector<std::string> out;
  // The swap leaves the log empty, so each Take returns just the calls since the one before.
  out.swap(g_log);
  return out;
}

void QvTestPrimRig::Colour(const char* name, uint8_t rgb[3]) {
  // An unknown name leaves rgb as it was.
  for (const Callback& k : kCallbacks)
    if (!strcmp(k.name, name)) memcpy(rgb, k.rgb, 3);
}

void QvTestPrimRig::FontRow(int32_t glyph, int32_t row, const char* pattern) {
  uint8_t* t = font.data() + 16 * glyph;
  t[2 * row] = t[2 * row + 1] = 0;
  for (int32_t k = 0; k < 8 && pattern[k]; k++) {
    // Bit 0 of the digit goes to the row's first byte and bit 1 to its second, leftmost pixel in
    // the top bit: "0123" gives 0x50 and 0x30.
    const int32_t v = pattern[k] - '0';
    if (v & 1) t[2 * row] |= uint8_t(0x80 >> k);
    if (v & 2) t[2 * row + 1] |= uint8_t(0x80 >> k);
  }
}

uint32_t QvTestPrimRig::Pixel(int32_t x, int32_t y) const {
  const uint8_t* p = frame.data() + 3 * (256 * y + x);
  return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

int32_t QvTestPrimRig::Lit() const {
  int32_t n = 0;
  // A pixel counts once if any channel is nonzero.
  for (int32_t k = 0; k < 256 * 224; k++)
    if (frame[3 * k] | frame[3 * k + 1] | frame[3 * k + 2]) n++;
  return n;
}
