/*
 * Checks how a script op's class, length and chaining are worked out from its handler in a ROM
 * image. The tests put a handler address in the op's table entry and, where the code matters, 6502
 * bytes at image offset 0x010000 plus that address, then query the op with the image and its size.
 * The class goes by the address, while length and chaining come from scanning the code, with some
 * addresses known beforehand. Shortened sizes show which reads must stay inside the image.
 */
#include <gtest/gtest.h>

#include "battle/asc_op_table.h"
#include "support/asc_script_rom.h"

namespace {

int32_t Len(const QvTestRom& rom, int32_t op) { return QvAscOpLength(rom.data(), int32_t(rom.size()), op); }
int32_t Chains(const QvTestRom& rom, int32_t op) { return QvAscOpChains(rom.data(), int32_t(rom.size()), op); }

TEST(AscOpTable, ClassesComeFromTheHandler) {
  QvTestRom rom = QvTestRomMake();
  const struct {
    uint16_t handler;
    int32_t kind;
  } cases[] = {{0x4CF0, kQvAscOpTrackEnd}, {0x4CF7, kQvAscOpActionEnd}, {0x4D04, kQvAscOpPlay},
               {0x4E22, kQvAscOpPlay},     {0x4EA2, kQvAscOpPlay},      {0x56CC, kQvAscOpStrike},
               {0x5714, kQvAscOpPause},    {0x5756, kQvAscOpWait},      {0x594B, kQvAscOpSync},
               {0x5ADB, kQvAscOpShowDamage}, {0x9000, kQvAscOpPlain}};
  // The op numbers simply run up from 0x10, so the class can depend on nothing but the handler's
  // address.
  int32_t op = 0x10;
  for (const auto& c : cases) {
    QvTestAscOpHandler(rom, op, c.handler);
    EXPECT_EQ(QvAscOpKind(rom.data(), int32_t(rom.size()), op), c.kind) << std::hex << c.handler;
    op++;
  }
  EXPECT_EQ(QvAscOpHandler(rom.data(), int32_t(rom.size()), 219), -1);
  EXPECT_EQ(QvAscOpKind(rom.data(), int32_t(rom.size()), 219), kQvAscOpPlain);
}

TEST(AscOpTable, AHandlerEntryPastTheImageHasNone) {
  QvTestRom rom = QvTestRomMake();
  QvTestAscOpHandler(rom, 5, 0x4CF0);
  // The entry is the two bytes at 0x017A75 and 0x017A76, so the image must hold 0x017A77 bytes.
  // One fewer cuts off the high half and gives -1.
  EXPECT_EQ(QvAscOpHandler(rom.data(), 0x017A6B + 2 * 5 + 2, 5), 0x4CF0);
  EXPECT_EQ(QvAscOpHandler(rom.data(), 0x017A6B + 2 * 5 + 1, 5), -1);
  EXPECT_EQ(QvAscOpHandler(nullptr, 0, 5), -1);
}

TEST(AscOpTable, LengthIsTheLoadBeforeTheJumpToTheCommonAdvance) {
  QvTestRom rom = QvTestRomMake();
  QvTestAscOp(rom, 0x20, 0x9100, 4, false);
  QvTestAscOp(rom, 0x21, 0x9110, 2, true);  // after the chain's INC
  QvTestAscOpHandler(rom, 0x22, 0x9120);    // LDA #3; JMP elsewhere: no length
  QvTestRomPutBlock(rom, 0x019120, {0xA9, 0x03, 0x4C, 0x00, 0x80});
  QvTestAscOpHandler(rom, 0x23, 0x9130);    // an RTS before the load
  QvTestRomPutBlock(rom, 0x019130, {0x60, 0xA9, 0x03, 0x4C, 0xBB, 0x75});
  QvTestAscOpHandler(rom, 0x24, 0x9200);    // the load beyond 96 bytes
  QvTestRomPutBlock(rom, 0x019200 + 96, {0xA9, 0x03, 0x4C, 0xBB, 0x75});
  QvTestAscOpHandler(rom, 0x25, 0x9300);    // the load at the last of the 96
  // The LDA opcode alone has to fall within the 96 bytes; its operand and the JMP lie past them
  // and are still read.
  QvTestRomPutBlock(rom, 0x019300 + 95, {0xA9, 0x06, 0x4C, 0xBB, 0x75});
  EXPECT_EQ(Len(rom, 0x20), 4);
  EXPECT_EQ(Len(rom, 0x21), 2);
  EXPECT_EQ(Len(rom, 0x22), -1);
  EXPECT_EQ(Len(rom, 0x23), -1);
  EXPECT_EQ(Len(rom, 0x24), -1);
  EXPECT_EQ(Len(rom, 0x25), 6);
}

TEST(AscOpTable, HandlersWithoutTheLoadFallBackOnTheKnownLengths) {
  QvTestRom rom = QvTestRomMake();
  const struct {
    uint16_t handler;
    int32_t length;
  } cases[] = {{0x5840, 1}, {0x5879, 1}, {0x5D12, 1}, {0x4F54, 1}, {0x6CF3, 5}, {0x6F31, 4}, {0x7579, 2}, {0x4CF0, -1}};
  int32_t op = 0x30;
  for (const auto& c : cases) {
    QvTestAscOpHandler(rom, op, c.handler);
    // An RTS as the first byte leaves no load to find, so the length has to come from the
    // handler's address; 0x4CF0 has no known length and stays at -1.
    QvTestRomPut8(rom, 0x010000 + c.handler, 0x60);
    EXPECT_EQ(Len(rom, op), c.length) << std::hex << c.handler;
    op++;
  }
  // A handler of the list whose code does hold the load: the code wins.
  QvTestAscOp(rom, 0x40, 0x6CF3, 2, false);
  EXPECT_EQ(Len(rom, 0x40), 2);
}

TEST(AscOpTable, LengthAtReadsOp80sCountAndNeedsTheNextByte) {
  QvTestRom rom = QvTestRomMake();
  QvTestAscOpSet(rom);
  QvTestRomPutBlock(rom, 0x0E2000, {0x80, 0xA5, kQvTestOpStep, 0x00});
  const int32_t n = int32_t(rom.size());
  EXPECT_EQ(QvAscOpLengthAt(rom.data(), n, 0x0E2000), 6);
  EXPECT_EQ(QvAscOpLengthAt(rom.data(), n, 0x0E2002), 2);
  // The image ends right after the step op. Its length does not depend on the byte that follows,
  // yet the lookup asks for that byte all the same.
  EXPECT_EQ(QvAscOpLengthAt(rom.data(), 0x0E2003, 0x0E2002), -1);  // its next byte is past the end
  EXPECT_EQ(QvAscOpLengthAt(rom.data(), n, -1), -1);
}

TEST(AscOpTable, ChainingFollowsTheHandlersJumps) {
  QvTestRom rom = QvTestRomMake();
  QvTestAscOp(rom, 0x50, 0x9400, 1, true);
  QvTestAscOp(rom, 0x51, 0x9410, 1, false);
  QvTestAscOpHandler(rom, 0x52, 0x9420);  // JMP $9400, which chains
  QvTestRomPutBlock(rom, 0x019420, {0x4C, 0x00, 0x94});
  QvTestAscOpHandler(rom, 0x53, 0x9430);  // RTL
  // The INC behind the RTL is not reached, so it does not count.
  QvTestRomPutBlock(rom, 0x019430, {0x6B, 0xEE, 0x0F, 0xA0});
  // Three jumps are followed; the fourth ends the scan.
  QvTestAscOpHandler(rom, 0x54, 0x9500);
  // Op 54 gets to the INC at 9400 through 9510 and 9520, three jumps; op 55 enters at 9600 and
  // would need a fourth.
  QvTestRomPutBlock(rom, 0x019500, {0x4C, 0x10, 0x95});
  QvTestRomPutBlock(rom, 0x019510, {0x4C, 0x20, 0x95});
  QvTestRomPutBlock(rom, 0x019520, {0x4C, 0x00, 0x94});
  QvTestAscOpHandler(rom, 0x55, 0x9600);
  QvTestRomPutBlock(rom, 0x019600, {0x4C, 0x00, 0x95});
  // The INC beyond 257 bytes from the start.
  QvTestAscOpHandler(rom, 0x56, 0x9700);
  QvTestRomPutBlock(rom, 0x019700 + 257, {0xEE, 0x0F, 0xA0});
  QvTestAscOpHandler(rom, 0x57, 0x56FB);
  EXPECT_EQ(Chains(rom, 0x50), 1);
  EXPECT_EQ(Chains(rom, 0x51), 0);
  EXPECT_EQ(Chains(rom, 0x52), 1);
  EXPECT_EQ(Chains(rom, 0x53), 0);
  EXPECT_EQ(Chains(rom, 0x54), 1);
  EXPECT_EQ(Chains(rom, 0x55), 0);
  EXPECT_EQ(Chains(rom, 0x56), 0);
  EXPECT_EQ(Chains(rom, 0x57), 1);
  // INC $A00F fills 0x019400 to 0x019402, so an image of 0x019403 bytes just holds it.
  EXPECT_EQ(QvAscOpChains(rom.data(), 0x019403, 0x50), 1);
  EXPECT_EQ(QvAscOpChains(rom.data(), 0x019402, 0x50), 0);  // the INC runs past the end
}

}  // namespace
