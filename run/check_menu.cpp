// The menu checks: "--wingradtest" (the window styles' gradients),
// "--techtest" (a healing effect's amounts over a fixed table), "--equiptest"
// (derived stats against captures) and "--itemtest" (use, move and organize
// against a before and an after capture).
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "data/table_pack.h"
#include "field/wram.h"
#include "menu/menu_draw.h"
#include "menu/menu_services.h"
#include "run/check_files.h"
#include "run/check_services.h"
#include "run/run_checks.h"

// Prints the six styles' gradients for reading by eye and compares them with nothing: the code is
// 1 only when there is no command line or no source for the gradients.
int QvCheckWinGrad(int, char** argv, int) {
  static const char* const kStyles[6] = {"status", "item", "tech", "config", "form", "save"};
  if (!argv) return 1;  // every check is called from its command line
  // The styles' run lists come with the table pack: without it the
  // gradients would print flat as a result.
  if (!QvMenuDrawGet()->gradientGet && !QvTablePackPath()[0]) {
    printf("wingrad: no table pack is loaded\n");
    return 1;
  }
  for (int32_t style = 0; style < 6; style++) {
    printf("wingrad: opt%d %-6s", style, kStyles[style]);
    const int8_t* g = QvMenuGradientGet(style);
    // Equal neighbouring lines are joined into one run. Values 3, 3, 3, -1 at the start print as
    // 0..2:+3 and 3..3:-1. A null gradient skips the loop, which leaves the style's name alone on
    // its line.
    for (int32_t first = 0; g && first < kQvMenuGradientLines;) {
      int32_t last = first;
      while (last + 1 < kQvMenuGradientLines && g[last + 1] == g[first]) last++;
      printf(" %d..%d:%+d", first, last, int(g[first]));
      first = last + 1;
    }
    printf("\n");
  }
  return 0;
}

// The amounts are printed and not judged, so 0 says that the rows were run and not that the
// amounts are right.
int QvCheckTech(int, char**, int) {
  // Power ($0DBF), multiplier and flags ($0DC0), random index ($0D00).
  static const uint8_t kRows[12][3] = {
      {0x08, 0x05, 0x18}, {0x08, 0x05, 0x24}, {0x05, 0x05, 0x18}, {0x0A, 0x18, 0x33},
      {0x7F, 0x1F, 0x00}, {0x7F, 0x1F, 0x01}, {0x63, 0x1F, 0xFF}, {0x08, 0x05, 0xFB},
      {0x08, 0x05, 0xFC}, {0x08, 0x05, 0xFE}, {0xB2, 0x01, 0x00}, {0x8A, 0x03, 0x40},
  };
  const QvCheckServices* s = QvCheckServicesGet();
  if (!s->effectAmounts) return QvCheckNotPorted("--techtest", "QvMenuEffectAmounts");
  for (const auto& row : kRows) {
    int32_t a[6] = {0, 0, 0, 0, 0, 0};
    s->effectAmounts(s->user, row[0], row[1], row[2], a);
    printf("techamt: DBF=%02X DC0=%02X D00=%02X -> [%d, %d, %d, %d, %d, %d]\n", row[0], row[1], row[2], a[0], a[1],
           a[2], a[3], a[4], a[5]);
  }
  return 0;
}

