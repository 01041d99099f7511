#include "render/vram_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "data/vram_sink.h"
#include "field/tilemap_edges.h"
#include "field/tilemap_strips.h"
#include "field/vram_transfer.h"
#include "field/wram.h"
#include "support/temp_files.h"

namespace {

struct WramFree {
  void operator()(QvWram* w) const { QvWramFree(w); }
};
using WramPtr = std::unique_ptr<QvWram, WramFree>;

class VramImage : public ::testing::Test {
 protected:
  void SetUp() override { QvVramImageTestReset(); }
  void TearDown() override {
    QvVramImageTestReset();
    QvVramSinkInstall(nullptr);
  }
  static uint16_t Word(uint32_t at) { return QvVramImageGet()->words[at]; }
  static uint8_t MapMark(uint32_t word) { return QvRenderMapMarks()[word - kQvVramMapMarkFirst]; }
  static uint8_t TileMark(uint32_t word) { return QvRenderTileMarks()[word - kQvVramTileMarkFirst]; }
};

TEST_F(VramImage, WriteAtTheLastWordWrapsToWordZero) {
  const uint8_t bytes[4] = {0x11, 0x22, 0x33, 0x44};
  QvRenderVramSink(0x7FFF, bytes, 4);
  EXPECT_EQ(Word(0x7FFF), 0x2211);
  EXPECT_EQ(Word(0x0000), 0x4433);
  EXPECT_EQ(Word(0x0001), 0);
}

TEST_F(VramImage, AddressesAboveTheImageAreTakenModuloItsSize) {
  const uint8_t bytes[2] = {0xCD, 0xAB};
  QvRenderVramSink(0x8000 + 0x1234, bytes, 2);
  EXPECT_EQ(Word(0x1234), 0xABCD);
}

TEST_F(VramImage, OddByteCountStoresWholeWordsOnly) {
  const uint8_t bytes[3] = {1, 2, 3};
  QvRenderVramSink(0x0100, bytes, 3);
  EXPECT_EQ(Word(0x0100), 0x0201);
  EXPECT_EQ(Word(0x0101), 0);
}

TEST_F(VramImage, MapMarksFollowTheWriteKind) {
  std::vector<uint8_t> bytes(8, 0x55);
  QvRenderVramSink(0x6000, bytes.data(), 8);  // ordinary
  for (uint32_t a = 0x6000; a < 0x6004; a++) EXPECT_EQ(MapMark(a), 1) << a;
  QvRenderVramWriteKindSet(kQvVramWriteMapUnchanged);
  QvRenderVramSink(0x6001, bytes.data(), 4);  // unchanged map cells clear what they cover
  QvRenderVramWriteKindSet(kQvVramWriteDma);
  EXPECT_EQ(MapMark(0x6000), 1);
  EXPECT_EQ(MapMark(0x6001), 0);
  EXPECT_EQ(MapMark(0x6002), 0);
  EXPECT_EQ(MapMark(0x6003), 1);
  QvRenderVramWriteKindSet(kQvVramWriteMapChanged);
  QvRenderVramSink(0x77FF, bytes.data(), 4);  // the last marked word, then $7800 (no mark)
  QvRenderVramWriteKindSet(kQvVramWriteDma);
  EXPECT_EQ(MapMark(0x77FF), 1);
  EXPECT_EQ(Word(0x7800), 0x5555);
}

TEST_F(VramImage, TileMarksCoverOnlyTheCharacterWords) {
  std::vector<uint8_t> bytes(8, 1);
  QvRenderVramSink(0x0FFE, bytes.data(), 8);  // $0FFE-$1001
  EXPECT_EQ(TileMark(0x1000), 1);
  EXPECT_EQ(TileMark(0x1001), 1);
  EXPECT_EQ(TileMark(0x1002), 0);
  EXPECT_EQ(QvRenderTileMark(0x1FFE, 4, 1), 2);  // $1FFE, $1FFF in; $2000, $2001 out
  EXPECT_EQ(TileMark(0x1FFF), 1);
  EXPECT_EQ(QvRenderTileMark(0x1000, 2, 0), 2);
  EXPECT_EQ(TileMark(0x1000), 0);
  EXPECT_EQ(TileMark(0x1001), 0);
  EXPECT_EQ(QvRenderTileMark(0x7FFF, 2, 1), 0);  // $7FFF and $0000
}

TEST_F(VramImage, CaptionFlagOnlyForOrdinaryWritesIntoTheBg3Map) {
  const uint8_t bytes[2] = {1, 0};
  QvRenderVramSink(0x6FFF, bytes, 2);
  EXPECT_EQ(QvRenderCaptionFlag(), 0);
  QvRenderVramWriteKindSet(kQvVramWriteMapChanged);
  QvRenderVramSink(0x7000, bytes, 2);
  QvRenderVramWriteKindSet(kQvVramWriteDma);
  EXPECT_EQ(QvRenderCaptionFlag(), 0);
  QvRenderVramSink(0x77FF, bytes, 2);  // the map's last word (no work RAM: the map at $7000)
  EXPECT_EQ(QvRenderCaptionFlag(), 1);
  QvRenderCaptionFlagClear();
  QvRenderVramSink(0x7800, bytes, 2);
  EXPECT_EQ(QvRenderCaptionFlag(), 0);
  std::vector<uint8_t> long_write(2 * 0x20, 0);
  QvRenderVramSink(0x6FF0, long_write.data(), int32_t(long_write.size()));  // runs into $7000
  EXPECT_EQ(QvRenderCaptionFlag(), 1);
}

TEST_F(VramImage, CaptionMapBaseComesFromTheWorkRam) {
  WramPtr w(QvWramCreate());
  QvWramWrite8(w.get(), 0x7E1D81, 0x5D);  // ($5D AND $7C) << 8 = $5C00
  QvRenderVramWramSet(w.get());
  const uint8_t bytes[2] = {1, 0};
  QvRenderVramSink(0x7000, bytes, 2);
  EXPECT_EQ(QvRenderCaptionFlag(), 0);
  QvRenderVramSink(0x5C00 + 2047, bytes, 2);
  EXPECT_EQ(QvRenderCaptionFlag(), 1);
  QvRenderCaptionFlagClear();
  QvRenderVramSink(0x5C00 + 2048, bytes, 2);
  EXPECT_EQ(QvRenderCaptionFlag(), 0);
}

TEST_F(VramImage, InstalledAsTheLoadersSinkTheirWritesReachTheImage) {
  QvVramSink sink = QvRenderVramSinkRecord();
  QvVramSinkInstall(&sink);
  const uint8_t bytes[2] = {0x34, 0x12};
  QvVramSinkWrite(QvVramSinkCurrent(), 0x2000, bytes, 2);
  EXPECT_EQ(Word(0x2000), 0x1234);
}

// The field's map streams reach the renderer's sink with their own write kind:
// the location load's layer sends and the camera's strips rewrite the BG3 map
// without raising the caption flag, and their marked words (cells the map
// load left alone) clear their map marks. An ordinary write still raises it.
TEST_F(VramImage, InstalledForTheFieldItsMapStreamsRaiseNoCaptionFlag) {
  WramPtr w(QvWramCreate());
  QvFieldStripTestReset();
  QvRenderVramSinkInstall();
  // The whole-layer send of a load: three words from $C800 to the BG3 map.
  QvFieldStripBegin(0xC800);
  for (uint8_t mark : {0, 1, 0}) {
    QvFieldStripMarkSet(mark);
    QvFieldStripWord(w.get(), 0x4000);
  }
  QvFieldTilemapSend(w.get(), 0x7000, 6);
  // BG3's right column strip (at $C880 + $1000), two words down from $7400.
  QvFieldStripBegin(0xD880);
  for (uint8_t mark : {1, 0}) {
    QvFieldStripMarkSet(mark);
    QvFieldStripWord(w.get(), 0x4000);
  }
  QvWramWrite16(w.get(), 0x7E1DF5, 4);
  QvWramWrite16(w.get(), 0x7E1DF7, 0);
  QvWramWrite16(w.get(), 0x7E1DD7, 0x7400);
  QvWramWrite8(w.get(), 0x7E1D7A, 0x04);
  QvFieldEdgeUpload(w.get());
  EXPECT_EQ(QvRenderCaptionFlag(), 0);
  EXPECT_EQ(MapMark(0x7000), 1);
  EXPECT_EQ(MapMark(0x7001), 0);
  EXPECT_EQ(MapMark(0x7002), 1);
  EXPECT_EQ(MapMark(0x7400), 0);
  EXPECT_EQ(MapMark(0x7420), 1);
  EXPECT_EQ(QvRenderVramWriteKind(), kQvVramWriteDma);
  const uint8_t bytes[2] = {1, 0};
  QvFieldVramUpload(0x7010, bytes, 2);  // a caption line's ordinary transfer
  EXPECT_EQ(QvRenderCaptionFlag(), 1);
  QvFieldStripTestReset();
}

TEST_F(VramImage, SinkTraceNamesWritesThatOverlapItsRange) {
  QvTestEnv env("QV_VRAMSINKTRACE", "2000-20ff");
  QvRenderFrameSet(12);
  const uint8_t bytes[4] = {0xAB, 0xCD, 0, 0};
  testing::internal::CaptureStdout();
  QvRenderVramSink(0x1FFF, bytes, 4);  // $1FFF-$2000 overlaps
  QvRenderVramSink(0x2100, bytes, 4);  // outside
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "vramsink: f12 VRAM $1FFF <- 4 bytes (AB CD ..)\n");
}

