/*
 * Holds one made-up party and its gear in constant tables and writes them out in each form the
 * demo needs: script pokes, ROM bytes, a table pack, the program's own tables and work RAM. The
 * routes share kMembers and kGear, so a stat or name changed there reaches all that use it.
 * QvTestDemoPartyWramPut copies the character records from qvCharBase, so that table has to be
 * loaded first, for instance by QvTestDemoPartyTablesLoad. The pack functions overwrite tables
 * that must already exist in the pack.
 */
#include "support/demo_party.h"

#include <array>
#include <cstring>
#include <vector>

#include "data/table_registry.h"
#include "field/wram.h"
#include "render/text_font.h"
#include "support/demo_chrome.h"
#include "support/demo_font.h"

namespace {

// C0/67D7 (op $4A): one byte at a 24-bit address.
void Poke(QvTestScript& sc, uint32_t addr, uint8_t v) {
  // The address goes in low byte first: 0x7E2980 becomes 80 29 7E, then the value.
  sc.Ops({0x4A, uint8_t(addr), uint8_t(addr >> 8), uint8_t(addr >> 16), v});
}

// The records store HP, MP and next in 16 bits, exp in 24 and the rest in single bytes, so values
// must fit those widths. The gear ids should have rows in kGear; 0 stands for an empty accessory
// slot.
struct Member {
  int32_t level, hp, hpMax, mp, mpMax;
  uint8_t stats[7];  // power, stamina, speed, magic, hit, evade, magic defence
  uint32_t exp;
  int32_t next;
  uint8_t armour, helm, weapon, accessory;
};
// Penna's HP is under a tenth of her maximum: her panel shows it in the warning colour.
constexpr Member kMembers[kQvTestDemoPartySize] = {
    {12, 310, 342, 24, 30, {28, 22, 13, 8, 12, 9, 6}, 8240, 760, 95, 126, 3, 150},
    {11, 188, 251, 41, 48, {14, 15, 11, 25, 10, 12, 18}, 7315, 685, 96, 127, 20, 151},
    {10, 18, 205, 33, 36, {18, 16, 17, 14, 19, 15, 11}, 6102, 898, 97, 128, 40, 0},
};

// The id picks both the 11-byte name slot and the entry in the power table. A name has room for 10
// characters after its icon; longer ones are cut.
struct Gear {
  uint8_t id;
  uint8_t icon;  // 0x20-0x29: its icon; 0xEF none
  const char* name;
  uint8_t power;  // attack of a weapon, defence of armour
};
constexpr Gear kGear[] = {
    {3, 0x20, "Iron Blade", 30},  {20, 0x21, "Ash Staff", 40},  {40, 0x22, "Reed Bow", 45},
    {95, 0x23, "Hide Vest", 12},  {96, 0x23, "Wool Robe", 8},   {97, 0x23, "Scale Coat", 10},
    {126, 0x24, "Cap", 6},        {127, 0x24, "Hood", 5},       {128, 0x24, "Circlet", 7},
    {150, 0x25, "Amber Ring", 0}, {151, 0x25, "Moon Charm", 0},
};

// An id without a row in kGear counts as 0, so gear given to a member but not listed there adds
// nothing to attack or defence.
int32_t Power(uint8_t id) {
  for (const Gear& g : kGear)
    if (g.id == id) return g.power;
  return 0;
}

// Attack and defence as the stats refresh of a menu opening computes them
// from the gear (no bonus sets): members 1 and 2 by weapon and hit, the
// others by weapon and power; defence the two armour slots and stamina.
int32_t Attack(int32_t m, const Member& k) {
  // Integer division drops the remainder. Member 1: (40 + 10) * 2 / 3 = 33; member 2: (45 + 19) *
  // 2 / 3 = 42; member 0 by the other formula: (30 * 5 + 28 * 12) / 9 = 54.
  if (m == 1 || m == 2) return (Power(k.weapon) + k.stats[4]) * 2 / 3;
  return (Power(k.weapon) * 5 + k.stats[0] * 12) / 9;
}
// Member 0: 12 + 6 + 22 = 40.
int32_t Defence(const Member& k) { return Power(k.armour) + Power(k.helm) + k.stats[1]; }
// Used both for the pack's QVROMCC_BASE and for the names put in the ROM image, so the two agree
// on where a name lies. Item 3 is at 0x0C0B5E + 33 = 0x0C0B7F.
constexpr uint32_t kNamesAt = 0x0C0B5E;
constexpr uint32_t kPartyFlag = 0x7F00F0;  // set once the party is given (a byte the demo uses for nothing else)  // the item names of 11 bytes

// The three runs follow one another without a gap, 26 capitals, 26 small letters and then the
// digits, so 'b' is 0xBB and '0' is 0xD4.
uint8_t TextCode(char ch) {
  if (ch >= 'A' && ch <= 'Z') return uint8_t(0xA0 + (ch - 'A'));
  if (ch >= 'a' && ch <= 'z') return uint8_t(0xBA + (ch - 'a'));
  if (ch >= '0' && ch <= '9') return uint8_t(0xD4 + (ch - '0'));
  return 0xEF;  // a blank
}

// The lookup's result is dereferenced unchecked, so the name must be in the pack. Define below
// skips a name it can't find.
QvTestPackTable& Table(QvTestTablePack& p, const char* name) { return *QvTestPackTableFind(p, name); }
void Define(QvTestTablePack& p, const char* name, int64_t v) {
  if (QvTestPackDefine* d = QvTestPackDefineFind(p, name)) d->value = v;
}
// Low byte first, bits above 16 dropped: 342 (0x0156) is stored as 56 01. The caller sees to it
// that at + 1 is inside the data.
void Put16(std::vector<uint8_t>& d, size_t at, uint32_t v) {
  d[at] = uint8_t(v);
  d[at + 1] = uint8_t(v >> 8);
}

// Fills eight records of 80 bytes, so the table must hold at least 640. The clear at the start
// leaves each byte not named below at zero.
void CharBase(QvTestTablePack& p) {
  std::vector<uint8_t>& d = Table(p, "qvCharBase").data;
  std::fill(d.begin(), d.end(), 0);
  for (int32_t m = 0; m < 8; m++) {
    const size_t r = size_t(80 * m);
    d[r] = uint8_t(m);
    // Past the party's end the reference falls back on member 0 only to stay inside the array;
    // those records take nothing from it.
    const Member& k = kMembers[m < kQvTestDemoPartySize ? m : 0];
    if (m >= kQvTestDemoPartySize) {
      // A record without a member keeps its number and level 1, and is otherwise zero.
      d[r + 18] = 1;
      continue;
    }
    Put16(d, r + 3, uint32_t(k.hp));
    Put16(d, r + 5, uint32_t(k.hpMax));
    Put16(d, r + 7, uint32_t(k.mp));
    Put16(d, r + 9, uint32_t(k.mpMax));
    // The seven stats are stored twice, at +11 to +17 and at +54 to +60, and both copies start out
    // equal.
    for (size_t s = 0; s < 7; s++) d[r + 11 + s] = d[r + 54 + s] = k.stats[s];
    d[r + 18] = uint8_t(k.level);
    d[r + 19] = uint8_t(k.exp);
    d[r + 20] = uint8_t(k.exp >> 8);
    d[r + 21] = uint8_t(k.exp >> 16);
    d[r + 39] = k.armour;
    d[r + 40] = k.helm;
    d[r + 41] = k.weapon;
    d[r + 42] = k.accessory;
    Put16(d, r + 43, uint32_t(k.next));
    // Attack, defence and the second copy of the maximum HP are worked out here with the formulas
    // of the stats refresh, so the record agrees with its own gear from the start.
    d[r + 61] = uint8_t(Attack(m, k));
    d[r + 62] = uint8_t(Defence(k));
    Put16(d, r + 63, uint32_t(k.hpMax));
  }
}

// The equipment tables the stats refresh reads: no bonus sets, the seven
// stats in their own order capped at 99, everyone may wear everything.
void GearTables(QvTestTablePack& p) {
  // Overwrites the whole table and returns its data, so that a caller can go on to set single
  // entries.
  auto fill = [&](const char* name, uint8_t v) {
    std::vector<uint8_t>& d = Table(p, name).data;
    std::fill(d.begin(), d.end(), v);
    return &d;
  };
  fill("qvEqBonusIdx", 0);
  fill("qvEqBonusSet", 0);
  fill("qvEqMask", 0xFF);
  fill("qvEqRuen", 0);
  std::vector<uint8_t>& power = *fill("qvEqPower", 0);
  for (const Gear& g : kGear)
    if (g.id < power.size()) power[g.id] = g.power;
  std::vector<uint8_t>& off = *fill("qvEqStatOff", 0);
  for (size_t k = 0; k < 7; k++) off[k] = uint8_t(k);
  fill("qvEqStatCap", 99);
  // The four offsets are 39 to 42, where CharBase puts armour, helm, weapon and accessory, and the
  // pairs in range follow the same order: armour ids 95 to 97 fall in 91, 124 and weapon ids 3 to
  // 40 in 1, 90. Moving a slot in the record means changing it here too.
  const uint8_t sheet[4] = {0x27, 0x28, 0x29, 0x2A}, range[8] = {91, 124, 124, 148, 1, 90, 149, 189};
  memcpy(Table(p, "qvEqSheetOff").data.data(), sheet, 4);
  memcpy(Table(p, "qvEqRange").data.data(), range, 8);
}

void GearNames(QvTestTablePack& p) {
  std::vector<uint8_t>& d = Table(p, "qvRomCC").data;
  // All 256 names start blank, icon byte included, so short names are padded and ids without gear
  // show nothing. "Hood" fills bytes 1 to 4 and leaves 5 to 10 at 0xEF.
  std::fill(d.begin(), d.begin() + 11 * 256, 0xEF);
  for (const Gear& g : kGear) {
    uint8_t* n = d.data() + 11 * g.id;
    n[0] = g.icon;
    for (size_t k = 0; g.name[k] && k < 10; k++) n[1 + k] = TextCode(g.name[k]);
  }
  Define(p, "QVROMCC_BASE", kNamesAt);
}

// ---- Pictures ----

using Art8 = std::array<const char*, 8>;  // '.' index 0, digits the index

// Sword, staff, bow, vest, helm, ring (items and the members' attack
// icons), then three spare marks.
constexpr Art8 kIcons[10] = {
    {"......31", ".....313", "....313.", "1..313..", ".1313...", "..41....", ".4.41...", "4...1..."},
    {"....555.", "...5..5.", "....555.", "....4...", "...4....", "..4.....", ".4......", "4......."},
    {".44....2", "4..4..2.", "4...42..", "4...2...", "4..2.4..", "4.2..4..", "42...4..", ".4444..."},
    {".77..77.", "7777777.", "7777777.", ".77777..", ".77777..", ".77777..", ".77777..", "........"},
    {"..2222..", ".232232.", "22222222", "2......2", "2......2", "........", "........", "........"},
    {"...66...", "..6..6..", "...55...", "..5..5..", ".5....5.", ".5....5.", "..5..5..", "...55..."},
    {"........", "..888...", ".88888..", ".88888..", "..888...", "........", "........", "........"},
    {"........", "...3....", "..333...", "...3....", "........", "........", "........", "........"},
    {"........", "........", "..88....", "..88....", "........", "........", "........", "........"},
    {"........", "........", "........", "........", "........", "........", "........", "........"},
};
// Indexed by the digits in kIcons, so a new digit there needs a row here. PageColours halves rows
// 3 to 8 for the dimmed icons.
constexpr uint8_t kIconColours[9][3] = {{0, 0, 0},       {40, 40, 48},   {150, 150, 160},
                                        {240, 240, 240}, {130, 90, 40},  {230, 190, 60},
                                        {200, 60, 60},   {80, 170, 80},  {80, 120, 220}};

void Icons(QvTestTablePack& p) {
  std::vector<uint8_t>& t = Table(p, "gen_opt0_icon_tiles").data;
  for (size_t i = 0; i < 10; i++)
    for (size_t y = 0; y < 8; y++)
      for (size_t x = 0; x < 8; x++) {
        const char ch = kIcons[i][y][x];
        // One byte a pixel and 64 an icon: icon 2, row 1, column 3 is byte 128 + 8 + 3 = 139.
        t[64 * i + 8 * y + x] = ch == '.' ? 0 : uint8_t(ch - '0');
      }
  std::vector<uint8_t>& pal = Table(p, "gen_opt0_pal0").data;
  std::fill(pal.begin(), pal.end(), 0);
  for (size_t i = 1; i < 9; i++) {
    memcpy(pal.data() + 4 * i, kIconColours[i], 3);
    // Four bytes a colour, the last set to 0xFF. Colour 0, the drawings' '.', keeps the zero from
    // the fill.
    pal[4 * i + 3] = 0xFF;
  }
}

// Colours of the menu chrome palette that the page draws with: row 1
// colours 5-7 the HP warning (the font's shadow, middle and stroke), row 5
// the same dimmed, row 4 colours 3-8 the dimmed icons. The chrome's own
// colours are the chrome's (demo_chrome.h).
void PageColours(std::vector<uint8_t>& d) {
  auto set = [&](int row, int index, uint8_t r, uint8_t g, uint8_t b) {
    // Three bytes a colour and 16 colours a row: row 5, colour 7 starts at byte 3 * 87 = 261. Only
    // the listed entries change, so the table is not cleared here.
    uint8_t* e = d.data() + 3 * (16 * row + index);
    e[0] = r, e[1] = g, e[2] = b;
  };
  set(1, 5, 40, 8, 8);
  set(1, 6, 150, 40, 40);
  set(1, 7, 255, 96, 88);
  set(5, 5, 30, 8, 8);
  set(5, 6, 100, 30, 30);
  set(5, 7, 170, 70, 64);
  // The index stays the same as in the icon palette, at half brightness: colour 5 goes from 230,
  // 190, 60 to 115, 95, 30.
  for (int i = 3; i < 9; i++) set(4, i, uint8_t(kIconColours[i][0] / 2), uint8_t(kIconColours[i][1] / 2),
                                  uint8_t(kIconColours[i][2] / 2));
}

// Six 16 x 16 icons of the ribbon (equipment, items, techs, config, form,
// save), grey and lit, and the arrow that points up at the option.
using Art16 = std::array<const char*, 16>;
constexpr Art16 kRibbon[6] = {
    {"................", "...........##...", "..........###...", ".........###....", "........###.....",
     ".......###......", "......###.......", ".#...###........", "..#.###.........", "...###..........",
     "...##...........", "..#.#...........", ".#...#..........", "#...............", "................",
     "................"},
    {"................", ".....######.....", "....#......#....", "....#......#....", "..############..",
     "..#..........#..", "..#..........#..", "..#....##....#..", "..#....##....#..", "..#..........#..",
     "..#..........#..", "..#..........#..", "..############..", "................", "................",
     "................"},
    {"................", ".......##.......", ".......##.......", "......####......", "......####......",
     "##############..", ".############...", "...########.....", "....######......", "...###..###.....",
     "...##....##.....", "..##......##....", "..#........#....", "................", "................",
     "................"},
    {"................", "......####......", "...#..####..#...", "..###.####.###..", "...##########...",
     "....###..###....", ".####......####.", ".####......####.", "....###..###....", "...##########...",
     "..###.####.###..", "...#..####..#...", "......####......", "................", "................",
     "................"},
    {"................", "...##......##...", "..####....####..", "..####....####..", "...##......##...",
     "..####....####..", ".######..######.", ".######..######.", ".######..######.", "..####....####..",
     "..##.##..##.##..", "..##.##..##.##..", "................", "................", "................",
     "................"},
    {"................", "..###########...", "..#..#####..##..", "..#..#####...#..", "..#..#####...#..",
     "..#..........#..", "..#.########.#..", "..#.#......#.#..", "..#.#......#.#..", "..#.#......#.#..",
     "..#.#......#.#..", "..############..", "................", "................", "................",
     "................"},
};

void RibbonIcons(QvTestTablePack& p) {
  std::vector<uint8_t>& base = Table(p, "qvMenuIconBase").data;
  std::vector<uint8_t>& sel = Table(p, "qvMenuIconSel").data;
  std::fill(base.begin(), base.end(), 0);
  std::fill(sel.begin(), sel.end(), 0);
  for (size_t i = 0; i < 6; i++)
    for (size_t y = 0; y < 16; y++)
      for (size_t x = 0; x < 16; x++) {
        if (kRibbon[i][y][x] != '#') continue;
        // Four bytes a pixel make 1024 an icon: icon 1, row 1, column 5 is at 1024 + 4 * 21 =
        // 1108. Both tables use the same offset, so the grey and lit icons have the same shape.
        const size_t at = 1024 * i + 4 * (16 * y + x);
        const uint8_t grey[4] = {28, 34, 72, 255}, lit[4] = {255, 226, 120, 255};
        memcpy(base.data() + at, grey, 4);
        memcpy(sel.data() + at, lit, 4);
      }
  std::vector<uint8_t>& arrow = Table(p, "qvMenuArrow").data;
  std::fill(arrow.begin(), arrow.end(), 0);
  // Each row is two pixels wider than the one above: row 2 has column 7 alone, row 7 has columns 2
  // to 12. With y at most 7 the unsigned left edge can't drop below 2.
  for (size_t y = 2; y < 8; y++)
    for (size_t x = 7 - (y - 2); x <= 7 + (y - 2); x++) {
      const uint8_t white[4] = {250, 250, 250, 255};
      memcpy(arrow.data() + 4 * (16 * y + x), white, 4);
    }
}

// The tech screen's three tabs (single, double, triple): 16 x 16 rounded
// plates with one, two and three dots, the selected one gold, the others
// slate, side by side over the page.
void TechTabs(QvTestTablePack& p) {
  std::vector<uint8_t>& tiles = Table(p, "techTabTiles").data;
  std::fill(tiles.begin(), tiles.end(), 0);
  for (int32_t t = 0; t < 3; t++)
    for (int32_t y = 0; y < 16; y++)
      for (int32_t x = 0; x < 16; x++) {
        // The corner pixels keep index 0 from the fill, which rounds the plate.
        const bool corner = (x == 0 || x == 15) && (y == 0 || y == 15);
        if (corner) continue;
        uint8_t v = (x == 0 || x == 15 || y == 0 || y == 15) ? 1 : 2;
        for (int32_t d = 0; d <= t; d++) {
          const int32_t cx = 8 + 4 * (2 * d - t);
          if (y >= 7 && y <= 8 && x >= cx - 1 && x <= cx) v = 3;
        }
        // A tab is stored as four 8 x 8 quarters, upper left, upper right, lower left, lower
        // right, not as 16-pixel rows. Tab 1, x 9, y 3 lands at 256 + 64 + 24 + 1 = 345.
        const int32_t q = (y >= 8 ? 2 : 0) + (x >= 8 ? 1 : 0);
        tiles[size_t(256 * t + 64 * q + 8 * (y & 7) + (x & 7))] = v;
      }
  std::vector<uint8_t>& pal = Table(p, "techTabPal").data;
  std::fill(pal.begin(), pal.end(), 0);
  const uint8_t colours[2][4][3] = {{{0, 0, 0}, {250, 240, 200}, {200, 150, 40}, {60, 30, 0}},
                                    {{0, 0, 0}, {150, 160, 190}, {60, 70, 110}, {20, 24, 40}}};
  // The two colour sets lie 16 colours apart, gold first: colour 2 of the slate set is at byte 3 *
  // 18 = 54.
  for (size_t set = 0; set < 2; set++)
    for (size_t i = 1; i < 4; i++) memcpy(pal.data() + 3 * (16 * set + i), colours[set][i], 3);
  std::vector<uint8_t>& x = Table(p, "techTabX").data;
  // The tabs start at x 168, 188 and 208, so plates of 16 pixels stand 4 apart.
  for (size_t t = 0; t < 3; t++) Put16(x, 2 * t, uint32_t(168 + 20 * t));
  Define(p, "TECH_TAB_Y", 24);
}

}  // namespace

