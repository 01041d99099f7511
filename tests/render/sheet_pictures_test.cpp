/*
 * Tests how decoded sheet frames are cropped to pictures and how those are cached. The fixture
 * puts a fake decoder behind the decode hook; it draws given dots and counts its calls, so the
 * count tells a cached answer from a new decode. Crop requests pass the sheet's bytes directly,
 * while the ring of recent frames and the party cache find sheets by number in a container that
 * the text draw state points to. This state outlives a single call, so the fixture resets it
 * around each test.
 */
#include "render/sheet_pictures.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "data/asset_container.h"
#include "render/text_font.h"
#include "support/container_writer.h"
#include "support/synthetic_scene.h"
#include "support/synthetic_sheet.h"
#include "support/temp_files.h"

namespace {

struct Dot {
  int32_t x, y;
  uint8_t index;
};

// Stands in for the frame decoder: each frame draws its dots; a frame without
// dots fails. Records what it was asked.
struct FakeDecoder {
  std::map<int32_t, std::vector<Dot>> frames;
  int32_t calls = 0;
  const uint8_t* last_sheet = nullptr;
  size_t last_size = 0;
  int32_t last_frame = -1;
  // Static, so that it fits the hook's plain function pointer; the fixture's object comes back
  // through user.
  static int Decode(void* user, const uint8_t* sheet, size_t size, int32_t frame, uint8_t* canvas,
                    uint8_t palette[48]) {
    FakeDecoder* d = static_cast<FakeDecoder*>(user);
    d->calls++;
    d->last_sheet = sheet;
    d->last_size = size;
    d->last_frame = frame;
    // A frame missing from the map fails, while one present with an empty list succeeds and draws
    // nothing. Using find keeps the lookup from adding the frame.
    auto it = d->frames.find(frame);
    if (it == d->frames.end()) return 0;
    for (int32_t i = 0; i < 48; i++) palette[i] = uint8_t(10 * (i / 3) + i % 3);  // colour k = (10k, 10k+1, 10k+2)
    // The canvas is not cleared here, so the tests need the caller to pass one filled with zeros.
    for (const Dot& p : it->second) canvas[p.y * 272 + p.x] = p.index;
    return 1;
  }
};

class SheetPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    QvSheetPicturesTestReset();
    QvTextDrawStateTestReset();
    QvSheetDecodeHooks h{&fake, FakeDecoder::Decode};
    QvSheetDecodeHooksSet(&h);
  }
  void TearDown() override {
    QvSheetPicturesTestReset();
    QvTextDrawStateTestReset();
    // Only tests that call Sheets open a container. It is closed after the draw state is reset,
    // because that state points to it.
    if (container.image) QvAssetClose(&container);
  }
  // Sheets 1-8 of the container: record k is k + 3 bytes of value k.
  void Sheets() {
    QvTestContainer tc;
    // Length and content both follow from the number, so last_size and last_sheet show which
    // record reached the decoder: sheet 4 is 7 bytes of value 4.
    for (uint32_t k = 1; k <= 8; k++) QvTestContainerAdd(tc, 15, k, std::vector<uint8_t>(k + 3, uint8_t(k)));
    container = QvTestSceneOpen(tc);
    ASSERT_NE(container.image, nullptr);
    QvTextDrawStateGet()->sheets = &container;
  }
  FakeDecoder fake;
  QvAssetContainer container{};
};

const uint8_t* Cell(const QvSheetPicture* p, int32_t x, int32_t y) { return p->cells + 4 * (y * p->width + x); }

TEST_F(SheetPictures, CropCutsTheBoxOfDrawnPixels) {
  // The dots span x 130 to 135 and y 128 to 140, both ends included, which makes a 6 x 13 picture
  // with its corner at (130, 128). The dot at (135, 140) becomes cell (5, 12).
  fake.frames[3] = {{130, 128, 1}, {135, 140, 2}, {131, 129, 15}};
  const uint8_t sheet[4] = {9, 9, 9, 9};
  int32_t x = -1, y = -1;
  QvSheetPicture* p = QvRenderSheetCrop(sheet, 4, 3, &x, &y);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(fake.last_sheet, sheet);
  EXPECT_EQ(fake.last_size, 4u);
  EXPECT_EQ(fake.last_frame, 3);
  EXPECT_EQ(x, 130);
  EXPECT_EQ(y, 128);
  EXPECT_EQ(p->width, 6);
  EXPECT_EQ(p->height, 13);
  EXPECT_EQ(p->cells, reinterpret_cast<uint8_t*>(p + 1));
  const uint8_t* c = Cell(p, 0, 0);
  EXPECT_EQ((std::vector<uint8_t>(c, c + 4)), (std::vector<uint8_t>{10, 11, 12, 1}));
  c = Cell(p, 5, 12);
  EXPECT_EQ((std::vector<uint8_t>(c, c + 4)), (std::vector<uint8_t>{20, 21, 22, 2}));
  c = Cell(p, 1, 1);
  EXPECT_EQ((std::vector<uint8_t>(c, c + 4)), (std::vector<uint8_t>{150, 151, 152, 15}));
  int32_t opaque = 0;
  for (int32_t i = 0; i < p->width * p->height; i++) {
    const uint8_t* q = p->cells + 4 * i;
    // The fourth byte is the palette index and also marks a drawn pixel: where it is 0, the colour
    // bytes must be 0 too.
    if (q[3]) opaque++;
    else EXPECT_EQ(q[0] | q[1] | q[2], 0) << i;
  }
  EXPECT_EQ(opaque, 3);
  QvSheetPictureFree(p);
}