int QvCheckEquip(int argc, char** argv, int index) {
  // Each capture is read and compared in turn: a bad one ends the check after
  // the sheets of the captures before it were printed.
  const QvCheckServices* s = QvCheckServicesGet();
  // differ counts differing bytes, except that a wrong HP word adds one however many of its two
  // bytes are off; matched counts sheets without a difference.
  int images = 0, sheets = 0, matched = 0, differ = 0;
  // The list of captures ends at the first argument that begins with '-', so an option after it is
  // not opened as a file.
  for (int i = index + 1; QvCheckArgGiven(argc, argv, i); i++) {
    std::vector<uint8_t> image;
    // The first 65,536 bytes are enough: the seven records of 80 bytes run from $2600 up to $2830.
    // A shorter file is refused before any record is read.
    if (!QvCheckReadFile(argv[i], long(kQvWramSize), &image, nullptr) || image.size() < 65536) {
      printf("equiptest: FAIL (cannot read %s)\n", argv[i]);
      return 2;
    }
    image.resize(kQvWramSize, 0);
    images++;
    for (int c = 0; c < 7; c++) {
      const uint8_t* r = image.data() + 0x2600 + 80 * c;
      // A record whose level byte is zero is passed over and counts neither as a sheet nor as a
      // difference.
      if (r[0x12] == 0) continue;
      if (!s->partyStatsCompute) return QvCheckNotPorted("--equiptest", "QvPartyStatsCompute");
      uint8_t ours[11] = {};
      s->partyStatsCompute(s->user, r, ours);
      int diffs = 0;
      // The routine's first nine bytes are held against $36-$3E of the same record, which the
      // capture already carries. The HP word at $3F follows on its own, low byte first: 2C 01 is
      // 300.
      for (int k = 0; k < 9; k++) diffs += ours[k] != r[0x36 + k];
      int hpOurs = ours[9] | (ours[10] << 8);
      int hpRom = r[0x3F] | (r[0x40] << 8);
      diffs += hpOurs != hpRom;
      sheets++;
      matched += diffs == 0;
      differ += diffs;
      printf("  char %d LV%-2d wpn=%02X hlm=%02X arm=%02X acc=%02X | ours %02X%02X%02X%02X%02X%02X%02X atk=%02X "
             "def=%02X hp=%d | rom %02X%02X%02X%02X%02X%02X%02X atk=%02X def=%02X hp=%d %s\n",
             c, r[0x12], r[0x29], r[0x27], r[0x28], r[0x2A], ours[0], ours[1], ours[2], ours[3], ours[4], ours[5],
             ours[6], ours[7], ours[8], hpOurs, r[0x36], r[0x37], r[0x38], r[0x39], r[0x3A], r[0x3B], r[0x3C],
             r[0x3D], r[0x3E], hpRom, diffs ? "DIFF" : "match");
    }
  }
  // Without a single sheet the check fails, so an empty list of captures or one with only zero
  // levels cannot pass.
  int pass = sheets > 0 && matched == sheets;
  printf("equiptest: %s (%d/%d sheets byte-identical over %d image(s), %d byte(s) differ)\n", pass ? "PASS" : "FAIL",
         matched, sheets, images, differ);
  return pass ? 0 : 1;
}

// Accepts a file of exactly the work-RAM size. The read stops at that size, but the length it
// reports is the file's own, so a longer file is refused too and the copy below has all its bytes.
static int ReadExact(const char* path, QvWram* w) {
  std::vector<uint8_t> bytes;
  long size = 0;
  if (!QvCheckReadFile(path, long(kQvWramSize), &bytes, &size) || size != long(kQvWramSize)) return 0;
  memcpy(w->bytes, bytes.data(), kQvWramSize);
  return 1;
}

// Compares the first eight entries of the two tables at $2400 and $2500; a difference further down
// the bag goes unnoticed.
static int BagSame(const QvWram* a, const QvWram* b) {
  for (uint32_t i = 0; i < 8; i++) {
    if (QvWramRead8(a, 0x7E2400 + i) != QvWramRead8(b, 0x7E2400 + i)) return 0;
    if (QvWramRead8(a, 0x7E2500 + i) != QvWramRead8(b, 0x7E2500 + i)) return 0;
  }
  return 1;
}