void QvTestDemoPartyPokes(QvTestScript& sc) {
  // C0/63E6 (op $16): on only while the party's flag is clear, so that a
  // later load (the menu's close reloads the yard) keeps the gold as it is.
  const int32_t test = sc.Ops({0x16, uint8_t(kPartyFlag & 0xFF), 0x00, 0x00, 0x00});
  // Nine slots: the members' numbers in order, then 0x80 in each slot left over.
  for (uint32_t e = 0; e < 9; e++) Poke(sc, 0x7E2980 + e, e < uint32_t(kQvTestDemoPartySize) ? uint8_t(e) : 0x80);
  // A tenth of the maximum HP, rounded down: 34, 25 and 20. The third member's 18 HP is under her
  // 20, which brings up the warning colour. The entries are two bytes apart and the poke sets the
  // low one.
  for (int32_t m = 0; m < kQvTestDemoPartySize; m++)
    Poke(sc, 0x7E0D38 + 2 * uint32_t(m), uint8_t(kMembers[m].hpMax / 10));
  Poke(sc, 0x7E2C53, uint8_t(kQvTestDemoGold));
  Poke(sc, 0x7E2C54, uint8_t(kQvTestDemoGold >> 8));
  Poke(sc, 0x7E2C55, uint8_t(kQvTestDemoGold >> 16));
  // The clock is kept as decimal digits, units before tens: 47 minutes would be 7, then 4. Minutes
  // and hours must each stay under 100.
  Poke(sc, 0x7E0402, uint8_t(kQvTestDemoPlayMinutes % 10));
  Poke(sc, 0x7E0403, uint8_t(kQvTestDemoPlayMinutes / 10));
  Poke(sc, 0x7E0404, uint8_t(kQvTestDemoPlayHours % 10));
  Poke(sc, 0x7E0405, uint8_t(kQvTestDemoPlayHours / 10));
  // Setting the flag is itself inside the skipped stretch, so the pokes run once and a later load
  // passes over them all.
  Poke(sc, kPartyFlag, 1);
  // The distance counts from its own byte to the end of the pokes. Three members make 20 pokes of
  // 5 bytes, so it is 101. It has to fit in one byte, which limits how many pokes can be added.
  sc.code[size_t(test + 4)] = uint8_t(sc.Here() - (test + 4));  // else on past the pokes
}

