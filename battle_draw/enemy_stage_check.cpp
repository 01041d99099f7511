// The enemy-staging self-check: four enemies' graphics headers and three
// idle frames with their cells, read from the ROM.
#include <cstdio>
#include <cstring>

#include "battle/battle_rom_enemy.h"
#include "battle_draw/self_checks.h"

namespace {

// The expected header of one enemy. Two names differ from the reader's: frameTable is compared
// with its secondTable, and tileTable with its frames.
struct HeaderWant {
  const char* name;
  int32_t id;
  uint8_t animIndex;
  uint32_t poseTable, frameTable, tileTable, gfx;
  int32_t stride;
};
constexpr HeaderWant kHeaders[4] = {
    {"brux", 146, 0x57, 0xE472C0, 0xE4BF09, 0xE30000, 0xDF0000, 40},
    {"wyrmel", 30, 0x2A, 0xE45F50, 0xE4BA24, 0xDD4628, 0xD6C77E, 36},
    {"mossel", 94, 0x30, 0xE462F0, 0xE4BB0C, 0xDD8610, 0xD72AD8, 32},
    {"vexmire", 72, 0x26, 0xE45CE0, 0xE4B988, 0xDD7E68, 0xD70D18, 40},
};

// An idle frame, and the cells of the frame record that must lie inside the
// unpacked graphics.
struct IdleWant {
  const char* name;
  // nonEmpty is held against two results of the cell check, its return value and the count it
  // writes. For wyrmel both must be 16.
  int32_t id, pose, facing, frame, cells, nonEmpty;
};
constexpr IdleWant kIdles[2] = {{"wyrmel", 30, 4, 0, 0x17, 4, 16}, {"vexmire", 72, 1, 0, 0x00, 4, 10}};

const char* Verdict(int32_t pass) { return pass ? "BYTE-EXACT" : "MISMATCH"; }

}  // namespace

int32_t QvBattleEnemyStageCheck() {
  if (!QvBattleSelfCheckRom()) {
    printf("enemystagecheck: NO ROM (set QV_ROM) -> SKIP\n");
    fflush(stdout);
    // Nothing was compared: a skip, never a pass.
    return kQvSelfCheckSkip;
  }
  int32_t all = 1;
  {
    char line[160];
    // snprintf returns the length it wanted, so len is a valid offset only while the text fits.
    // The longest header line, with four BAD, is 59 characters.
    size_t len = size_t(snprintf(line, sizeof line, "enemystagecheck:"));
    int32_t pass = 1;
    for (const HeaderWant& h : kHeaders) {
      QvBattleEnemyRomHeader got{};
      const int32_t ok = QvBattleRomEnemyHeader(h.id, &got) && got.animIndex == h.animIndex &&
                         got.poseTable == h.poseTable && got.secondTable == h.frameTable &&
                         got.frames == h.tileTable && got.gfx == h.gfx && got.stride == h.stride;
      // Gathered with &= and no early exit, so that one bad header still leaves the other enemies'
      // results on the line.
      pass &= ok;
      len += size_t(snprintf(line + len, sizeof line - len, " %s=%s", h.name, ok ? "OK" : "BAD"));
    }
    all &= pass;
    printf("%s -> %s\n", line, Verdict(pass));
  }
  {
    char line[160];
    int32_t pass = 1;
    int32_t brux = QvBattleRomEnemyFrame(146, 1, 1);
    pass &= brux == 3;
    // The frame was judged above, so printing a negative one as 0xFF cannot change the verdict.
    if (brux < 0) brux = 255;
    size_t len = size_t(snprintf(line, sizeof line, "enemystagecheck-idle: brux=0x%02X", brux));
    for (const IdleWant& i : kIdles) {
      int32_t frame = QvBattleRomEnemyFrame(i.id, i.pose, i.facing), count = 0;
      const int32_t inside = QvBattleRomEnemyCellCheck(i.id, i.pose, i.facing, i.cells, &count);
      // The frame number, the count and the cells inside must all agree; a right frame with one
      // cell outside still fails.
      pass &= frame == i.frame && count == i.nonEmpty && inside == i.nonEmpty;
      if (frame < 0) frame = 255;
      len += size_t(snprintf(line + len, sizeof line - len, " %s=0x%02X(%d/%d)", i.name, frame, inside, count));
    }
    all &= pass;
    printf("%s -> %s\n", line, Verdict(pass));
  }
  fflush(stdout);
  // A mismatch in either part gives 1; the skip has left earlier with its own code.
  return all ? 0 : 1;
}