TEST_F(VramImage, SinkTraceThatDoesNotParseIsOff) {
  QvTestEnv env("QV_VRAMSINKTRACE", "all");
  const uint8_t bytes[2] = {0, 0};
  testing::internal::CaptureStdout();
  QvRenderVramSink(0x2000, bytes, 2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

struct TrackCalls {
  std::vector<std::array<uint32_t, 3>> calls;
};

void Track(void* user, uint32_t first, uint32_t end, int set) {
  static_cast<TrackCalls*>(user)->calls.push_back({first, end, uint32_t(set)});
}

TEST_F(VramImage, MapWriteNoteMarksOnlyTheStagingPart) {
  TrackCalls t;
  QvVramTrackHooks hooks{&t, Track};
  QvRenderVramTrackHooksSet(&hooks);
  QvRenderMapWriteNote(0xB500, 0xB500 + 19200);  // the raw map copy reaches into the staging area
  QvRenderMapWriteNote(0x3000, 0x4000);          // none of it
  QvRenderMapWriteNote(0xD000, 0x12000);         // past the bank
  QvRenderMapLoadMarksReset();
  ASSERT_EQ(t.calls.size(), 3u);
  EXPECT_EQ(t.calls[0], (std::array<uint32_t, 3>{0xC800, 0xE000, 1}));
  EXPECT_EQ(t.calls[1], (std::array<uint32_t, 3>{0xD000, 0xE000, 1}));
  EXPECT_EQ(t.calls[2], (std::array<uint32_t, 3>{0xC800, 0xE000, 0}));
}

}  // namespace