// Writes the names in the same layout as GearNames, so a change to one belongs in the other. Here
// only the slots of listed gear are touched, each blanked first so that a short name is padded.
void QvTestDemoMenuRomPut(QvTestRom& rom) {
  for (int32_t kind = 0; kind < 8; kind++) QvTestRomPut8(rom, 0x3FCF33 + kind, 100);
  for (const Gear& g : kGear) {
    const int32_t at = int32_t(kNamesAt) + 11 * g.id;
    for (int32_t k = 0; k < 11; k++) QvTestRomPut8(rom, at + k, 0xEF);
    QvTestRomPut8(rom, at, g.icon);
    for (int32_t k = 0; g.name[k] && k < 10; k++) QvTestRomPut8(rom, at + 1 + k, TextCode(g.name[k]));
  }
}

// Each step fills tables of its own, so their order is free. The pack must already hold the tables
// at full size, since the steps write into them without resizing.
void QvTestDemoPartyPackPut(QvTestTablePack& p) {
  CharBase(p);
  GearTables(p);
  GearNames(p);
  Icons(p);
  PageColours(Table(p, "qvMenuChromePal").data);
  RibbonIcons(p);
  TechTabs(p);
}

void QvTestDemoPartyTablesLoad() {
  QvTestTablePack p = QvTestTablePackMake();
  QvTestDemoChromeSet(p);
  // Comes after the chrome, so that the colours PageColours sets in qvMenuChromePal are the ones
  // that stay.
  QvTestDemoPartyPackPut(p);
  for (const char* name : {"qvCharBase", "qvRomCC", "qvEqBonusIdx", "qvEqBonusSet", "qvEqMask", "qvEqRuen",
                           "qvEqPower", "qvEqStatOff", "qvEqStatCap", "qvEqSheetOff", "qvEqRange", "gen_opt0_icon_tiles", "gen_opt0_pal0", "qvMenuChromePal",
                           "qvMenuChromeSavePal", "qvMenuChromeTile", "qvMenuChromeRibbonTM", "qvMenuIconBase",
                           "qvMenuIconSel", "qvMenuArrow", "qvMenuWinList", "techTabTiles", "techTabPal", "techTabX"}) {
    const QvTableDesc* d = QvTableDescFind(name);
    const QvTestPackTable* t = QvTestPackTableFind(p, name);
    // A table that is unknown to either side or differs in size is passed over without a message
    // and keeps its old contents; the size test also keeps the copy within its destination. A new
    // table must be added to the list above to be loaded at all.
    if (d && t && t->data.size() == d->size) memcpy(d->dest, t->data.data(), d->size);
  }
  for (const char* name : {"QVROMCC_BASE", "QV_MENU_CHROME_TILE0", "TECH_TAB_Y"}) {
    const QvTableDefine* d = QvTableDefineFind(name);
    const QvTestPackDefine* v = QvTestPackDefineFind(p, name);
    if (!d || !v || !d->dest) continue;
    // The destination is written at the width its type gives; a define of another type is left as
    // it was.
    if (d->type == kQvDefineUint32) *static_cast<uint32_t*>(d->dest) = uint32_t(v->value);
    if (d->type == kQvDefineInt32) *static_cast<int32_t*>(d->dest) = int32_t(v->value);
  }
}

