/*
 * Builds sound data in memory: driver blocks, an asset container holding them, cost-table images
 * and a short DSP program. QvTestSoundAssets puts each block's destination in front of its bytes,
 * adds samples and at most one cost table, then serialises the result and hands it to the
 * container. A cost table is either computed from the driver image or laid out by QvTestSndtImage
 * from given records.
 */
#include "support/host_sound_data.h"

#include <cstdlib>
#include <cstring>

#include "audio/snes_apu.h"
#include "base/le.h"
#include "support/container_writer.h"
#include "support/spc_program.h"

std::vector<QvTestSoundBlock> QvTestSoundBlocks() {
  QvTestSpcImage driver = QvTestSndtDriver();
  std::vector<QvTestSoundBlock> blocks;
  blocks.push_back({kQvTestSndtBase, std::vector<uint8_t>(driver.ram.begin() + kQvTestSndtBase,
                                                          driver.ram.begin() + kQvTestSndtBase + kQvTestSndtLength)});
  // Filler blocks of distinct size and content: k = 2 gives five bytes of 0x20 at 0x3200.
  for (int k = 1; k < 6; k++)
    blocks.push_back({uint16_t(0x3000 + 0x100 * k), std::vector<uint8_t>(size_t(3 + k), uint8_t(0x10 * k))});
  return blocks;
}

static std::vector<uint8_t> Record(const QvTestSoundBlock& b) {
  std::vector<uint8_t> r(2 + b.bytes.size());
  QvPutLe16(r.data(), b.destination);
  if (!b.bytes.empty()) memcpy(r.data() + 2, b.bytes.data(), b.bytes.size());
  return r;
}

QvTestSoundAssets::QvTestSoundAssets(const QvTestSoundAssetsPlan& plan) {
  std::vector<QvTestSoundBlock> blocks = QvTestSoundBlocks();
  // Only the destination moves; the bytes and any cost table still belong to kQvTestSndtBase.
  blocks[0].destination = plan.block0At;
  QvTestContainer c;
  for (int k = 0; k < plan.blocks && k < 6; k++) QvTestContainerAdd(c, 28, uint32_t(k), Record(blocks[size_t(k)]));
  for (int k = 1; k <= plan.samples; k++) QvTestContainerAdd(c, 30, uint32_t(k), {1, 2, 3, 4});
  // The first choice that applies wins: badCostTable, then records, then costTable. With none, no
  // entry of kind 35 is added.
  if (plan.badCostTable) {
    QvTestContainerAdd(c, 35, 0, {'S', 'N', 'D', 'X', 1, 0, 0, 0});
  } else if (!plan.records.empty()) {
    QvTestContainerAdd(c, 35, 0, QvTestSndtImage(plan.records, kQvTestSndtBase, kQvTestSndtLength));
  } else if (plan.costTable) {
    QvTestSpcImage image = QvTestSndtDriver();
    uint8_t* out = nullptr;
    const size_t size = QvSndtBuild(image.data(), kQvTestSndtBase, kQvTestSndtLength, &out);
    QvTestContainerAdd(c, 35, 0, std::vector<uint8_t>(out, out + size));
    free(out);
  }
  std::vector<uint8_t> bytes = QvTestContainerBytes(c);
  // The container needs bytes that outlive the local vector, so they go into a heap copy that is
  // not freed here.
  uint8_t* image = static_cast<uint8_t*>(malloc(bytes.size()));
  memcpy(image, bytes.data(), bytes.size());
  QvAssetAdopt(&container, image, int32_t(bytes.size()));
}

QvTestSoundAssets::~QvTestSoundAssets() { QvAssetClose(&container); }

QvSndtCost QvTestSndtTimedStop() {
  QvSndtCost r{};
  r.kind = kQvSndtStop;
  r.length = 1;
  r.cycles = 2;
  r.cyclesTaken = 2;
  static constexpr uint8_t kRegs[4] = {0xFD, 0xFE, 0xF1, 0xF3};
  static constexpr uint8_t kWrite[4] = {0, 0, 1, 1};
  r.ioCount = 4;
  for (int k = 0; k < 4; k++) {
    r.ioCycle[k] = 1;
    r.ioReg[k] = kRegs[k];
    r.ioWrite[k] = kWrite[k];
  }
  return r;
}

std::vector<uint8_t> QvTestSndtImage(const std::vector<QvSndtCost>& records, uint16_t base, uint16_t length) {
  const size_t m = QvSndtBitmapSize(length);
  std::vector<uint8_t> out(kQvSndtBitmapAt + m + 4, 0);
  memcpy(out.data(), kQvSndtMagic, 4);
  QvPutLe32(out.data() + kQvSndtVersionAt, kQvSndtVersion);
  QvPutLe16(out.data() + kQvSndtBaseAt, base);
  QvPutLe16(out.data() + kQvSndtLengthAt, length);
  uint32_t n = 0;
  // The index is the SPC address, stored in 16 bits, hence the cap; a record of length 0 marks an
  // address without an entry.
  for (size_t a = 0; a < records.size() && a < 65536; a++) {
    if (records[a].length == 0) continue;
    uint8_t entry[kQvSndtEntrySize];
    QvPutLe16(entry, uint16_t(a));
    memcpy(entry + 2, &records[a], sizeof(QvSndtCost));
    const size_t at = out.size();
    out.resize(at + sizeof entry);
    memcpy(out.data() + at, entry, sizeof entry);
    n++;
  }
  // The count sits between the bitmap, left all zero, and the entries, and is known only after the
  // loop.
  QvPutLe32(out.data() + kQvSndtBitmapAt + m, n);
  return out;
}

// Order matters: key-on ($4C) comes last, once the voice is set up.
const std::vector<QvTestDspWrite>& QvTestBusyDspWrites() {
  // Noise at the fastest rate on voice 0, full main and voice volume, direct
  // gain, echo writes off.
  static const std::vector<QvTestDspWrite> writes = {{0x6C, 0x3F}, {0x0C, 0x7F}, {0x1C, 0x7F}, {0x00, 0x7F},
                                                     {0x01, 0x7F}, {0x04, 0x00}, {0x05, 0x00}, {0x07, 0x7F},
                                                     {0x3D, 0x01}, {0x4C, 0x01}};
  return writes;
}

// Each write takes six bytes, so the ten writes placed at 0x0200 put the closing loop, whose
// address is returned, at 0x023C.
uint16_t QvTestBusyDspProgram(uint8_t* ram, uint16_t at) {
  for (const QvTestDspWrite& w : QvTestBusyDspWrites()) {
    const uint8_t code[] = {0x8F, w.reg, 0xF2, 0x8F, w.value, 0xF3};  // MOV $F2,#reg; MOV $F3,#value
    for (uint8_t b : code) ram[at++] = b;
  }
  ram[at] = 0x2F;  // BRA to itself
  ram[uint16_t(at + 1)] = 0xFE;
  return at;
}
