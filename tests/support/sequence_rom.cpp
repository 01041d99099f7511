/*
 * Compresses the caller's bytes into a fresh image and stores the pointer through which they are
 * found.
 */
#include "support/sequence_rom.h"

#include "support/lz_writer.h"

QvTestRom QvTestSeqRomMake(std::span<const uint8_t> data) {
  QvTestRom rom = QvTestRomMake();
  QvTestRomPutPtr(rom, 0x3E0003, kQvTestSeqPacketAt);
  const std::vector<uint8_t> packet = QvTestLzCompress(data);
  QvTestRomPutBlock(rom, QvTestRomAt(kQvTestSeqPacketAt), packet);
  return rom;
}
