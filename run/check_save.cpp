// The battery-save checks: "--sramcheck" (each slot's marker and sum),
// "--loadcheck" (each valid slot unpacked into a work RAM, as the load screen
// does) and "--menucost" (the save-slot scan's cost).
#include <cstdio>
#include <memory>
#include <vector>

#include "data/rom_image.h"
#include "field/wram.h"
#include "menu/menu_rules.h"
#include "menu/menu_services.h"
#include "menu/save_slot.h"
#include "menu/save_slot_loader.h"
#include "oracle/cost/menu_open_cost.h"
#include "run/check_files.h"
#include "run/check_services.h"
#include "run/run_checks.h"

static constexpr long kSramSize = 8192;
static constexpr uint16_t kSlotMarker = 0xE41B;

// Reads a word low byte first: the bytes 1B E4 give $E41B, the slot marker. A position whose two
// bytes are not both inside the image reads as 0.
static uint16_t Word(const std::vector<uint8_t>& b, long at) {
  return at >= 0 && at + 1 < long(b.size()) ? uint16_t(b[size_t(at)] | (b[size_t(at) + 1] << 8)) : 0;
}

// Reads the 8,192-byte image; the exit code 3 with the tag's message when it
// cannot, else 0.
static int ReadSram(const char* tag, const char* path, std::vector<uint8_t>* sram) {
  long size = 0;
  if (!QvCheckReadFile(path, kSramSize, sram, &size)) {
    printf("%s: FAIL cannot open %s\n", tag, path ? path : "");
    return 3;
  }
  // A longer file passes, as the read stops at 8,192 bytes; only a shorter one is refused. The
  // callers can then hand the image on as a full 8,192 bytes.
  if (long(sram->size()) < kSramSize) {
    printf("%s: FAIL short image (%d B)\n", tag, int(sram->size()));
    return 3;
  }
  return 0;
}

// Reports the three slots and ends with 0 even when one is a MISMATCH; only an unreadable or short
// image gives another code.
int QvCheckSram(int argc, char** argv, int index) {
  const char* path = QvCheckArg(argc, argv, index + 1);
  std::vector<uint8_t> sram;
  if (int code = ReadSram("sramcheck", path, &sram)) return code;
  const QvCheckServices* s = QvCheckServicesGet();
  for (int n = 0; n < 3; n++) {
    // Markers and sums are two rows of words near the end of the image: slot 2 has its marker at
    // $1FFC and its sum at $1FF4.
    uint16_t marker = Word(sram, 0x1FF8 + 2 * n);
    uint16_t stored = Word(sram, 0x1FF0 + 2 * n);
    uint16_t computed = s->saveSlotSum ? s->saveSlotSum(s->user, sram.data(), n) : QvSaveSlotSum(sram.data(), n);
    // The marker is judged first. Without it the slot is EMPTY whatever its sum says, so a chance
    // match of the sums does not make it look saved.
    const char* verdict = marker != kSlotMarker ? "EMPTY" : stored == computed ? "MATCH" : "MISMATCH";
    printf("sramcheck: slot=%d base=0x%04X sig=%04X stored=%04X computed=%04X %s\n", n,
           unsigned(QvSaveSlotOffset(n)), marker, stored, computed, verdict);
  }
  return 0;
}

// Shows what a load puts into memory: the fields printed are read back from the unpacked work RAM
// and not from the save image.
int QvCheckLoad(int argc, char** argv, int index) {
  const char* path = QvCheckArg(argc, argv, index + 1);
  std::vector<uint8_t> sram;
  if (int code = ReadSram("loadcheck", path, &sram)) return code;
  const QvCheckServices* s = QvCheckServicesGet();
  std::unique_ptr<QvWram> w(new (std::nothrow) QvWram{});
  if (!w) return 3;
  for (int n = 0; n < 3; n++) {
    if (!QvSaveSlotValid(sram.data(), int32_t(kSramSize), n)) {
      printf("loadcheck: slot=%d EMPTY\n", n);
      continue;
    }
    *w = QvWram{};
    // The work RAM was cleared just before, so a byte that this slot does not fill reads as 0 and
    // not as the previous slot's value.
    int32_t bytes = QvSaveSlotLoad(sram.data(), int32_t(kSramSize), n, w.get());
    QvWram* m = w.get();
    uint16_t location = QvWramRead16(m, 0x7E0100);
    uint8_t story = QvWramRead8(m, 0x7F0000);
    // Gold is three bytes, low byte first: 40 42 0F is 64 + 66 * 256 + 15 * 65536 = 1,000,000.
    int32_t gold = int32_t(QvWramRead8(m, 0x7E2C53)) + int32_t(QvWramRead8(m, 0x7E2C54)) * 256 +
                   int32_t(QvWramRead8(m, 0x7E2C55)) * 65536;
    const char* era = s->loaderEra ? s->loaderEra(s->user, location) : QvMenuLoaderEra(location);
    const char* chapter = s->loaderChapter ? s->loaderChapter(s->user, story, 1) : QvMenuLoaderChapter(story, 1);
    printf("loadcheck: slot=%d bytes=0x%04X loc=%04X tile(%d,%d) bits=%02X party=%02X%02X%02X gold=%d "
           "storyline=%02X save#=%d era='%s' chapter='%s'\n",
           n, unsigned(bytes), location, QvWramRead8(m, 0x7E0102), QvWramRead8(m, 0x7E0103),
           QvWramRead8(m, 0x7E0104), QvWramRead8(m, 0x7E2980), QvWramRead8(m, 0x7E2981), QvWramRead8(m, 0x7E2982),
           gold, story, QvWramRead16(m, 0x7E299C), era ? era : "", chapter ? chapter : "");
  }
  return 0;
}

// Prices the scan of the save slots and prints the status of each beside it; the code depends on
// the price alone.
int QvCheckMenuCost(int argc, char** argv, int index) {
  const char* path = QvCheckArg(argc, argv, index + 1);
  // A missing ROM or SRAM file reads as nothing: the cost routine decides.
  std::vector<uint8_t> rom;
  QvCheckReadFile(kQvRomDefaultName, kQvRomDumpSize, &rom, nullptr);
  std::vector<uint8_t> read;
  QvCheckReadFile(path, kSramSize, &read, nullptr);
  // The image is filled up with zeros to its full size, because the status routine takes no
  // length. A short file is therefore judged as if zeros followed it.
  std::vector<uint8_t> sram(size_t(kSramSize), 0);
  for (size_t i = 0; i < read.size(); i++) sram[i] = read[i];
  const QvCheckServices* s = QvCheckServicesGet();
  const uint8_t* r = rom.empty() ? nullptr : rom.data();
  // The two routines see a file that gave no bytes differently: the cost routine gets null, while
  // the status routine gets the image of zeros.
  const uint8_t* image = read.empty() ? nullptr : sram.data();
  const long cycles = s->costSramScan ? s->costSramScan(s->user, r, int32_t(rom.size()), image)
                                      : long(QvCostSramScan(r, int32_t(rom.size()), image));
  uint16_t status[3];
  for (int32_t n = 0; n < 3; n++)
    status[n] = s->sramSlotStatus ? s->sramSlotStatus(s->user, sram.data(), n) : QvSramSlotStatus(sram.data(), n);
  printf("menucost: %s slots %04X %04X %04X scan %ld\n", path ? path : "", status[0], status[1], status[2], cycles);
  return cycles < 0 ? 1 : 0;  // an unpriced scan (no ROM, a bad text) never passes
}
