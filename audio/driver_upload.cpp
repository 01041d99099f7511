/*
 * Sends the six driver blocks to the sound side through its four ports, using the handshake of the
 * SPC700 boot ROM. QvAudioGatherBlocks first finds each block in the ROM or the container and
 * leaves pointers to it in the host. The untimed upload gathers for itself and runs the side in
 * quanta while it waits. The timed one needs blocks gathered beforehand and charges the CPU
 * timeline before its port accesses, so the side advances with the modelled clock.
 */
#include "audio/driver_upload.h"

#include "audio/apu_tape.h"
#include "audio/audio_host.h"
#include "audio/cpu_timeline.h"
#include "base/le.h"
#include "data/asset_container.h"
#include "data/rom_view.h"

// Bank $C7 in the ROM file: the block offset table, then the destinations.
static constexpr int32_t kBank = 0x70000;
static constexpr int32_t kOffsetTable = 0x70010;
static constexpr int32_t kDestinationTable = 0x7001C;
// Block 0 is the ROM's when the image holds more than this.
static constexpr int32_t kBlock0RomMin = 0x70040;
static constexpr uint32_t kDriverBlockKind = 28;
static constexpr int32_t kTries = 200000;

// Cleared when a timed upload begins, so after a failed one it holds the figures up to the
// failure.
static QvAudioUploadFigures g_last;

const QvAudioUploadFigures* QvAudioUploadLast() { return &g_last; }

void QvAudioUploadTestReset() { g_last = QvAudioUploadFigures{}; }

// The kick lies 4 above the last byte's index, so an old echo cannot pass for its answer. Length
// 256 gives 3; length 253 would give 0 and takes 1 instead.
uint8_t QvAudioUploadKick(uint32_t length) {
  uint8_t k = uint8_t(length + 3);
  return k ? k : 1;
}

static int FromContainer(QvAudioHost* host, int n) {
  uint32_t size = 0;
  const uint8_t* p = QvAssetFind(host->container, kDriverBlockKind, uint32_t(n), &size);
  // An entry is a two-byte destination and then the data. The upper limit keeps the length within
  // 16 bits.
  if (!p || size < 2 || size > 65537) return 0;
  host->blockRomOffset[n] = 0;
  host->blockDestination[n] = QvLe16(p);
  host->blockLength[n] = uint16_t(size - 2);
  host->blockBytes[n] = p + 2;
  return 1;
}

static int FromRom(QvAudioHost* host, int n, const uint8_t* rom, int32_t romLength) {
  // Both tables must lie wholly inside the image before they are read.
  if (!rom || romLength < kDestinationTable + 12) return 0;
  uint16_t offset = uint16_t(QvRomByte(rom, romLength, kOffsetTable + 2 * n) |
                             QvRomByte(rom, romLength, kOffsetTable + 2 * n + 1) << 8);
  uint16_t destination = uint16_t(QvRomByte(rom, romLength, kDestinationTable + 2 * n) |
                                  QvRomByte(rom, romLength, kDestinationTable + 2 * n + 1) << 8);
  // The offset counts from the bank's start. Offset 0x0100 puts the length word at 0x70100 and the
  // data at 0x70102, still inside the caller's ROM image, which must stay alive.
  int32_t at = kBank + offset;
  if (int64_t(at) + 2 > romLength) return 0;
  uint16_t length = uint16_t(rom[at] | rom[at + 1] << 8);
  if (int64_t(at) + 2 + length > romLength) return 0;
  host->blockRomOffset[n] = offset;
  host->blockDestination[n] = destination;
  host->blockLength[n] = length;
  host->blockBytes[n] = rom + at + 2;
  return 1;
}

int QvAudioGatherBlocks(QvAudioHost* host, const uint8_t* rom, int32_t romLength) {
  if (!host) return 0;
  // Everything is cleared first, so after a failure the missing blocks are null and the timed
  // upload refuses to start.
  for (int n = 0; n < 6; n++) {
    host->blockRomOffset[n] = 0;
    host->blockDestination[n] = 0;
    host->blockLength[n] = 0;
    host->blockBytes[n] = nullptr;
  }
  for (int n = 0; n < 6; n++) {
    // Only block 0 may prefer the ROM while a container is present. There is no second try at the
    // other source when the chosen one fails.
    int romFirst = n == 0 && host->sideMode != 1 && rom && romLength > kBlock0RomMin;
    int ok = host->container && !romFirst ? FromContainer(host, n) : FromRom(host, n, rom, romLength);
    if (!ok) return 0;
  }
  return 1;
}

static int Gathered(const QvAudioHost* host) {
  for (const uint8_t* p : host->blockBytes)
    if (!p) return 0;
  return 1;
}

