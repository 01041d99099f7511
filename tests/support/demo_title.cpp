#include "support/demo_title.h"

#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "support/demo_font.h"
#include "support/demo_location.h"
#include "support/synthetic_script.h"

namespace {

constexpr int32_t kTitleData = 0x340000;  // the title location's packets in the ROM image
constexpr uint16_t kTitleScript = 0x0044;
constexpr int32_t kW = kQvTestDemoTitleCols * 8, kH = kQvTestDemoTitleRows * 8;

// C0/67D7 (op $4A): one byte at a 24-bit address.
void Poke(QvTestScript& sc, uint32_t addr, uint8_t v) {
  sc.Ops({0x4A, uint8_t(addr), uint8_t(addr >> 8), uint8_t(addr >> 16), v});
}

// Object 0's run names the yard and the lead's start (facing down) as where
// the reboot after the title goes, then asks for the title screen (op $FF
// $02).
std::vector<uint8_t> TitleScript() {
  QvTestScript sc(1);
  sc.Func(0, 0);
  sc.Ops({0x00});
  // In the run, after the start has named this location the current one.
  Poke(sc, 0x7E0100, uint8_t(kQvTestDemoLocation));
  Poke(sc, 0x7E0101, 0x00);
  Poke(sc, 0x7E0102, uint8_t(kQvTestDemoLeadStartX));
  Poke(sc, 0x7E0103, uint8_t(kQvTestDemoLeadStartY));
  Poke(sc, 0x7E0104, 0x01);
  sc.Ops({0xFF, 0x02});
  sc.Ops({0xB2});
  return sc.Bytes();
}

// Text in the demo's font, each font pixel drawn scale x scale, with a
// shadow one pixel down and right when shadow is non-zero.
void Text(std::vector<uint8_t>& px, const char* text, int32_t x0, int32_t y0, int32_t scale, uint8_t ink,
          uint8_t shadow) {
  for (int pass = shadow ? 0 : 1; pass < 2; pass++) {
    int32_t x = x0;
    for (const char* c = text; *c; c++) {
      const uint8_t code = QvTestDemoVwfCode(*c);
      QvTestDemoGlyph g{};
      if (*c == ' ' || !code || !QvTestDemoFontGlyph(int32_t(code) - 0xA0, &g)) {
        x += 4 * scale;
        continue;
      }
      for (int32_t r = 0; r < g.rows; r++)
        for (int32_t k = 0; k < g.width; k++) {
          if (g.lines[r][k] != '#') continue;
          for (int32_t dy = 0; dy < scale; dy++)
            for (int32_t dx = 0; dx < scale; dx++) {
              const int32_t X = x + k * scale + dx + (pass ? 0 : 1), Y = y0 + r * scale + dy + (pass ? 0 : 1);
              if (X >= 0 && X < kW && Y >= 0 && Y < kH) px[size_t(Y * kW + X)] = pass ? ink : shadow;
            }
        }
      x += (g.width + 1) * scale;
    }
  }
}

int32_t TextWidth(const char* text, int32_t scale) {
  int32_t w = 0;
  for (const char* c = text; *c; c++) {
    const uint8_t code = QvTestDemoVwfCode(*c);
    QvTestDemoGlyph g{};
    w += (*c != ' ' && code && QvTestDemoFontGlyph(int32_t(code) - 0xA0, &g)) ? (g.width + 1) * scale : 4 * scale;
  }
  return w - scale;
}

void PutWord(std::vector<uint8_t>& t, size_t k, uint16_t v) {
  t[2 * k] = uint8_t(v);
  t[2 * k + 1] = uint8_t(v >> 8);
}

uint16_t Bgr(int r, int g, int b) { return uint16_t((r >> 3) | (g >> 3) << 5 | (b >> 3) << 10); }

}  // namespace

std::vector<uint8_t> QvTestDemoTitleEmblem() {
  std::vector<uint8_t> px(size_t(kW * kH), kQvTestDemoTitlePanel);
  // A frame two pixels wide, one pixel in, with cut corners.
  for (int32_t y = 0; y < kH; y++)
    for (int32_t x = 0; x < kW; x++) {
      const int32_t edge = std::min(std::min(x, kW - 1 - x), std::min(y, kH - 1 - y));
      const int corner = std::min(x, kW - 1 - x) + std::min(y, kH - 1 - y) < 6;
      if (edge == 0 || corner) px[size_t(y * kW + x)] = kQvTestDemoTitlePlane;
      else if (edge <= 2) px[size_t(y * kW + x)] = kQvTestDemoTitleFrame;
    }
  const char* name = "ORRINDALE";
  Text(px, name, (kW - TextWidth(name, 2)) / 2, 20, 2, kQvTestDemoTitleLetters, kQvTestDemoTitleShadow);
  for (int32_t x = 24; x < kW - 24; x++) px[size_t(46 * kW + x)] = kQvTestDemoTitleFrame;
  const char* hint = "PRESS START";
  Text(px, hint, (kW - TextWidth(hint, 1)) / 2, 60, 1, kQvTestDemoTitleHint, 0);
  return px;
}

QvTestFieldLocation QvTestDemoTitleLocationMake(const QvTestFieldLocation& yard) {
  QvTestFieldLocation t = yard;
  t.location = kQvTestDemoTitle;
  t.rom.location = uint32_t(kQvTestDemoTitle);
  t.script_index = kTitleScript;
  t.script = TitleScript();
  t.rom.zones.clear();
  return t;
}

QvTestLocationPlaced QvTestDemoTitleRomPut(QvTestRom& rom, const QvTestFieldLocation& yard) {
  return QvTestLocationPut(rom, QvTestFieldLocationRecord(QvTestDemoTitleLocationMake(yard)), kTitleData);
}

