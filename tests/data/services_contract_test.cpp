// What the menus, the overworld and the cut-scenes rely on of the game data
// readers: guarded reads by file offset that answer 0 or none outside the
// image, whole packets or nothing, and the size of the process-wide image.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "data/lz.h"
#include "data/rom_image.h"
#include "data/rom_view.h"
#include "support/lz_writer.h"
#include "support/synthetic_rom.h"
#include "support/temp_files.h"

namespace {

class DataServices : public ::testing::Test {
 protected:
  void SetUp() override {
    QvRomTestReset();
    QvRomExcerptsLoad(nullptr);
  }
  void TearDown() override { QvRomTestReset(); }
};

// The stage files read tables at console addresses: C0:FE00 is offset $FE00,
// $FE:0000 is $3E0000, and every bank folds onto the 4 MB image.
TEST_F(DataServices, ConsoleAddressesFoldOntoTheImage) {
  struct Case {
    uint32_t addr;
    int32_t off;
  } cases[] = {{0xC0FE00, 0xFE00}, {0xC0F900, 0xF900}, {0xFE0000, 0x3E0000}, {0xE40000, 0x240000},
               {0x7E0000, 0x3E0000}, {0xFFFFFF, 0x3FFFFF}};
  for (const Case& c : cases) EXPECT_EQ(QvRomOffset(c.addr), c.off) << std::hex << c.addr;
}

// A read wholly or partly outside the image answers 0 (bytes) or none
// (blocks); callers draw nothing then.
TEST_F(DataServices, ReadsOutsideTheImageAnswerNothing) {
  std::vector<uint8_t> img(64);
  for (size_t i = 0; i < img.size(); i++) img[i] = uint8_t(i + 1);
  const int32_t len = int32_t(img.size());
  struct Case {
    int32_t off, count;
    bool block;
  } cases[] = {{0, 64, true}, {63, 1, true}, {60, 5, false}, {-1, 1, false}, {64, 1, false}, {0, 0, true}};
  for (const Case& c : cases) {
    const uint8_t* b = QvRomBlock(img.data(), len, c.off, c.count);
    EXPECT_EQ(b != nullptr, c.block) << c.off << "+" << c.count;
    if (b) {
      EXPECT_EQ(b, img.data() + c.off);
    }
  }
  EXPECT_EQ(QvRomBlock(nullptr, len, 0, 1), nullptr);
  EXPECT_EQ(QvRomByte(img.data(), len, 63), 64);
  EXPECT_EQ(QvRomByte(img.data(), len, 64), 0);
  EXPECT_EQ(QvRomByte(img.data(), len, -1), 0);
  EXPECT_EQ(QvRomByte(nullptr, len, 0), 0);
  // A copy across the end gives the bytes inside and zeros beyond.
  uint8_t dst[6];
  memset(dst, 0xEE, sizeof dst);
  QvRomCopy(dst, img.data(), len, 61, 5);
  const uint8_t want[6] = {62, 63, 64, 0, 0, 0xEE};
  EXPECT_EQ(memcmp(dst, want, sizeof want), 0);
}

// The stage pictures decompress into a 64 KB scratch buffer: a packet is
// decoded whole or the answer is 0.
TEST_F(DataServices, PacketIsDecodedWholeOrNotAtAll) {
  std::vector<uint8_t> data(300);
  for (size_t i = 0; i < data.size(); i++) data[i] = uint8_t(i * 7);
  QvTestRom rom = QvTestRomMake();
  const std::vector<uint8_t> packet = QvTestLzCompress(data);
  ASSERT_FALSE(packet.empty());
  const int32_t at = 0x120000;
  QvTestRomPutBlock(rom, at, packet);
  std::vector<uint8_t> out(65536);
  EXPECT_EQ(QvLzDecompress(rom.data(), int32_t(rom.size()), out.data(), 65536, at), 300);
  EXPECT_EQ(memcmp(out.data(), data.data(), data.size()), 0);
  EXPECT_EQ(QvLzDecompress(rom.data(), int32_t(rom.size()), out.data(), 299, at), 0);
  EXPECT_EQ(QvLzDecompress(rom.data(), int32_t(rom.size()), out.data(), 65536, int32_t(rom.size())), 0);
  EXPECT_EQ(QvLzDecompress(nullptr, 0, out.data(), 65536, at), 0);
}

// Without any image the process-wide answer is none and its size 0; the
// ROM-free runtime's blank image is 4 MB.
TEST_F(DataServices, ProcessWideImageAnswersItsSize) {
  int32_t len = -1;
  EXPECT_EQ(QvRomImageGet(&len), nullptr);
  EXPECT_EQ(len, 0);
  ASSERT_EQ(QvRomBlank(), 1);
  EXPECT_NE(QvRomImageGet(&len), nullptr);
  EXPECT_EQ(len, 4194304);
}

// A copier's header is dropped before the digest is compared; a mismatch is
// refused with a "[rom] " message that names the label.
TEST_F(DataServices, CheckDropsTheHeaderAndNamesTheLabel) {
  QvTestRom rom = QvTestRomMake();
  QvTestRomPut8(rom, 5, 0x42);
  QvTestRomTrust(rom);
  std::vector<uint8_t> headed(512 + rom.size(), 0xCC);
  memcpy(headed.data() + 512, rom.data(), rom.size());
  long n = long(headed.size());
  EXPECT_EQ(QvRomCheck(headed.data(), &n, "x.sfc"), headed.data() + 512);
  EXPECT_EQ(n, 4194304);
  QvTestRomPut8(rom, 6, 1);
  n = long(rom.size());
  QvTestNotes notes;
  EXPECT_EQ(QvRomCheck(rom.data(), &n, "mine.sfc"), nullptr);
  EXPECT_NE(notes.text.find("[rom] "), std::string::npos);
  EXPECT_NE(notes.text.find("mine.sfc"), std::string::npos);
  n = long(rom.size());
  EXPECT_EQ(QvRomCheck(rom.data(), &n, nullptr), nullptr);
  EXPECT_NE(notes.text.find("the ROM"), std::string::npos);
  const std::string said = notes.text;
  n = 0;
  EXPECT_EQ(QvRomCheck(nullptr, &n, "none"), nullptr);
  EXPECT_EQ(notes.text, said);  // a null image says nothing
}

// QV_ROM_MEMPATCH: writes and ORs, bytes past the length skipped, the count
// of bytes changed; nothing without the switch.
TEST_F(DataServices, MemPatchWritesAndOrsInsideTheBytes) {
  std::vector<uint8_t> b(8, 0x01);
  EXPECT_EQ(QvRomMemPatch(b.data(), int32_t(b.size())), 0);
  QvTestEnv env("QV_ROM_MEMPATCH", "2=AABB,6|=F0F0F0");
  QvTestNotes notes;
  EXPECT_EQ(QvRomMemPatch(b.data(), int32_t(b.size())), 4);
  const std::vector<uint8_t> want{0x01, 0x01, 0xAA, 0xBB, 0x01, 0x01, 0xF1, 0xF1};
  EXPECT_EQ(b, want);
  EXPECT_EQ(notes.Count("[rom] QV_ROM_MEMPATCH: 4 byte(s) instrumented in memory\n"), 1);
  EXPECT_EQ(QvRomMemPatch(nullptr, 8), 0);
}

}  // namespace