TEST_F(SheetPictures, CropRefusesABoxOf256OrMore) {
  // Both ends count: dots at 0 and 255 make a width of 256, which is refused, while 0 and 254 make
  // 255. The limit is on the size, not the position, as the single dot at (271, 271) shows.
  struct Case {
    std::vector<Dot> dots;
    int32_t width, height;  // 0: refused
  } cases[] = {
      {{{0, 5, 1}, {255, 5, 1}}, 0, 0},
      {{{0, 5, 1}, {254, 5, 1}}, 255, 1},
      {{{5, 0, 1}, {5, 255, 1}}, 0, 0},
      {{{5, 16, 1}, {5, 270, 1}}, 1, 255},
      {{{0, 0, 1}, {271, 271, 1}}, 0, 0},
      {{{271, 271, 4}}, 1, 1},
  };
  const uint8_t sheet[1] = {0};
  for (const Case& c : cases) {
    fake.frames[0] = c.dots;
    int32_t x = -1, y = -1;
    QvSheetPicture* p = QvRenderSheetCrop(sheet, 1, 0, &x, &y);
    if (!c.width) {
      EXPECT_EQ(p, nullptr);
      EXPECT_EQ(x, 0);
      EXPECT_EQ(y, 0);
      continue;
    }
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->width, c.width);
    EXPECT_EQ(p->height, c.height);
    QvSheetPictureFree(p);
  }
}

TEST_F(SheetPictures, CropGivesNoneWhenDecodeFailsOrNothingIsDrawn) {
  const uint8_t sheet[1] = {0};
  int32_t x = 5, y = 5;
  EXPECT_EQ(QvRenderSheetCrop(sheet, 1, 7, &x, &y), nullptr);  // the decoder refuses
  EXPECT_EQ(fake.calls, 1);
  fake.frames[7] = {};
  EXPECT_EQ(QvRenderSheetCrop(sheet, 1, 7, &x, &y), nullptr);  // decoded, empty
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  // A missing sheet or a negative frame is refused before the decoder is called, so the count
  // stays at 2.
  EXPECT_EQ(QvRenderSheetCrop(nullptr, 1, 7, &x, &y), nullptr);
  EXPECT_EQ(QvRenderSheetCrop(sheet, 1, -1, &x, &y), nullptr);
  EXPECT_EQ(fake.calls, 2);
}

TEST_F(SheetPictures, IndexBeyondTheSixteenColoursKeepsItsByteWithoutColour) {
  fake.frames[0] = {{140, 140, 200}};
  const uint8_t sheet[1] = {0};
  // The palette ends at colour 15, so index 200 gets zeros for its colour, but the pixel is kept
  // as drawn. The null pointers show that the position is optional.
  QvSheetPicture* p = QvRenderSheetCrop(sheet, 1, 0, nullptr, nullptr);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ((std::vector<uint8_t>(p->cells, p->cells + 4)), (std::vector<uint8_t>{0, 0, 0, 200}));
  QvSheetPictureFree(p);
}

