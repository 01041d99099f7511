/*
 * Makes a small sound driver as a list of upload blocks and lays such lists out as container
 * records or as a ROM image, a block's place in the list being its record index or its slot in
 * both ROM tables.
 */
#include "support/driver_blocks.h"

#include <cstdlib>
#include <cstring>

std::vector<QvTestApuBlock> QvTestEchoDriver() {
  // The branch's $FA is -6 from $0409, the address after it, so it lands on $0403 and the port 3
  // write is not repeated.
  return {
      {kQvTestDriverEntry,
       {
           0x8F, 0x01, 0xF7,  // mov $F7,#$01
           0xE4, 0xF4,        // mov a,$F4
           0xC4, 0xF4,        // mov $F4,a
           0x2F, 0xFA,        // bra $0403
       }},
      {0x0600, {0x11, 0x22, 0x33}},
      {0x0700, {0x44}},
      {0x0701, {0x55}},
      {0x0702, {0x66}},
      {0x0703, {0x77}},
  };
}

void QvTestAddDriverBlocks(QvTestContainer& c, const std::vector<QvTestApuBlock>& blocks) {
  for (size_t n = 0; n < blocks.size(); n++) {
    std::vector<uint8_t> rec{uint8_t(blocks[n].destination), uint8_t(blocks[n].destination >> 8)};
    rec.insert(rec.end(), blocks[n].bytes.begin(), blocks[n].bytes.end());
    QvTestContainerAdd(c, 28, uint32_t(n), rec);
  }
}

std::vector<uint8_t> QvTestDriverRom(const std::vector<QvTestApuBlock>& blocks, size_t romSize) {
  std::vector<uint8_t> rom(romSize, 0);
  uint32_t at = 0x40;  // inside the bank, past the tables
  // Six 2-byte offsets fill 0x70010 to 0x7001B, so a seventh would run into the destinations.
  for (size_t n = 0; n < blocks.size() && n < 6; n++) {
    const std::vector<uint8_t>& b = blocks[n].bytes;
    size_t file = 0x70000 + at;
    // A block that would pass the image's end stops the layout before its table entries are
    // written.
    if (file + 2 + b.size() > rom.size()) break;
    rom[0x70010 + 2 * n] = uint8_t(at);
    rom[0x70011 + 2 * n] = uint8_t(at >> 8);
    rom[0x7001C + 2 * n] = uint8_t(blocks[n].destination);
    rom[0x7001D + 2 * n] = uint8_t(blocks[n].destination >> 8);
    rom[file] = uint8_t(b.size());
    rom[file + 1] = uint8_t(b.size() >> 8);
    memcpy(rom.data() + file + 2, b.data(), b.size());
    at += uint32_t(2 + b.size());
  }
  return rom;
}

QvTestHeldContainer::QvTestHeldContainer(const QvTestContainer& tc) {
  std::vector<uint8_t> bytes = QvTestContainerBytes(tc);
  uint8_t* image = static_cast<uint8_t*>(malloc(bytes.size()));
  memcpy(image, bytes.data(), bytes.size());
  QvAssetAdopt(&c, image, int32_t(bytes.size()));
}

QvTestHeldContainer::~QvTestHeldContainer() { QvAssetClose(&c); }
