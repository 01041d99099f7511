/*
 * Uploads a small six-block sound driver into the emulated sound processor and checks what lands
 * in its memory, what the work costs in cycles and how bad block data is refused. The upload tests
 * pack blocks into a container, create a host on it and compare the host record, upload figures
 * and timeline. Timed runs are checked against models of cost and port stores written out here,
 * fed with the retry counts the upload reports. The audio state outlives a host, so it is reset
 * around the upload tests and between hosts in a loop. The gathering tests use a bare host record
 * and check where its block pointers lead.
 */
#include "audio/driver_upload.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "audio/apu_tape.h"
#include "audio/audio_host.h"
#include "audio/cpu_timeline.h"
#include "audio/snes_apu.h"
#include "audio/sound_post.h"
#include "support/driver_blocks.h"
#include "support/temp_files.h"

namespace {

constexpr const char* kIncomplete = "[audio] $C7 upload did not complete -- running silent\n";

void ResetAll() {
  QvAudioHostTestReset();
  QvAudioTimelineTestReset();
  QvApuTapeTestReset();
  QvAudioUploadTestReset();
  QvSoundPostTestReset();
}

// The echo driver with block 1 made 253 bytes long: its kick is 1.
std::vector<QvTestApuBlock> FdDriver() {
  std::vector<QvTestApuBlock> blocks = QvTestEchoDriver();
  blocks[1].bytes.resize(0xFD);
  // For the 253 indices used, the pattern gives 253 different values, so a dropped, doubled or
  // shifted byte shows up in the comparison with ARAM.
  for (size_t i = 0; i < blocks[1].bytes.size(); i++) blocks[1].bytes[i] = uint8_t(0x80 ^ i);
  return blocks;
}

// Addresses are cut to 16 bits, so a block running past $FFFF is looked for at $0000 onward. A
// failed ASSERT leaves this helper alone; the calling test carries on.
void ExpectInAram(QvAudioHost* host, const std::vector<QvTestApuBlock>& blocks) {
  const uint8_t* aram = QvAudioAram(host);
  ASSERT_NE(aram, nullptr);
  for (size_t n = 0; n < blocks.size(); n++)
    for (size_t i = 0; i < blocks[n].bytes.size(); i++)
      ASSERT_EQ(aram[uint16_t(blocks[n].destination + i)], blocks[n].bytes[i]) << "block " << n << " byte " << i;
}

// Owns one host and the container it was created from. The host is freed before the container
// goes, and the state is reset last. As a member, side_ holds its environment setting from before
// SetUp until after TearDown.
class DriverUpload : public ::testing::Test {
 protected:
  void SetUp() override { ResetAll(); }
  void TearDown() override {
    if (host_) QvAudioFree(host_);
    held_.reset();
    ResetAll();
  }
  // A second call replaces held_ and overwrites host_, so a test that makes several hosts must
  // free the old one first. The result may be null, which the callers assert against.
  QvAudioHost* Make(const std::vector<QvTestApuBlock>& blocks, int instant) {
    QvTestContainer tc;
    QvTestAddDriverBlocks(tc, blocks);
    held_ = std::make_unique<QvTestHeldContainer>(tc);
    host_ = QvAudioCreate(nullptr, 0, &held_->c, instant);
    return host_;
  }
  QvTestEnv side_{"QV_AUDIO_SPC", "ref"};
  std::unique_ptr<QvTestHeldContainer> held_;
  QvAudioHost* host_ = nullptr;
};

TEST(DriverUploadKick, IsTheLengthPlusThreeOrOneWhereThatWouldBeZero) {
  struct Case {
    // The kick is the low byte of length + 3, with 0 replaced by 1. Length 0xFD gives 0x100, so 0
    // and then 1; 0xFE gives 0x101, which is 1 without the replacement; 0x300 gives 0x303, so 3.
    uint32_t length;
    uint8_t kick;
  } cases[] = {{0, 3}, {1, 4}, {0xFC, 0xFF}, {0xFD, 1}, {0xFE, 1}, {0xFF, 2}, {0x1FD, 1}, {0x300, 3}};
  for (const Case& c : cases) EXPECT_EQ(QvAudioUploadKick(c.length), c.kick) << c.length;
}

TEST_F(DriverUpload, TheBootProgramTakesATwoBlockDriverThatThenAnswers) {
  std::vector<QvTestApuBlock> blocks = FdDriver();
  QvTestNotes notes;
  ASSERT_NE(Make(blocks, 0), nullptr);
  EXPECT_EQ(notes.Count(kIncomplete), 0);
  EXPECT_EQ(host_->uploaded, 1);
  ExpectInAram(host_, blocks);
  // Starting at -1 proves that the call stores the 0 itself.
  int32_t nmis = -1;
  EXPECT_EQ(QvAudioWaitAnswer(host_, &nmis), 1);
  EXPECT_EQ(nmis, 0);
}

TEST_F(DriverUpload, TheTimedUploadChargesTheRoutinesTailAfterItsLastStoreWhateverTheBlocks) {
  const std::vector<QvTestApuBlock> drivers[] = {QvTestEchoDriver(), FdDriver()};
  for (const auto& blocks : drivers) {
    // SetUp runs once per test, not once per driver, so the second pass would otherwise start from
    // the timeline and figures of the first.
    ResetAll();
    ASSERT_NE(Make(blocks, 1), nullptr);
    uint64_t priced = 0;
    int32_t nmis = -1;
    ASSERT_EQ(QvAudioUploadTimed(host_, &priced, &nmis), 1);
    const QvAudioUploadFigures* f = QvAudioUploadLast();
    // The 78064 is the sum of the last five terms of the tail in UploadCpu: 15866 + 162 + 61452 +
    // 288 + 296. The 42 is the term just before them. Neither depends on block lengths, so both
    // drivers must give the same difference.
    EXPECT_EQ(f->cpuAtEnd - f->cpuAtFinalStore, 42 + 78064);
    EXPECT_EQ(priced, host_->call.lastPriced);
    EXPECT_EQ(nmis, host_->call.lastNmis);
    EXPECT_GT(priced, uint64_t(42 + 78064));
    EXPECT_EQ(host_->uploaded, 1);
    ExpectInAram(host_, blocks);
    EXPECT_EQ(QvAudioWaitAnswer(host_, nullptr), 1);
    QvAudioFree(host_);
    // TearDown frees a host_ that is not null, so the pointer is cleared to avoid a second free.
    host_ = nullptr;
  }
}

// The CPU work of a timed upload as the game's routine does it: the ready
// loop, the first block's address, every byte with its echo, the kicks and
// the start, then the routine's tail. An echo wait costs 24 a read, 18 more a
// miss and 12 at the end.
int64_t UploadCpu(const std::vector<QvTestApuBlock>& blocks, int64_t tries, int64_t polls) {
  int64_t waits = 0;
  // One ready try costs 362 + 102 = 464. Each further try adds 102 and another 18 for going round
  // again, so two tries cost 584.
  int64_t sum = 362 + tries * (12 + 36 + 24 + 30) + (tries - 1) * 18;
  sum += 12 + 48 + 54 + 36 + 24 + 24;
  waits++;
  for (size_t n = 0; n < 6; n++) {
    const int64_t length = int64_t(blocks[n].bytes.size());
    // A byte costs 196 besides its echo wait, and the last byte of a block saves 6. Three bytes
    // give 364 + 588 - 6 = 946; an empty block has no last byte, so it costs the plain 364.
    sum += 364 + length * (42 + 42 + 24 + 88) - (length ? 6 : 0);
    waits += length;
    // Replacing a zero kick by 1 takes 6 more, which the 253-byte block of FdDriver brings into
    // play.
    sum += uint8_t(length + 3) == 0 ? 78 : 72;
    sum += n == 5 ? 60 : 54;
    if (n < 5) {
      sum += 48 + 54 + 42 + 24 + 24 + 18;
      waits++;
    }
  }
  sum += 30 + 36 + 36 + 42 + 24 + 18 + 42 + 15866 + 162 + 61452 + 288 + 296;
  waits++;
  // The waits are one per byte plus seven: the first address, five block changes and the start.
  // Each has one successful read, 24 + 12; a miss adds 18 + 24, whichever wait it fell in.
  return sum + waits * (24 + 12) + polls * (18 + 24);
}

TEST_F(DriverUpload, TheTimedUploadChargesEveryStepOfTheGamesRoutine) {
  const std::vector<QvTestApuBlock> drivers[] = {QvTestEchoDriver(), FdDriver()};
  for (const auto& blocks : drivers) {
    ResetAll();
    ASSERT_NE(Make(blocks, 1), nullptr);
    ASSERT_EQ(QvAudioUploadTimed(host_, nullptr, nullptr), 1);
    const QvAudioUploadFigures* f = QvAudioUploadLast();
    // The ready tries and missed echo reads are taken from the upload's own figures, because they
    // hang on when the sound side answers. The model predicts the rest of the cost from them.
    ASSERT_GE(f->readyTries, 1);
    EXPECT_EQ(f->cpuAtEnd, UploadCpu(blocks, f->readyTries, f->echoPolls)) << blocks[1].bytes.size();
    EXPECT_EQ(QvAudioTimelineGet()->cpuCycles, f->cpuAtEnd);
    EXPECT_EQ(host_->call.lastPolls, f->echoPolls);
    EXPECT_EQ(QvAudioTimelineGet()->active, 0);
    EXPECT_EQ(QvAudioTimelineGet()->waitDepth, 0);
    QvAudioFree(host_);
    host_ = nullptr;
  }
}

// The stores of a timed upload of these blocks after the given ready tries.
std::vector<std::pair<int, uint8_t>> UploadStores(const std::vector<QvTestApuBlock>& blocks, int tries) {
  // A pair is a port number and the byte stored there, in the order the upload makes the stores.
  std::vector<std::pair<int, uint8_t>> s;
  for (int t = 0; t < tries; t++) s.insert(s.end(), {{1, 0xF0}, {0, 0xFF}});
  const uint16_t d = blocks[0].destination;
  s.insert(s.end(), {{2, uint8_t(d)}, {3, uint8_t(d >> 8)}, {1, 0xCC}, {0, 0xCC}});
  uint8_t k = 0;
  for (size_t n = 0; n < 6; n++) {
    // The data byte goes to port 1 before its index goes to port 0, since the changed index is
    // what tells the boot program that a byte is ready. The index is cut to 8 bits and starts
    // again at 0 after 255.
    for (size_t i = 0; i < blocks[n].bytes.size(); i++) s.insert(s.end(), {{1, blocks[n].bytes[i]}, {0, uint8_t(i)}});
    k = QvAudioUploadKick(uint32_t(blocks[n].bytes.size()));
    // No address follows the last block, but k must already hold its kick for the closing stores.
    if (n == 5) break;
    const uint16_t next = blocks[n + 1].destination;
    s.insert(s.end(), {{2, uint8_t(next)}, {3, uint8_t(next >> 8)}, {1, k}, {0, k}});
  }
  // The start address is block 0's destination, here stored high byte first. The zero on port 1
  // asks the boot program to jump there instead of taking another block, and the kick on port 0
  // sets it off.
  s.insert(s.end(), {{3, uint8_t(d >> 8)}, {2, uint8_t(d)}, {1, 0}, {0, k}, {0, 0}});
  return s;
}

TEST_F(DriverUpload, ATapeDoesNotBendTheTimedUploadsLastCatchUp) {
  const std::vector<QvTestApuBlock> blocks = QvTestEchoDriver();
  ASSERT_NE(Make(blocks, 1), nullptr);
  ASSERT_EQ(QvAudioUploadTimed(host_, nullptr, nullptr), 1);
  // The tape has to hold as many ready stores as the upload will make, so the count comes from
  // this first run without a tape.
  const int tries = QvAudioUploadLast()->readyTries;
  const uint64_t untaped = QvAudioApuCycles(host_);
  QvAudioFree(host_);
  host_ = nullptr;
  ResetAll();
  // The same stores, every one recorded long before it comes (the upload's
  // waits keep its own timing), and the next post's store already due.
  std::string text;
  char line[32];
  for (const auto& [port, byte] : UploadStores(blocks, tries)) {
    snprintf(line, sizeof line, "%d %x 0\n", port, unsigned(byte));
    text += line;
  }
  text += "0 99 0\n";
  QvTestDir dir;
  const std::string path = dir.File("upload.tape");
  QvTestWriteFile(path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  QvTestEnv tape("QV_APUTAPE", path.c_str());
  QvTestNotes notes;
  ASSERT_NE(Make(blocks, 1), nullptr);
  ASSERT_EQ(QvAudioUploadTimed(host_, nullptr, nullptr), 1);
  EXPECT_EQ(notes.Count("MISMATCH"), 0);
  EXPECT_EQ(QvApuTapeGet()->state, 1);
  // One entry is left: the extra store at the end of the tape. Though already due, it must not be
  // taken by the upload or move its last catch-up.
  EXPECT_EQ(QvApuTapeGet()->next, QvApuTapeGet()->count - 1);
  EXPECT_EQ(QvAudioApuCycles(host_), untaped);
  EXPECT_EQ(QvAudioTimelineGet()->waitDepth, 0);
  QvApuTapeTestReset();
}

TEST_F(DriverUpload, TheTimedUploadRefusesWithoutAHostOrBlocks) {
  // The sevens show that a refused call still clears both results.
  uint64_t priced = 7;
  int32_t nmis = 7;
  EXPECT_EQ(QvAudioUploadTimed(nullptr, &priced, &nmis), 0);
  EXPECT_EQ(priced, 0u);
  EXPECT_EQ(nmis, 0);
  std::vector<QvTestApuBlock> blocks = QvTestEchoDriver();
  blocks.pop_back();  // five blocks: the gathering fails
  QvTestNotes notes;
  ASSERT_NE(Make(blocks, 1), nullptr);
  EXPECT_EQ(notes.Count(kIncomplete), 1);
  EXPECT_EQ(QvAudioUploadTimed(host_, &priced, &nmis), 0);
  EXPECT_EQ(QvAudioTimelineGet()->active, 0);
}

// Gathering on a bare host record: only the container and side mode count.
struct GatherCase {
  // Modes 0 and 2 let block 0 come from the ROM; mode 1 takes it from the container even when a
  // full ROM is given.
  int sideMode;
  size_t romSize;
  bool block0FromRom;
};

class DriverGather : public ::testing::TestWithParam<GatherCase> {};

TEST_P(DriverGather, Block0ComesFromTheRomOnlyOffTheMachineSideWithAFullRom) {
  const GatherCase& p = GetParam();
  std::vector<QvTestApuBlock> cartridge = QvTestEchoDriver();
  // The cartridge's block 0 has two bytes and the container's has nine, so the gathered length
  // tells which one was used.
  cartridge[0].bytes = {0x2F, 0xFE};  // bra $: another block 0
  std::vector<uint8_t> rom = QvTestDriverRom(cartridge, p.romSize);
  QvTestContainer tc;
  QvTestAddDriverBlocks(tc, QvTestEchoDriver());
  QvTestHeldContainer held(tc);
  auto host = std::make_unique<QvAudioHost>();
  host->container = &held.c;
  host->sideMode = p.sideMode;
  ASSERT_EQ(QvAudioGatherBlocks(host.get(), rom.data(), int32_t(rom.size())), 1);
  const uint8_t* begin = held.c.image;
  const uint8_t* end = held.c.image + held.c.len;
  for (int n = 0; n < 6; n++) {
    // The gathered pointers lead straight into the ROM or the container image, so the address
    // ranges reveal the source, and both buffers must outlive the use of the host's block fields.
    bool inRom = host->blockBytes[n] >= rom.data() && host->blockBytes[n] < rom.data() + rom.size();
    bool inContainer = host->blockBytes[n] >= begin && host->blockBytes[n] < end;
    EXPECT_EQ(inRom, n == 0 && p.block0FromRom) << n;
    EXPECT_EQ(inContainer, !(n == 0 && p.block0FromRom)) << n;
  }
  EXPECT_EQ(host->blockLength[0], p.block0FromRom ? 2 : 9);
  EXPECT_EQ(host->blockDestination[0], kQvTestDriverEntry);
  EXPECT_EQ(host->blockRomOffset[0], p.block0FromRom ? 0x40 : 0);
}

INSTANTIATE_TEST_SUITE_P(Sides, DriverGather,
                         ::testing::Values(GatherCase{0, 0x80000, true}, GatherCase{2, 0x80000, true},
                                           GatherCase{1, 0x80000, false}, GatherCase{0, 0x70040, false}));

TEST(DriverGatherRom, EveryBlockFromTheRomMustLieInsideTheImage) {
  std::vector<QvTestApuBlock> blocks = QvTestEchoDriver();
  std::vector<uint8_t> rom = QvTestDriverRom(blocks, 0x80000);
  auto host = std::make_unique<QvAudioHost>();
  // With no container set, all six blocks have to come from the ROM.
  ASSERT_EQ(QvAudioGatherBlocks(host.get(), rom.data(), int32_t(rom.size())), 1);
  EXPECT_EQ(host->blockLength[1], 3);
  EXPECT_EQ(host->blockDestination[5], 0x0703);
  // Block 5's length word claims more bytes than the image holds.
  uint32_t at = 0x70000 + (rom[0x7001A] | rom[0x7001B] << 8);
  // The word at 0x7001A is block 5's offset from 0x70000, low byte first. Its length word becomes
  // 0xFFFF.
  rom[at] = 0xFF;
  rom[at + 1] = 0xFF;
  EXPECT_EQ(QvAudioGatherBlocks(host.get(), rom.data(), int32_t(rom.size())), 0);
  // An image that ends inside the tables.
  EXPECT_EQ(QvAudioGatherBlocks(host.get(), rom.data(), 0x70020), 0);
  EXPECT_EQ(QvAudioGatherBlocks(host.get(), nullptr, 0), 0);
}

struct BadRecord {
  // A record is a two-byte destination followed by the block's bytes. Sizes 0 and 1 cannot hold
  // the destination; the largest record is 2 + 65,535 = 65,537 bytes.
  uint32_t index;
  size_t size;  // of the record; 65,538 is one past the largest
};

class DriverBadRecord : public ::testing::TestWithParam<BadRecord> {
 protected:
  void SetUp() override { ResetAll(); }
  void TearDown() override { ResetAll(); }
};

TEST_P(DriverBadRecord, GivesTheIncompleteUploadAndNoReadPastThePayload) {
  QvTestEnv side("QV_AUDIO_SPC", "ref");
  std::vector<QvTestApuBlock> blocks = QvTestEchoDriver();
  QvTestContainer tc;
  QvTestAddDriverBlocks(tc, blocks);
  // The bad record goes last, so a read past it leaves the file.
  tc.assets.erase(tc.assets.begin() + GetParam().index);
  std::vector<uint8_t> bad(GetParam().size, 0x2F);
  QvTestContainerAdd(tc, 28, GetParam().index, bad);
  QvTestHeldContainer held(tc);
  ASSERT_GT(held.c.len, 0);
  QvTestNotes notes;
  // A failed upload still yields a host, which has to be freed. It is marked as not uploaded, and
  // waiting for an answer from it returns 0.
  QvAudioHost* host = QvAudioCreateUpload(nullptr, 0, &held.c);
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->uploaded, 0);
  EXPECT_EQ(notes.Count(kIncomplete), 1);
  EXPECT_EQ(QvAudioWaitAnswer(host, nullptr), 0);
  QvAudioFree(host);
}

INSTANTIATE_TEST_SUITE_P(Sizes, DriverBadRecord,
                         ::testing::Values(BadRecord{0, 1}, BadRecord{3, 0}, BadRecord{5, 1}, BadRecord{2, 65538}));

TEST(DriverGatherContainer, ATwoByteRecordIsAnEmptyBlock) {
  std::vector<QvTestApuBlock> blocks = QvTestEchoDriver();
  QvTestContainer tc;
  QvTestAddDriverBlocks(tc, blocks);
  // Just the destination, low byte first: 0x34, 0x12 is $1234, with no bytes after it. The block
  // counts as present, so its pointer must not be null.
  tc.assets[4].bytes = {0x34, 0x12};
  QvTestHeldContainer held(tc);
  auto host = std::make_unique<QvAudioHost>();
  host->container = &held.c;
  host->sideMode = 1;
  ASSERT_EQ(QvAudioGatherBlocks(host.get(), nullptr, 0), 1);
  EXPECT_EQ(host->blockLength[4], 0);
  EXPECT_EQ(host->blockDestination[4], 0x1234);
  EXPECT_NE(host->blockBytes[4], nullptr);
}

}  // namespace