TEST_F(SheetPictures, WithoutAHookTheProgramsDecoderDecodes) {
  QvSheetDecodeHooksSet(nullptr);
  EXPECT_EQ(QvSheetDecodeHooksGet()->decode, nullptr);
  QvTestNotes notes;
  // One 8 x 8 tile of colour 3 in cell 0 of a mode-0 frame at (0, 0).
  QvTestSheetBuilder b(0);
  b.Colour(3, 10, 20, 30);
  const int32_t tile = b.TileFill(3);
  const int32_t frame = b.Frame();
  // Clears all 16 cells of the mode-0 frame. Cell 0 has to be set after this loop, which would
  // otherwise empty it again.
  for (int32_t cell = 0; cell < 16; cell++) b.CellWord(frame, cell, kQvTestSheetEmptyCell);
  b.Cell(frame, 0, tile);
  const std::vector<uint8_t> sheet = b.Bytes();
  int32_t x = -1, y = -1;
  QvSheetPicture* p = QvRenderSheetCrop(sheet.data(), sheet.size(), frame, &x, &y);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->width, 8);
  EXPECT_EQ(p->height, 8);
  EXPECT_EQ(x, 128);
  EXPECT_EQ(y, 128);
  EXPECT_EQ(p->cells[0], 10);
  EXPECT_EQ(p->cells[3], 3);
  QvSheetPictureFree(p);
  EXPECT_EQ(fake.calls, 0);
  EXPECT_EQ(notes.text, "");
}

TEST_F(SheetPictures, RingHitReturnsTheCachedPicture) {
  Sheets();
  fake.frames[2] = {{140, 150, 3}};
  int32_t x = 0, y = 0;
  // The cache goes on holding this picture, so the test does not free it, unlike a picture from
  // QvRenderSheetCrop.
  const QvSheetPicture* p = QvRenderSheetFrame(4, 2, &x, &y);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(fake.calls, 1);
  EXPECT_EQ(fake.last_size, 7u);  // sheet 4's record
  EXPECT_EQ(fake.last_sheet[0], 4);
  EXPECT_EQ(x, 140);
  EXPECT_EQ(y, 150);
  int32_t x2 = 0, y2 = 0;
  EXPECT_EQ(QvRenderSheetFrame(4, 2, &x2, &y2), p);
  EXPECT_EQ(fake.calls, 1);
  EXPECT_EQ(x2, 140);
  EXPECT_EQ(y2, 150);
  // Another sheet with the same frame number is a miss.
  EXPECT_NE(QvRenderSheetFrame(5, 2, nullptr, nullptr), nullptr);
  EXPECT_EQ(fake.calls, 2);
  EXPECT_EQ(fake.last_sheet[0], 5);
}

TEST_F(SheetPictures, FifthFrameEvictsTheOldestSlot) {
  Sheets();
  for (int32_t f = 0; f < 5; f++) fake.frames[f] = {{128 + f, 128, 1}};
  for (int32_t f = 0; f < 4; f++) ASSERT_NE(QvRenderSheetFrame(1, f, nullptr, nullptr), nullptr);
  EXPECT_EQ(fake.calls, 4);
  for (int32_t f = 0; f < 4; f++) QvRenderSheetFrame(1, f, nullptr, nullptr);
  EXPECT_EQ(fake.calls, 4);  // all four cached
  int32_t x = 0;
  ASSERT_NE(QvRenderSheetFrame(1, 4, &x, nullptr), nullptr);  // takes slot 0
  EXPECT_EQ(x, 132);
  EXPECT_EQ(fake.calls, 5);
  for (int32_t f = 1; f <= 4; f++) QvRenderSheetFrame(1, f, nullptr, nullptr);
  EXPECT_EQ(fake.calls, 5);
  // Slots are replaced in turn: frame 4 took the slot of frame 0, so frame 0 now takes that of
  // frame 1. The request for frame 1 below is therefore the seventh decode.
  ASSERT_NE(QvRenderSheetFrame(1, 0, &x, nullptr), nullptr);  // decoded again, into slot 1
  EXPECT_EQ(x, 128);
  EXPECT_EQ(fake.calls, 6);
  QvRenderSheetFrame(1, 1, nullptr, nullptr);
  EXPECT_EQ(fake.calls, 7);
}

TEST_F(SheetPictures, SheetFrameRefusesBadRequestsWithoutDecoding) {
  Sheets();
  fake.frames[0] = {{140, 140, 1}};
  int32_t x = 9, y = 9;
  EXPECT_EQ(QvRenderSheetFrame(-1, 0, &x, &y), nullptr);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(QvRenderSheetFrame(1, -1, &x, &y), nullptr);
  EXPECT_EQ(QvRenderSheetFrame(99, 0, &x, &y), nullptr);  // no such record
  EXPECT_EQ(fake.calls, 0);
  // Without a container no sheet can be found, so even a request with a valid number and frame
  // gives nothing.
  QvTextDrawStateGet()->sheets = nullptr;
  EXPECT_EQ(QvRenderSheetFrame(1, 0, &x, &y), nullptr);
  EXPECT_EQ(fake.calls, 0);
}