// Sets the same party, HP, gold and clock bytes as QvTestDemoPartyPokes, but directly, and adds
// the character records. It does not set the party flag. The records come from qvCharBase as it
// stands at the call.
void QvTestDemoPartyWramPut(QvWram* w) {
  for (uint32_t k = 0; k < sizeof qvCharBase; k++) QvWramWrite8(w, 0x7E2600 + k, qvCharBase[k]);
  for (uint32_t e = 0; e < 9; e++) QvWramWrite8(w, 0x7E2980 + e, e < uint32_t(kQvTestDemoPartySize) ? e : 0x80);
  for (int32_t m = 0; m < kQvTestDemoPartySize; m++)
    QvWramWrite16(w, 0x7E0D38 + 2 * uint32_t(m), uint32_t(kMembers[m].hpMax / 10));
  // The gold's 24 bits are split into a 16-bit write and a byte, covering the same three addresses
  // as the pokes.
  QvWramWrite16(w, 0x7E2C53, kQvTestDemoGold & 0xFFFF);
  QvWramWrite8(w, 0x7E2C55, kQvTestDemoGold >> 16);
  QvWramWrite8(w, 0x7E0402, uint32_t(kQvTestDemoPlayMinutes % 10));
  QvWramWrite8(w, 0x7E0403, uint32_t(kQvTestDemoPlayMinutes / 10));
  QvWramWrite8(w, 0x7E0404, uint32_t(kQvTestDemoPlayHours % 10));
  QvWramWrite8(w, 0x7E0405, uint32_t(kQvTestDemoPlayHours / 10));
}