void QvTestDemoTitleAdd(QvTestContainer& c, const QvTestRom& rom, const QvTestFieldLocation& yard,
                        const QvTestLocationPlaced& placed) {
  std::set<std::pair<uint32_t, uint32_t>> have;
  for (const QvTestAsset& e : c.assets) have.insert({e.kind, e.index});
  for (QvTestAsset& e : QvTestFieldLocationContainer(QvTestDemoTitleLocationMake(yard)).assets)
    if (have.insert({e.kind, e.index}).second) c.assets.push_back(std::move(e));
  QvTestLzPacketsAdd(c, rom, placed);
}

void QvTestDemoTitlePack(QvTestTablePack& p) {
  for (QvTestPackTable& t : p.tables)
    if (t.name.rfind("qvTitle", 0) == 0 || t.name.rfind("qvCred", 0) == 0) std::fill(t.data.begin(), t.data.end(), 0);
  auto table = [&](const char* name) -> std::vector<uint8_t>& { return QvTestPackTableFind(p, name)->data; };
  auto define = [&](const char* name, int64_t v) {
    if (QvTestPackDefine* d = QvTestPackDefineFind(p, name)) d->value = v;
  };
  for (const char* name : {"QV_TITLE_SEED_IP", "QV_TITLE_SEED_RET", "QV_TITLE_SEED_SNDBUSY", "QV_TITLE_SEED_SNDCUR",
                           "QV_TITLE_SEED_SNDREQ", "QV_TITLE_SCRIPT_BASE", "QV_TITLE_PKG_BASE", "QV_CRED_TEXT_BASE",
                           "QV_TITLE_VRAM_BASE"})
    define(name, 0);
  // The fade-in (a step every 3 frames from black), the swing, the wait for
  // a button; the matrix and scroll, and the palette, to the display.
  std::vector<uint8_t>& task = table("qvTitleSeedTask");
  PutWord(task, 0, 0x347A);
  PutWord(task, 1, 0x5BCF);
  PutWord(task, 2, 0x5B99);
  std::vector<uint8_t>& vbl = table("qvTitleSeedVbl");
  PutWord(vbl, 0, 0x5C57);
  PutWord(vbl, 1, 0x388B);
  define("QV_TITLE_SEED_BRI", 0);
  define("QV_TITLE_SEED_BRIPER", 3);
  define("QV_TITLE_SEED_BRICNT", 3);
  // The swing at scale 256 (the plane pixel for pixel), an amplitude that
  // counts down to rest over four seconds.
  PutWord(table("qvTitleSeedReg"), 0, 256);
  std::vector<uint8_t>& cell = table("qvTitleSeedCell");
  PutWord(cell, 6, 256);
  PutWord(cell, 9, 256);
  PutWord(cell, 14, 240);
  std::vector<uint8_t>& sine = table("qvTitleSin");
  for (size_t k = 0; k < sine.size(); k++)
    sine[k] = uint8_t(std::lround(255.0 * std::fabs(std::sin(2.0 * M_PI * double(k) / 1024.0))));
  std::vector<uint8_t>& pal = table("qvTitleSeedPalShadow");
  // The backdrop is the plane's colour too: where the swing turns the
  // plane's edge into the picture, the dark blue goes on.
  const uint16_t colours[7] = {Bgr(8, 16, 48),     Bgr(8, 16, 48), Bgr(24, 40, 112), Bgr(232, 184, 64),
                               Bgr(248, 248, 232), Bgr(8, 8, 40),  Bgr(248, 216, 120)};
  for (size_t k = 0; k < 7; k++) PutWord(pal, k, colours[k]);
  // The emblem in the mode-7 tables: its 8 x 8 tiles, the same ones once;
  // tile 0 is the plane around it.
  const std::vector<uint8_t> px = QvTestDemoTitleEmblem();
  std::vector<uint8_t>& chr = table("qvTitleM7Chr");
  std::vector<uint8_t>& map = table("qvTitleM7Map");
  std::map<std::vector<uint8_t>, uint8_t> tiles;
  tiles[std::vector<uint8_t>(64, kQvTestDemoTitlePlane)] = 0;
  memset(chr.data(), kQvTestDemoTitlePlane, 64);
  for (int32_t r = 0; r < kQvTestDemoTitleRows; r++)
    for (int32_t col = 0; col < kQvTestDemoTitleCols; col++) {
      std::vector<uint8_t> t(64);
      for (int32_t y = 0; y < 8; y++)
        for (int32_t x = 0; x < 8; x++) t[size_t(8 * y + x)] = px[size_t((8 * r + y) * kW + 8 * col + x)];
      auto it = tiles.find(t);
      uint8_t id;
      if (it != tiles.end()) {
        id = it->second;
      } else {
        id = uint8_t(tiles.size());
        if (64 * (size_t(id) + 1) > chr.size()) id = 0;  // no room: the plane
        else memcpy(chr.data() + 64 * size_t(id), t.data(), 64);
        tiles[t] = id;
      }
      map[size_t(r * kQvTestDemoTitleCols + col)] = id;
    }
  define("QV_TITLE_M7_TILES", int64_t(std::min(tiles.size(), chr.size() / 64)));
  define("QV_TITLE_M7_MAP_R0", kQvTestDemoTitleRow0);
  define("QV_TITLE_M7_MAP_C0", kQvTestDemoTitleCol0);
  define("QV_TITLE_M7_MAP_W", kQvTestDemoTitleCols);
  define("QV_TITLE_M7_MAP_H", kQvTestDemoTitleRows);
  // The swing turns the emblem about its middle.
  define("QV_TITLE_M7_X", kQvTestDemoTitleCol0 * 8 + kW / 2);
  define("QV_TITLE_M7_Y", kQvTestDemoTitleRow0 * 8 + kH / 2);
}