TEST_F(SheetPictures, FailedDecodeIsNotCached) {
  Sheets();
  EXPECT_EQ(QvRenderSheetFrame(1, 3, nullptr, nullptr), nullptr);
  EXPECT_EQ(fake.calls, 1);
  // From here on the frame can be drawn. Had the failure been stored, the second request would
  // fail without another call.
  fake.frames[3] = {{140, 140, 1}};
  EXPECT_NE(QvRenderSheetFrame(1, 3, nullptr, nullptr), nullptr);
  EXPECT_EQ(fake.calls, 2);
}

TEST_F(SheetPictures, PartyFramesAreCachedPerMemberAndFrame) {
  Sheets();
  fake.frames[7] = {{100, 120, 1}};
  fake.frames[255] = {{101, 121, 2}};
  QvRenderPartySheetSet(2, 6);
  int32_t x = 0, y = 0;
  const QvSheetPicture* p = QvRenderPartyFrame(2, 7, &x, &y);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(fake.last_sheet[0], 6);
  EXPECT_EQ(fake.last_size, 9u);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 120);
  ASSERT_NE(QvRenderPartyFrame(2, 255, nullptr, nullptr), nullptr);
  EXPECT_EQ(fake.calls, 2);
  // The ring's traffic leaves the party cache alone.
  for (int32_t k = 1; k <= 5; k++) QvRenderSheetFrame(k, 7, nullptr, nullptr);
  // Five sheets are five misses, 2 + 5 = 7, one more than the ring's four slots, so the ring has
  // gone all the way round.
  EXPECT_EQ(fake.calls, 7);
  x = y = 0;
  EXPECT_EQ(QvRenderPartyFrame(2, 7, &x, &y), p);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 120);
  EXPECT_EQ(fake.calls, 7);
  // Another member with the same sheet has its own entries.
  QvRenderPartySheetSet(3, 6);
  EXPECT_NE(QvRenderPartyFrame(3, 7, nullptr, nullptr), nullptr);
  EXPECT_EQ(fake.calls, 8);
}

TEST_F(SheetPictures, PartyFrameRefusesMembersAndFramesOutOfRange) {
  Sheets();
  fake.frames[0] = {{140, 140, 1}};
  // Members 0 to 6 all get a sheet, so the refusals below come from the range and not from a
  // missing sheet.
  for (int32_t m = 0; m < 7; m++) QvRenderPartySheetSet(m, 1);
  QvRenderPartySheetSet(7, 1);
  QvRenderPartySheetSet(-1, 1);
  int32_t x = 9, y = 9;
  EXPECT_EQ(QvRenderPartyFrame(-1, 0, &x, &y), nullptr);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(QvRenderPartyFrame(7, 0, &x, &y), nullptr);
  EXPECT_EQ(QvRenderPartyFrame(0, -1, &x, &y), nullptr);
  EXPECT_EQ(QvRenderPartyFrame(0, 256, &x, &y), nullptr);
  EXPECT_EQ(fake.calls, 0);
  // Member 6 is the last valid one; this is the first request here that reaches the decoder.
  EXPECT_NE(QvRenderPartyFrame(6, 0, &x, &y), nullptr);
  EXPECT_EQ(fake.calls, 1);
}

TEST_F(SheetPictures, PartyMemberWithoutSheetOrWithANewOne) {
  Sheets();
  fake.frames[0] = {{140, 140, 1}};
  EXPECT_EQ(QvRenderPartyFrame(0, 0, nullptr, nullptr), nullptr);  // none recorded
  QvRenderPartySheetSet(0, 99);                                    // no such record
  EXPECT_EQ(QvRenderPartyFrame(0, 0, nullptr, nullptr), nullptr);
  EXPECT_EQ(fake.calls, 0);
  QvRenderPartySheetSet(0, 3);
  ASSERT_NE(QvRenderPartyFrame(0, 0, nullptr, nullptr), nullptr);
  EXPECT_EQ(fake.last_sheet[0], 3);
  QvRenderPartySheetSet(0, 3);  // the same sheet keeps the cache
  QvRenderPartyFrame(0, 0, nullptr, nullptr);
  EXPECT_EQ(fake.calls, 1);
  QvRenderPartySheetSet(0, 8);  // a new one drops it
  ASSERT_NE(QvRenderPartyFrame(0, 0, nullptr, nullptr), nullptr);
  EXPECT_EQ(fake.calls, 2);
  EXPECT_EQ(fake.last_sheet[0], 8);
  // Sheet 8 is set and its picture cached at this point. A negative number has to leave the member
  // without a sheet, so that the old picture is not returned.
  QvRenderPartySheetSet(0, -5);
  EXPECT_EQ(QvRenderPartyFrame(0, 0, nullptr, nullptr), nullptr);
}

}  // namespace
