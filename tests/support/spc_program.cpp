/*
 * Builds a sound-RAM image by hand, laying out live code, dead bytes and one handler address for
 * the cost table to tell apart.
 */
#include "support/spc_program.h"

void QvTestSpcImage::Put(uint16_t at, std::initializer_list<uint8_t> bytes) {
  for (uint8_t b : bytes) ram[at++] = b;
}

void QvTestSpcImage::Word(uint16_t at, uint16_t value) { Put(at, {uint8_t(value), uint8_t(value >> 8)}); }

QvTestSpcImage QvTestSndtDriver() {
  QvTestSpcImage im;
  im.Put(0x0200, {0x3F, 0x10, 0x02});  // CALL $0210
  // The called routine loads 1 and so clears the zero flag, which means a real run falls through
  // to the JMP; $0208 is reached only by the taken branch.
  im.Put(0x0203, {0xF0, 0x03});        // BEQ $0208
  im.Put(0x0205, {0x5F, 0x00, 0x02});  // JMP $0200
  im.Put(0x0208, {0x2F, 0xF6});        // BRA $0200
  im.Put(0x020A, {0xCD, 0x55, 0xCD, 0x55, 0xCD, 0x55});  // dead
  im.Put(0x0210, {0xE8, 0x01});        // MOV A,#$01
  im.Put(0x0212, {0x6F});              // RET
  im.Put(0x0213, {0x8F, 0x8F, 0x8F, 0x8F, 0x8F});  // dead
  im.Put(0x0218, {0x8F, 0x00, 0xF4});  // MOV $F4,#$00
  im.Put(0x021B, {0x6F});              // RET
  im.Put(0x021C, {0xE8, 0xE8, 0xE8, 0xE8});  // dead
  // Stored low byte first: $18 at $1544 and $02 at $1545.
  im.Word(0x1544, kQvTestSndtHandler);
  return im;
}