// Runs the side a quantum between reads, since the answer can only come if the side moves. Gives
// up after kTries reads.
int QvAudioIplWaitPort(QvAudioHost* host, int port, uint8_t value) {
  if (!host) return 0;
  for (int tries = 0; tries < kTries; tries++) {
    if (QvAudioPortRead(host, port) == value) return 1;
    QvAudioRunQuantum(host);
  }
  return 0;
}

int QvAudioIplUpload(QvAudioHost* host, const uint8_t* rom, int32_t romLength) {
  if (!QvAudioGatherBlocks(host, rom, romLength)) return 0;
  int tries = 0;
  while (!(QvAudioPortRead(host, 0) == 0xAA && QvAudioPortRead(host, 1) == 0xBB)) {
    if (++tries > kTries) return 0;
    QvAudioPortWriteRaw(host, 1, 0xF0);
    QvAudioPortWriteRaw(host, 0, 0xFF);
    QvAudioRunQuantum(host);
  }
  uint16_t d = host->blockDestination[0];
  QvAudioPortWriteRaw(host, 2, uint8_t(d));
  QvAudioPortWriteRaw(host, 3, uint8_t(d >> 8));
  // A nonzero value in port 1 announces data for the address in ports 2 and 3; the 0xCC in port 0
  // starts the transfer.
  QvAudioPortWriteRaw(host, 1, 0xCC);
  QvAudioPortWriteRaw(host, 0, 0xCC);
  if (!QvAudioIplWaitPort(host, 0, 0xCC)) return 0;
  uint8_t k = 0;
  for (int n = 0; n < 6; n++) {
    const uint8_t* bytes = host->blockBytes[n];
    for (uint32_t i = 0; i < host->blockLength[n]; i++) {
      // The data byte goes first, because the change of port 0 tells the side that it is ready.
      // The index is 8 bits wide: byte 300 is sent and echoed as 44.
      QvAudioPortWriteRaw(host, 1, bytes[i]);
      QvAudioPortWriteRaw(host, 0, uint8_t(i));
      if (!QvAudioIplWaitPort(host, 0, uint8_t(i))) return 0;
    }
    k = QvAudioUploadKick(host->blockLength[n]);
    // The last block's kick is kept for the start command below.
    if (n == 5) break;
    uint16_t next = host->blockDestination[n + 1];
    QvAudioPortWriteRaw(host, 2, uint8_t(next));
    QvAudioPortWriteRaw(host, 3, uint8_t(next >> 8));
    QvAudioPortWriteRaw(host, 1, k);
    QvAudioPortWriteRaw(host, 0, k);
    if (!QvAudioIplWaitPort(host, 0, k)) return 0;
  }
  // The entry point is block 0's destination.
  QvAudioPortWriteRaw(host, 3, uint8_t(d >> 8));
  QvAudioPortWriteRaw(host, 2, uint8_t(d));
  // Zero in port 1 makes the kick start the program at the address instead of opening another
  // block.
  QvAudioPortWriteRaw(host, 1, 0);
  QvAudioPortWriteRaw(host, 0, k);
  if (!QvAudioIplWaitPort(host, 0, k)) return 0;
  QvAudioPortWriteRaw(host, 0, 0);
  QvAudioRunApu(host, 2938);
  return 1;
}

static void Charge(int64_t master) { QvAudioTimelineAdvance(master); }

// The game's echo loop has no limit of its own; once the timeline's cap is
// passed the side stands still, so the wait gives up there, or after as many
// polls as the untimed upload allows.
static int EchoWait(QvAudioHost* host, uint8_t value) {
  // An echo found at once costs 24 + 12 = 36 cycles; each further poll adds 42.
  for (int polls = 0;; polls++) {
    Charge(24);
    if (QvAudioPortReadSynced(host, 0) == value) break;
    if (polls >= kTries || QvAudioTimelineGet()->clock > kQvTimelineCap) return 0;
    Charge(18);
    QvAudioTimelinePoll();
    g_last.echoPolls++;
  }
  Charge(12);
  return 1;
}

static int BlockFromContainer(const QvAudioHost* host, int n) {
  const QvAssetContainer* c = host->container;
  const uint8_t* p = host->blockBytes[n];
  // Tells whether the block's bytes lie in the container's image or came from the ROM.
  return c && c->image && p >= c->image && p < c->image + c->len;
}

// Ends a call that failed: the timeline stops without figures.
static int Fail() {
  // Null settings and carry leave the host's figures and its balance unchanged.
  QvAudioTimelineEnd(nullptr, nullptr, nullptr, 0);
  QvAudioTimelineWaitLeave();
  return 0;
}