// Four steps share the scratch image w, while before and after stay as they were read and serve as
// its sources and as the expected results. The code is 2 for an unreadable capture and 1 for a
// failed step or an empty slot.
int QvCheckItem(int argc, char** argv, int index) {
  const char* beforePath = QvCheckArg(argc, argv, index + 1);
  const char* afterPath = QvCheckArg(argc, argv, index + 2);
  std::unique_ptr<QvWram> before(new (std::nothrow) QvWram{});
  std::unique_ptr<QvWram> after(new (std::nothrow) QvWram{});
  std::unique_ptr<QvWram> w(new (std::nothrow) QvWram{});
  if (!before || !after || !w || !ReadExact(beforePath, before.get()) || !ReadExact(afterPath, after.get())) {
    printf("itemtest: FAIL (cannot read wram files)\n");
    return 2;
  }
  const QvCheckServices* s = QvCheckServicesGet();
  if (!s->itemUse) return QvCheckNotPorted("--itemtest", "QvItemUse");
  // Both routines are looked for before the first step, so a run without one of them prints no
  // partial results.
  if (!QvMenuServicesGet()->inventorySort) return QvCheckNotPorted("--itemtest", "QvInventorySort");

  // USE: bag slot 1 on party slot 0 of the first image, against the second.
  *w = *before;
  // The item id is read before the use, which may empty the slot or change it; the report would
  // otherwise name the wrong item.
  uint8_t item = QvWramRead8(w.get(), 0x7E2401);
  uint8_t lead = QvWramRead8(w.get(), 0x7E2980);
  uint16_t hpBefore = QvWramRead16(w.get(), 0x7E2603);
  s->itemUse(s->user, w.get(), 1, 0);
  uint16_t hpAfter = QvWramRead16(w.get(), 0x7E2603);
  uint16_t hpCapture = QvWramRead16(after.get(), 0x7E2603);
  int bagSame = BagSame(w.get(), after.get());
  // The HP must equal the second capture's and the bag must match it as well: healing by the right
  // amount without taking the item from the bag is a failure.
  int usePass = hpAfter == hpCapture && bagSame;
  printf("  USE item %02X on char %02X: hp %d -> %d (capture %d), bag %s %s\n", item, lead, hpBefore, hpAfter,
         hpCapture, bagSame ? "match" : "DIFF", usePass ? "PASS" : "FAIL");

  // MOVE twice: the swap undoes itself.
  *w = *after;
  // A swap that did nothing would pass this step too. The single swap further down tells the two
  // apart, as long as the ids in slots 1 and 3 differ.
  QvInventorySwap(w.get(), 0, 2);
  QvInventorySwap(w.get(), 0, 2);
  int twicePass = BagSame(w.get(), after.get());
  printf("  MOVE swap 0<->2 twice: %s\n", twicePass ? "PASS (involution)" : "FAIL");

  // MOVE once: the two ids change places.
  uint8_t id1 = QvWramRead8(w.get(), 0x7E2401), id3 = QvWramRead8(w.get(), 0x7E2403);
  QvInventorySwap(w.get(), 1, 3);
  int oncePass = QvWramRead8(w.get(), 0x7E2401) == id3 && QvWramRead8(w.get(), 0x7E2403) == id1;
  printf("  MOVE swap 1<->3: %s\n", oncePass ? "PASS" : "FAIL");

  // ORGANIZE: the first capture read again, then sorted.
  static const uint8_t kSorted[5] = {0xBD, 0xC6, 0xC7, 0xC8, 0xD6};
  // w holds the second capture by now, with two slots swapped, so the unsorted bag has to be read
  // again.
  const int reread = ReadExact(beforePath, w.get());
  if (reread) QvInventorySort(w.get());
  // The result starts from the read and can only be cleared: one wrong id among the five fails the
  // step, and after a failed read the ids print as 00.
  int sortPass = reread;
  std::string ids;
  for (uint32_t i = 0; i < 5; i++) {
    // Two hex digits, a space and the closing zero fill the four bytes exactly.
    char hex[4];
    uint8_t id = reread ? QvWramRead8(w.get(), 0x7E2400 + i) : 0;
    snprintf(hex, sizeof hex, "%02X ", id);
    ids += hex;
    if (id != kSorted[i]) sortPass = 0;
  }
  printf("  ORGANIZE [D6 BD C6 C7 C8] -> [%s] (exp BD C6 C7 C8 D6) %s\n", ids.c_str(), sortPass ? "PASS" : "FAIL");

  // The steps do not stop at a failure, so each has printed its own verdict before they are joined
  // here.
  int pass = usePass && twicePass && oncePass && sortPass;
  printf("itemtest: %s\n", pass ? "PASS" : "FAIL");
  return pass ? 0 : 1;
}