// Follows the same handshake as the untimed upload, with the cost of each step charged. The
// outputs are zeroed first, so a failed call reports 0 for both.
int QvAudioUploadTimed(QvAudioHost* host, uint64_t* priced, int32_t* nmis) {
  if (priced) *priced = 0;
  if (nmis) *nmis = 0;
  if (!host || (!host->rom && !host->container) || !Gathered(host)) return 0;
  g_last = QvAudioUploadFigures{};
  // In mode 2 neither the NMI nor HDMA costs time, so the refresh is all that is stolen.
  QvAudioTimelineStart(2, 0);
  // Raised before the first charge; otherwise a driving tape would swallow the charges.
  QvAudioTimelineWaitEnter();
  Charge(362);
  for (;;) {
    if (++g_last.readyTries > kTries) return Fail();
    // The charge comes before the store, so the side has reached the cycle of the store when the
    // value arrives.
    Charge(12);
    QvAudioPortWriteTimed(host, 1, 0xF0);
    Charge(36);
    QvAudioPortWriteTimed(host, 0, 0xFF);
    Charge(24);
    Charge(30);
    if (QvAudioPortReadSynced(host, 0) == 0xAA && QvAudioPortReadSynced(host, 1) == 0xBB) break;
    Charge(18);
  }
  uint16_t d = host->blockDestination[0];
  Charge(12);
  Charge(48);
  QvAudioPortWriteTimed(host, 2, uint8_t(d));
  Charge(54);
  QvAudioPortWriteTimed(host, 3, uint8_t(d >> 8));
  Charge(36);
  QvAudioPortWriteTimed(host, 1, 0xCC);
  Charge(24);
  QvAudioPortWriteTimed(host, 0, 0xCC);
  Charge(24);
  if (!EchoWait(host, 0xCC)) return Fail();
  int tolerant = BlockFromContainer(host, 0);
  uint8_t k = 0;
  for (int n = 0; n < 6; n++) {
    Charge(364);
    const uint8_t* bytes = host->blockBytes[n];
    uint32_t length = host->blockLength[n];
    for (uint32_t i = 0; i < length; i++) {
      // The container's block 0 may differ from the cartridge's in places.
      if (n == 0 && tolerant) QvApuTapeByteTolerance(1);
      Charge(42);
      QvAudioPortWriteTimed(host, 1, bytes[i]);
      // The tolerance covers the data byte alone and is off again before the index is written.
      QvApuTapeByteTolerance(0);
      Charge(42);
      QvAudioPortWriteTimed(host, 0, uint8_t(i));
      Charge(24);
      if (!EchoWait(host, uint8_t(i))) return Fail();
      // The last byte of a block costs 6 cycles less than the others.
      Charge(i + 1 == length ? 82 : 88);
    }
    k = QvAudioUploadKick(length);
    // A kick that came out as 0 and was replaced costs 6 more, as with length 253.
    Charge(uint8_t(length + 3) == 0 ? 78 : 72);
    Charge(n == 5 ? 60 : 54);
    if (n == 5) break;
    uint16_t next = host->blockDestination[n + 1];
    Charge(48);
    QvAudioPortWriteTimed(host, 2, uint8_t(next));
    Charge(54);
    QvAudioPortWriteTimed(host, 3, uint8_t(next >> 8));
    Charge(42);
    QvAudioPortWriteTimed(host, 1, k);
    Charge(24);
    QvAudioPortWriteTimed(host, 0, k);
    Charge(24);
    if (!EchoWait(host, k)) return Fail();
    Charge(18);
  }
  Charge(30);
  QvAudioPortWriteTimed(host, 3, uint8_t(d >> 8));
  Charge(36);
  QvAudioPortWriteTimed(host, 2, uint8_t(d));
  Charge(36);
  QvAudioPortWriteTimed(host, 1, 0);
  Charge(42);
  QvAudioPortWriteTimed(host, 0, k);
  Charge(24);
  if (!EchoWait(host, k)) return Fail();
  Charge(18);
  QvAudioPortWriteTimed(host, 0, 0);
  // cpuCycles holds the charged work without the stolen time, unlike the price returned below.
  g_last.cpuAtFinalStore = QvAudioTimelineGet()->cpuCycles;
  Charge(42);
  // The rest of the game's routine after the driver started.
  Charge(15866);
  Charge(162);
  Charge(61452);
  Charge(288);
  Charge(296);
  g_last.cpuAtEnd = QvAudioTimelineGet()->cpuCycles;
  // The wait depth stays raised through the call's last catch-up, which an
  // APU tape must not cut; lowered only after, so later calls are not taken
  // for waits.
  QvAudioTimelineEnd(&host->call, &host->carry, nullptr, 0);
  QvAudioTimelineWaitLeave();
  QvApuTapeCallTake(nullptr, nullptr);
  // Set only here, so a failed upload never marks the host as uploaded.
  host->uploaded = 1;
  if (priced) *priced = host->call.lastPriced;
  if (nmis) *nmis = host->call.lastNmis;
  return 1;
}
