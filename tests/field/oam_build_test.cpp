#include "field/oam_build.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "field/sprite_anim.h"
#include "field/wram.h"
#include "support/temp_files.h"

namespace {

struct WramFree {
  void operator()(QvWram* w) const { QvWramFree(w); }
};

// One piece of an object's buffer: offsets, tile and attributes.
struct PieceBytes {
  uint8_t dx, dy, tile, attr;
};

struct ReleaseCall {
  int obj, entries;
};

class OamBuild : public testing::Test {
 protected:
  std::unique_ptr<QvWram, WramFree> wram{QvWramCreate()};
  QvWram* w = wram.get();
  std::vector<ReleaseCall> releases;

  void SetUp() override {
    memset(w->bytes, 0, sizeof w->bytes);
    for (uint32_t a = 0x7E0E00; a <= 0x7E0EFF; a++) Put(a, 0x80);  // lists empty, nobody linked
    for (uint32_t a = 0x7E0700; a < 0x7E0900; a += 4) Put(a + 1, 240);
    QvFieldOamOwnersReset();
    QvFieldOamHooks h{};
    h.user = this;
    h.stagingRelease = [](void* u, QvWram*, int obj, int entries) {
      static_cast<OamBuild*>(u)->releases.push_back({obj, entries});
      return 1;
    };
    QvFieldOamHooksSet(&h);
  }
  void TearDown() override { QvFieldOamHooksSet(nullptr); }

  uint8_t At(uint32_t a) const { return QvWramRead8(w, a); }
  uint16_t At16(uint32_t a) const { return QvWramRead16(w, a); }
  void Put(uint32_t a, uint8_t v) { QvWramWrite8(w, a, v); }
  void Put16(uint32_t a, uint16_t v) { QvWramWrite16(w, a, v); }

  static uint32_t Live(uint16_t off, int i, int k) { return 0x7F0000 | ((0x4BC0u + off + 8u * i + k) & 0xFFFF); }
  static uint32_t Staging(uint16_t off, int i, int k) { return 0x7F0000 | ((0x4800u + off + 8u * i + k) & 0xFFFF); }

  // An object's sprite bytes and screen position.
  void Object(int o, int sizeClass, uint8_t prio, uint16_t sx, uint16_t sy, uint16_t off, uint8_t state) {
    Put(0x7E1201 + o, uint8_t(sizeClass));
    Put(0x7E0F80 + o, prio);
    Put16(0x7E0A00 + o, sx);
    Put16(0x7E0A80 + o, sy);
    Put16(0x7E1700 + o, off);
    Put(0x7E1B00 + o, state);
  }
  void Pieces(uint16_t off, const std::vector<PieceBytes>& p, bool staging = false) {
    for (size_t i = 0; i < p.size(); i++) {
      auto at = [&](int k) { return staging ? Staging(off, int(i), k) : Live(off, int(i), k); };
      Put(at(2), p[i].dx);
      Put(at(3), p[i].dx >= 0x80 ? 0xFF : 0x00);
      Put(at(4), p[i].dy);
      Put(at(6), p[i].tile);
      Put(at(7), p[i].attr);
    }
  }
  // Four 16 x 16 pieces in a square, tiles from t.
  static std::vector<PieceBytes> Square(uint8_t t, uint8_t attr) {
    return {{0, 0, t, attr}, {16, 0, uint8_t(t + 2), attr}, {0, 16, uint8_t(t + 32), attr},
            {16, 16, uint8_t(t + 34), attr}};
  }
  void ExpectEntry(int entry, uint8_t x, uint8_t y, uint8_t tile, uint8_t attr) {
    const uint32_t a = 0x7E0700 + 4u * entry;
    EXPECT_EQ(At(a), x) << "entry " << entry << " x";
    EXPECT_EQ(At(a + 1), y) << "entry " << entry << " y";
    EXPECT_EQ(At(a + 2), tile) << "entry " << entry << " tile";
    EXPECT_EQ(At(a + 3), attr) << "entry " << entry << " attributes";
  }
  void ExpectOwner(int entry, int object, int frame, int piece) {
    int n = -9, f = -9, p = -9;
    ASSERT_EQ(QvFieldOamOwner(entry, &n, &f, &p), 1) << "entry " << entry;
    EXPECT_EQ(n, object) << "entry " << entry;
    EXPECT_EQ(f, frame) << "entry " << entry;
    EXPECT_EQ(p, piece) << "entry " << entry;
  }
  // Every object offset linked in list k, from its head.
  std::vector<int> List(int k) {
    std::vector<int> v;
    for (uint8_t o = At(0x7E0E00 + 2u * k); !(o & 0x80) && v.size() < 200; o = At(0x7E0E81 + o)) v.push_back(o);
    return v;
  }
};

// ---- Priority lists ----

TEST_F(OamBuild, LinkingPutsTheObjectAtTheHeadOfItsRowList) {
  Put16(0x7E0A80 + 2, 50);  // list 12
  Put16(0x7E0A80 + 4, 49);
  Put16(0x7E0A80 + 6, 0x1FF);  // low byte $FF: list 63
  EXPECT_EQ(QvFieldPrioLink(w, 2), 1);
  EXPECT_EQ(At(0x7E0E00 + 24), 2);
  EXPECT_EQ(At(0x7E0E80 + 2), 0x80);
  EXPECT_EQ(At(0x7E0E81 + 2), 0x80);
  EXPECT_EQ(At(0x7E0E01 + 2), 24);  // the list it is in
  EXPECT_EQ(QvFieldPrioLink(w, 4), 1);
  EXPECT_EQ(List(12), (std::vector<int>{4, 2}));
  EXPECT_EQ(At(0x7E0E80 + 2), 4);
  EXPECT_EQ(At(0x7E0E80 + 4), 0x80);
  EXPECT_EQ(QvFieldPrioLink(w, 6), 1);
  EXPECT_EQ(List(63), (std::vector<int>{6}));
  // Linked already: nothing changes.
  std::vector<uint8_t> before(w->bytes, w->bytes + sizeof w->bytes);
  EXPECT_EQ(QvFieldPrioLink(w, 4), 0);
  EXPECT_EQ(0, memcmp(before.data(), w->bytes, before.size()));
}

TEST_F(OamBuild, UnlinkingTheHeadTheMiddleAndTheLastKeepsTheListWhole) {
  for (int o : {2, 4, 6, 8}) {
    Put16(0x7E0A80 + o, 100);
    QvFieldPrioLink(w, o);
  }
  ASSERT_EQ(List(25), (std::vector<int>{8, 6, 4, 2}));
  EXPECT_EQ(QvFieldPrioUnlink(w, 6), 1);  // the middle
  EXPECT_EQ(List(25), (std::vector<int>{8, 4, 2}));
  EXPECT_EQ(At(0x7E0E80 + 4), 8);
  EXPECT_EQ(QvFieldPrioUnlink(w, 8), 1);  // the head
  EXPECT_EQ(List(25), (std::vector<int>{4, 2}));
  EXPECT_EQ(At(0x7E0E80 + 4), 0x80);
  for (int o : {6, 8}) {
    EXPECT_EQ(At(0x7E0E80 + o), 0x80);
    EXPECT_EQ(At(0x7E0E81 + o), 0x80);
    EXPECT_EQ(At(0x7E0E01 + o), 0x80);
  }
  EXPECT_EQ(QvFieldPrioUnlink(w, 6), 0);  // not linked
}

TEST_F(OamBuild, UnlinkingTheLastObjectOfAListTouchesNoOtherObject) {
  Put16(0x7E0A80 + 2, 10);
  Put16(0x7E0A80 + 4, 10);
  QvFieldPrioLink(w, 2);
  QvFieldPrioLink(w, 4);  // 4 -> 2
  Put(0x7E0F00, 0x00);    // object 0's on-screen byte, just past the link table
  Put(0x7E0F01, 0x33);
  std::vector<uint8_t> before(w->bytes, w->bytes + sizeof w->bytes);
  EXPECT_EQ(QvFieldPrioUnlink(w, 2), 1);
  std::vector<uint8_t> after(w->bytes, w->bytes + sizeof w->bytes);
  for (uint32_t a : {0x0E81u + 4, 0x0E80u + 2, 0x0E81u + 2, 0x0E01u + 2}) {
    before[a] = 0;
    after[a] = 0;
  }
  EXPECT_EQ(before, after);
  EXPECT_EQ(List(2), (std::vector<int>{4}));
  // The only object of a list: the list empties and nothing else moves.
  before.assign(w->bytes, w->bytes + sizeof w->bytes);
  EXPECT_EQ(QvFieldPrioUnlink(w, 4), 1);
  EXPECT_EQ(At(0x7E0E04), 0x80);
  EXPECT_EQ(At(0x7E0F00), 0x00);
  EXPECT_EQ(At(0x7E0F01), 0x33);
}

TEST_F(OamBuild, ManyRelinksKeepEveryListConsistent) {
  std::mt19937 rng(7);
  for (int step = 0; step < 2000; step++) {
    const int o = 2 * int(rng() % 24);
    if (rng() % 2) {
      QvFieldPrioUnlink(w, o);
      Put16(0x7E0A80 + o, uint16_t(rng() % 512));
      QvFieldPrioLink(w, o);
    } else {
      QvFieldPrioUnlink(w, o);
    }
  }
  int linked = 0;
  for (int o = 0; o < 48; o += 2)
    if (!(At(0x7E0E01 + o) & 0x80)) linked++;
  int walked = 0;
  for (int k = 0; k < 64; k++) {
    const std::vector<int> v = List(k);
    ASSERT_LT(v.size(), 200u);
    for (size_t i = 0; i < v.size(); i++) {
      const int o = v[i];
      EXPECT_EQ(At(0x7E0E01 + o), 2 * k);
      EXPECT_EQ(At(0x7E0E80 + o), i == 0 ? 0x80 : v[i - 1]);
      EXPECT_EQ((At16(0x7E0A80 + o) >> 2) & 63, k);
    }
    walked += int(v.size());
  }
  EXPECT_EQ(walked, linked);
}

TEST_F(OamBuild, BadOffsetsAreNeitherLinkedNorUnlinked) {
  std::vector<uint8_t> before(w->bytes, w->bytes + sizeof w->bytes);
  for (int o : {-2, 1, 127, 128, 300}) {
    EXPECT_EQ(QvFieldPrioLink(w, o), 0);
    EXPECT_EQ(QvFieldPrioUnlink(w, o), 0);
  }
  EXPECT_EQ(QvFieldPrioLink(nullptr, 2), 0);
  EXPECT_EQ(0, memcmp(before.data(), w->bytes, before.size()));
}

// The relink of a shown object is the unlink, the screen position and the
// link in turn: an object at the head of its list, one inside it, one alone,
// each moving to another row or staying.
TEST_F(OamBuild, ARelinkStoresWhatTheUnlinkThePositionAndTheLinkStore) {
  Put(0x7E1D0A, 4);  // camera column and row, fine scroll 3 and 5
  Put(0x7E1D0E, 2);
  Put(0x7E1D87, 3);
  Put(0x7E1D89, 5);
  const uint16_t ys[6] = {40, 41, 43, 90, 120, 200};
  for (int k = 0; k < 6; k++) {
    const int o = 2 + 2 * k;
    Put16(0x7E0A80 + o, ys[k]);
    QvFieldPrioLink(w, o);
    Put16(0x7E1800 + o, uint16_t(16 * (40 + 20 * k)));
    Put16(0x7E1880 + o, uint16_t(16 * (k == 2 ? 60 : ys[k] + 16 + 2 * k)));
  }
  Put16(0x7E1800 + 14, 16 * 50);  // never linked
  Put16(0x7E1880 + 14, 16 * 70);
  // The census sees the same bytes either way.
  auto census = [](auto&& run) {
    memset(&qvCensusWriteMask, 0, sizeof qvCensusWriteMask);
    qvCensusWriteMask.on = 1;
    run();
    std::vector<uint8_t> mask(qvCensusWriteMask.mask, qvCensusWriteMask.mask + kQvCensusEntries);
    memset(&qvCensusWriteMask, 0, sizeof qvCensusWriteMask);
    return mask;
  };
  for (int o : {2, 6, 8, 12, 14}) {
    std::unique_ptr<QvWram, WramFree> other{QvWramCreate()};
    memcpy(other->bytes, w->bytes, sizeof w->bytes);
    const std::vector<uint8_t> apart = census([&] {
      QvFieldPrioUnlink(other.get(), o);
      QvFieldScreenPos(other.get(), o);
      QvFieldPrioLink(other.get(), o);
    });
    const std::vector<uint8_t> whole = census([&] { QvFieldPrioRelink(w, o); });
    ASSERT_EQ(0, memcmp(other->bytes, w->bytes, sizeof w->bytes)) << "object " << o;
    EXPECT_EQ(apart, whole) << "object " << o;
  }
  std::vector<uint8_t> before(w->bytes, w->bytes + sizeof w->bytes);
  for (int o : {-2, 1, 128}) QvFieldPrioRelink(w, o);
  QvFieldPrioRelink(nullptr, 2);
  EXPECT_EQ(0, memcmp(before.data(), w->bytes, before.size()));
}

// ---- The build ----

TEST_F(OamBuild, AKnownSetOfObjectsFillsTheBandsInListOrder) {
  // A and E (middle, list 12: E linked last, so copied first), B (front,
  // list 50, pieces refreshed from staging), C (back: bit 2 wins over bit 3,
  // list 62, above the screen), D (pieces not ready). The walk: C, B, D, E, A.
  Object(2, 0, 0x00, 100, 50, 0x20, 0x80);  // A
  Pieces(0x20, Square(0x40, 0x21));
  Object(4, 1, 0x08, 0x1F8, 200, 0x40, 0x02);  // B: x = -8, two passes done
  Pieces(0x40, std::vector<PieceBytes>(8, {0x55, 0x55, 0xEE, 0xEE}));
  Pieces(0x40, {{0, 0xF0, 0x00, 0x31}, {16, 0xF0, 0x02, 0x31}, {0, 0, 0x20, 0x31}, {16, 0, 0x22, 0x31},
                {0, 16, 0x04, 0x33}, {16, 16, 0x06, 0x33}, {0, 32, 0x24, 0x33}, {16, 32, 0x26, 0x33}},
         true);
  Object(6, 0, 0x0C, 10, 0x1F8, 0x60, 0x80);  // C: y = -8
  Pieces(0x60, {{0, 0xF0, 0x08, 0x25}, {16, 0xF0, 0x0A, 0x25}, {0, 0, 0x28, 0x25}, {16, 16, 0x2A, 0x25}});
  Object(8, 0, 0x00, 30, 60, 0x80, 0x00);  // D
  Pieces(0x80, {{0, 0x10, 0x0C, 0x27}});
  Object(10, 0, 0x00, 20, 49, 0xA0, 0x80);  // E
  Pieces(0xA0, Square(0x80, 0x2B));
  for (int o : {2, 4, 6, 8, 10}) QvFieldPrioLink(w, o);
  Put(0x7E0F01 + 2, 0x17);
  Put(0x7E0F01 + 4, 0x18);
  Put(0x7E0F01 + 6, 0x19);
  Put(0x7E0F01 + 10, 0x1A);
  QvFieldObjDrawnRecord(5, 9, 0x20, 0x30);  // E's last upload showed frame 9
  // The previous frame: 16 front entries, the middle band past its end.
  Put16(0x7E017F, 0x0750);
  Put16(0x7E017B, 0x08C0);
  Put16(0x7E017D, 0x0000);
  QvFieldOamOwnersGet()->entryObject[12] = 7;
  QvFieldOamOwnersGet()->entryObject[103] = 7;
  Put(0x7E016E, 0x55);

  int errors = -1;
  EXPECT_EQ(QvFieldOamBuild(w, &errors), 4);
  EXPECT_EQ(errors, 0);

  // Front: B from staging at x = -8 (X bit 8 set) and 8; Y by the class-1
  // row for y state 1 (232 and above hides).
  ExpectEntry(4, 0xF8, 184, 0x00, 0x31);
  ExpectEntry(5, 0x08, 184, 0x02, 0x31);
  ExpectEntry(6, 0xF8, 200, 0x20, 0x31);
  ExpectEntry(7, 0x08, 200, 0x22, 0x31);
  ExpectEntry(8, 0xF8, 216, 0x04, 0x33);
  ExpectEntry(9, 0x08, 216, 0x06, 0x33);
  ExpectEntry(10, 0xF8, 224, 0x24, 0x33);
  ExpectEntry(11, 0x08, 224, 0x26, 0x33);
  EXPECT_EQ(At(0x7E0901), 0xBB);
  EXPECT_EQ(At(0x7E0902), 0xBB);
  EXPECT_EQ(At(0x7E1B00 + 4), 0x80);
  ASSERT_EQ(releases.size(), 1u);
  EXPECT_EQ(releases[0].obj, 4);
  EXPECT_EQ(releases[0].entries, 2);
  // Middle: E then A.
  ExpectEntry(28, 20, 49, 0x80, 0x2B);
  ExpectEntry(29, 36, 49, 0x82, 0x2B);
  ExpectEntry(30, 20, 65, 0xA0, 0x2B);
  ExpectEntry(31, 36, 65, 0xA2, 0x2B);
  ExpectEntry(32, 100, 50, 0x40, 0x21);
  ExpectEntry(33, 116, 50, 0x42, 0x21);
  ExpectEntry(34, 100, 66, 0x60, 0x21);
  ExpectEntry(35, 116, 66, 0x62, 0x21);
  EXPECT_EQ(At(0x7E0907), 0xAA);
  EXPECT_EQ(At(0x7E0908), 0xAA);
  // Back: C above the screen; only the piece that wraps to 232 stays.
  ExpectEntry(104, 10, 232, 0x08, 0x25);
  ExpectEntry(105, 26, 232, 0x0A, 0x25);
  ExpectEntry(106, 10, 224, 0x28, 0x25);
  ExpectEntry(107, 26, 224, 0x2A, 0x25);
  EXPECT_EQ(At(0x7E091A), 0xAA);
  // D keeps no entries; its first piece's Y was set by C's small layout (the
  // piece after C's four).
  EXPECT_EQ(At(Live(0x80, 0, 1)), 224);
  EXPECT_EQ(QvFieldOamOwnersGet()->skipped, 1);
  EXPECT_EQ(QvFieldOamOwnersGet()->drawnSizes, 0x03);

  // Beyond the new ends up to the old ones: parked and without an owner.
  for (int e = 12; e < 20; e++) EXPECT_EQ(At(0x7E0700 + 4u * e + 1), 224) << e;
  EXPECT_EQ(At(0x7E0700 + 4u * 20 + 1), 240);
  for (int e = 36; e < 104; e++) EXPECT_EQ(At(0x7E0700 + 4u * e + 1), 224) << e;
  EXPECT_EQ(At(0x7E0700 + 4u * 108 + 1), 240);  // the back band used nothing before
  EXPECT_EQ(QvFieldOamOwner(12, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(QvFieldOamOwner(103, nullptr, nullptr, nullptr), 0);

  // Owners: the object, the frame (E's last upload, else $0F01+2n), the piece.
  ExpectOwner(4, 2, 0x18, 0);
  ExpectOwner(11, 2, 0x18, 7);
  ExpectOwner(28, 5, 9, 0);
  ExpectOwner(35, 1, 0x17, 3);
  ExpectOwner(107, 3, 0x19, 3);
  int32_t object = -1;
  EXPECT_EQ(QvFieldOamOwnerOf(nullptr, 31, &object), 1);
  EXPECT_EQ(object, 5);
  EXPECT_EQ(QvFieldOamOwnerOf(nullptr, 0, &object), 0);

  // Pointers and ends for the next frame.
  EXPECT_EQ(At16(0x7E01DF), 0x0730);
  EXPECT_EQ(At16(0x7E01DB), 0x0790);
  EXPECT_EQ(At16(0x7E01DD), 0x08B0);
  const uint8_t highs[12] = {0x09, 0x09, 0, 0, 0x1B, 0x09, 0, 0, 0x03, 0x09, 0, 0};  // $0181-$018C
  for (int i = 0; i < 12; i++) EXPECT_EQ(At(0x7E0181 + i), highs[i]) << i;
  EXPECT_EQ(At16(0x7E017F), 0x0730);
  EXPECT_EQ(At16(0x7E017B), 0x0790);
  EXPECT_EQ(At16(0x7E017D), 0x08B0);
  EXPECT_EQ(At(0x7E016E), 0);
  // The layout's scratch bytes: the last object laid out (A).
  EXPECT_EQ(At(0x7E01C3), 100);
  EXPECT_EQ(At(0x7E01C4), 0);
  EXPECT_EQ(At(0x7E01C5), 50);
  EXPECT_EQ(At(0x7E01C6), 0);
  EXPECT_EQ(At16(0x7E01D9), 0x20);
}

TEST_F(OamBuild, ANextFrameWithFewerObjectsParksWhatTheLastOneUsed) {
  Object(2, 1, 0x00, 40, 40, 0x20, 0x80);
  Pieces(0x20, std::vector<PieceBytes>(8, {0, 0, 0x10, 0x21}));
  Object(4, 0, 0x00, 80, 40, 0x60, 0x80);
  Pieces(0x60, Square(0x40, 0x21));
  QvFieldPrioLink(w, 2);
  QvFieldPrioLink(w, 4);
  EXPECT_EQ(QvFieldOamBuild(w, nullptr), 2);
  ExpectOwner(39, 1, 0, 7);
  EXPECT_EQ(At16(0x7E017B), 0x0770 + 48);

  QvFieldPrioUnlink(w, 2);
  EXPECT_EQ(QvFieldOamBuild(w, nullptr), 1);
  ExpectEntry(28, 80, 40, 0x40, 0x21);
  for (int e = 32; e < 40; e++) {
    EXPECT_EQ(At(0x7E0700 + 4u * e + 1), 224) << e;
    EXPECT_EQ(QvFieldOamOwner(e, nullptr, nullptr, nullptr), 0) << e;
  }
  EXPECT_EQ(At16(0x7E017B), 0x0770 + 16);
}

TEST_F(OamBuild, AnObjectMovingFromLine251To256HidesItsPieces) {
  Object(2, 0, 0x00, 50, 251, 0x20, 0x80);
  Pieces(0x20, {{0, 0xE0, 1, 0x21}, {16, 0xE0, 2, 0x21}, {0, 0, 3, 0x21}, {16, 0, 4, 0x21}});
  QvFieldPrioLink(w, 2);
  QvFieldOamBuild(w, nullptr);
  ExpectEntry(28, 50, 219, 1, 0x21);  // 251 - 32
  ExpectEntry(30, 50, 251, 3, 0x21);
  QvFieldPrioUnlink(w, 2);
  Put16(0x7E0A80 + 2, 256);
  QvFieldPrioLink(w, 2);
  QvFieldOamBuild(w, nullptr);
  ExpectEntry(28, 50, 224, 1, 0x21);  // 0 - 32 = 224 with no carry: hidden
  ExpectEntry(30, 50, 224, 3, 0x21);
}

TEST_F(OamBuild, AnObjectWithoutReadyPiecesIsSkippedAndKeepsNoEntries) {
  Object(2, 2, 0x00, 40, 40, 0x20, 0x02);  // class 2 needs three passes
  Pieces(0x20, std::vector<PieceBytes>(12, {0, 0, 0x10, 0x21}));
  QvFieldPrioLink(w, 2);
  int errors = -1;
  EXPECT_EQ(QvFieldOamBuild(w, &errors), 0);
  EXPECT_EQ(errors, 0);
  EXPECT_EQ(QvFieldOamOwnersGet()->skipped, 1);
  EXPECT_EQ(At(0x7E0700 + 4 * 28 + 1), 240);
  EXPECT_EQ(QvFieldOamOwner(28, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(At(0x7E1B00 + 2), 0x02);
  EXPECT_TRUE(releases.empty());
}

TEST_F(OamBuild, AListThatLoopsStopsTheBuild) {
  Object(2, 0, 0x00, 40, 40, 0x20, 0x80);
  Object(4, 0, 0x00, 40, 40, 0x40, 0x80);
  Put(0x7E0E00 + 20, 2);
  Put(0x7E0E81 + 2, 4);
  Put(0x7E0E81 + 4, 2);
  Put(0x7E0E01 + 2, 20);
  Put(0x7E0E01 + 4, 20);
  Put16(0x7E017B, 0x0800);
  int errors = 0;
  EXPECT_EQ(QvFieldOamBuild(w, &errors), -1);
  EXPECT_EQ(errors, 1);
  // Left as far as it was built: the ends are not moved.
  EXPECT_EQ(At16(0x7E017B), 0x0800);
}

TEST_F(OamBuild, AnOddLinkCountsAnErrorAndTheWalkGoesOn) {
  Object(2, 0, 0x00, 40, 40, 0x20, 0x80);
  Pieces(0x20, Square(0x40, 0x21));
  Put(0x7E0E00 + 20, 3);  // corrupt: an odd offset
  Put(0x7E0E81 + 3, 2);   // its "next" byte
  Put(0x7E0E81 + 2, 0x80);
  int errors = 0;
  EXPECT_EQ(QvFieldOamBuild(w, &errors), 1);
  EXPECT_EQ(errors, 1);
  ExpectOwner(28, 1, 0, 0);
}

TEST_F(OamBuild, AWideSpriteCopiesTwentyFourPiecesAndSixHighBytes) {
  Object(2, 3, 0x00, 0x1F0, 100, 0x20, 0x00);  // x = -16
  std::vector<PieceBytes> p;
  for (int e = 0; e < 24; e++) p.push_back({uint8_t(16 * (e % 6)), uint8_t(-16 * (e / 6)), uint8_t(2 * e), 0x22});
  Pieces(0x20, p);
  Put(0x7E01C9, 0x77);
  QvFieldPrioLink(w, 2);
  EXPECT_EQ(QvFieldOamBuild(w, nullptr), 1);
  for (int e = 0; e < 24; e++) {
    const int x = -16 + 16 * (e % 6);
    ExpectEntry(28 + e, uint8_t(x), uint8_t(100 - 16 * (e / 6)), uint8_t(2 * e), 0x22);
  }
  // Pieces 0 and 6, 12, 18 stand at x = -16: their X bit 8 is set.
  const uint8_t want[6] = {0xAB, 0xBA, 0xAA, 0xAB, 0xBA, 0xAA};
  for (int g = 0; g < 6; g++) EXPECT_EQ(At(0x7E0907 + g), want[g]) << g;
  EXPECT_EQ(At(0x7E01C9), 0);
  EXPECT_EQ(QvFieldOamOwnersGet()->drawnSizes, 0x08);
  EXPECT_EQ(At16(0x7E01DB), 0x0770 + 96);
}

struct WideCase {
  const char* name;
  uint16_t sy, off;
  uint8_t lastDy;
  int want;
};

class WideLayout : public OamBuild, public testing::WithParamInterface<WideCase> {};

TEST_P(WideLayout, IsNotReadyWhenItsLastPieceWrapsOrItsBufferPassesTheBank) {
  const WideCase& c = GetParam();
  Object(2, 3, 0x00, 0, c.sy, c.off, 0x00);
  Put(Live(c.off, 23, 4), c.lastDy);
  Put(0x7E01C9, 0x77);
  EXPECT_EQ(QvFieldPieceLayoutWide(w, 2), c.want);
  EXPECT_EQ(At(0x7E01C9), c.sy >= 256 ? 0x77 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, WideLayout,
                         testing::Values(WideCase{"AboveFits", 0x1C0, 0x20, 0x3F, 0},
                                         WideCase{"AboveWraps", 0x1C0, 0x20, 0x40, 1},
                                         WideCase{"OnScreen", 100, 0xFF3F, 0xFF, 0},
                                         WideCase{"PastTheBank", 100, 0xFF40, 0, 1}),
                         [](const testing::TestParamInfo<WideCase>& i) { return std::string(i.param.name); });

TEST_F(OamBuild, AWideSpriteThatIsNotReadyIsSkipped) {
  Object(2, 3, 0x00, 0, 100, 0xFF40, 0x00);
  QvFieldPrioLink(w, 2);
  EXPECT_EQ(QvFieldOamBuild(w, nullptr), 0);
  EXPECT_EQ(QvFieldOamOwnersGet()->skipped, 1);
  EXPECT_EQ(QvFieldOamOwner(28, nullptr, nullptr, nullptr), 0);
}

struct XCase {
  uint16_t sx;
  uint8_t dx;
  uint8_t wantX, wantBit;
};

class PieceX : public OamBuild, public testing::WithParamInterface<XCase> {};

TEST_P(PieceX, TheNinthBitComesFromTheScreenXTheSignAndTheCarry) {
  const XCase& c = GetParam();
  Object(2, 0, 0x00, c.sx, 100, 0x20, 0x80);
  Pieces(0x20, {{c.dx, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}});
  EXPECT_EQ(QvFieldPieceLayout(w, 2, 0, 4, 0), 0);
  EXPECT_EQ(At(Live(0x20, 0, 0)), c.wantX);
  EXPECT_EQ(At(0x7F4F00 + 2) & 1, c.wantBit);
  EXPECT_EQ(At(0x7F4F00 + 2) & 0xAA, 0xAA);
}

INSTANTIATE_TEST_SUITE_P(Cases, PieceX,
                         testing::Values(XCase{100, 16, 116, 0}, XCase{250, 8, 2, 1},        // past 255
                                         XCase{4, 0xF8, 0xFC, 1},                            // -4
                                         XCase{0x1F8, 0xF8, 0xF0, 1},                        // -8 - 8
                                         XCase{0x1F8, 0x10, 0x08, 0}, XCase{0x1FF, 0, 0xFF, 1},
                                         XCase{0x100, 0, 0x00, 1}));

// The Y table, case by case: class, y state, refresh, dy, y low byte.
struct YCase {
  int cls, state, refresh;
  uint8_t dy, y, want;
};

class PieceYRow : public testing::TestWithParam<YCase> {};

TEST_P(PieceYRow, FollowsTheGameTable) {
  const YCase& c = GetParam();
  EXPECT_EQ(QvFieldPieceY(c.cls, c.state, c.refresh, c.dy, c.y), c.want);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PieceYRow,
    testing::Values(
        // Class 0.
        YCase{0, 0, 0, 0x10, 0xF0, 224}, YCase{0, 0, 0, 0xF0, 0xF8, 0xE8}, YCase{0, 0, 0, 0x00, 0xF8, 224},
        YCase{0, 1, 0, 0x10, 0xC8, 0xD8}, YCase{0, 1, 0, 0xF0, 0xF8, 224}, YCase{0, 1, 0, 0xF0, 0xC8, 0xB8},
        YCase{0, 1, 0, 0x20, 0xD0, 0xF0}, YCase{0, 2, 0, 0x10, 0x70, 224}, YCase{0, 2, 0, 0x10, 0x60, 0x70},
        YCase{0, 2, 0, 0xF0, 0x08, 0xF8},
        // Class 1: state 1 ignores the carry; state 2 lets a plain move through.
        YCase{1, 0, 0, 0xF0, 0xF8, 0xE8}, YCase{1, 1, 0, 0xF0, 0xF8, 224}, YCase{1, 1, 1, 0xF0, 0xC8, 0xB8},
        YCase{1, 2, 0, 0x40, 0x70, 0xB0}, YCase{1, 2, 1, 0x40, 0x70, 224}, YCase{1, 2, 0, 0xC0, 0x70, 0x30},
        YCase{1, 2, 0, 0xC0, 0x30, 0xF0},
        // Classes 2 and 3.
        YCase{2, 0, 0, 0x10, 0x60, 0x70}, YCase{2, 0, 0, 0x30, 0x60, 224}, YCase{2, 0, 0, 0x20, 0xF0, 224},
        YCase{2, 1, 0, 0x40, 0xF0, 0x30}, YCase{3, 2, 0, 0x80, 0x10, 224}, YCase{3, 2, 0, 0x80, 0x70, 0xF0},
        // Bad class or state.
        YCase{4, 0, 0, 0, 0x10, 224}, YCase{0, 3, 0, 0, 0x10, 224}, YCase{-1, 1, 0, 0, 0x10, 224}));

TEST_F(OamBuild, TheSmallLayoutAboveTheScreenSetsTheYOfThePieceAfterIt) {
  Object(2, 0, 0x00, 0, 0x1F8, 0x20, 0x80);
  Pieces(0x20, Square(0, 0x21));
  Put(Live(0x20, 4, 4), 0xF0);  // the next buffer's first piece
  Put(Live(0x20, 4, 1), 0x11);
  Put(Live(0x20, 5, 1), 0x11);
  EXPECT_EQ(QvFieldPieceLayout(w, 2, 0, 4, 0), 0);
  EXPECT_EQ(At(Live(0x20, 4, 1)), 0xE8);
  EXPECT_EQ(At(Live(0x20, 5, 1)), 0x11);
  // On screen it is left alone.
  Put(Live(0x20, 4, 1), 0x11);
  Put16(0x7E0A80 + 2, 0x40);
  QvFieldPieceLayout(w, 2, 0, 4, 0);
  EXPECT_EQ(At(Live(0x20, 4, 1)), 0x11);
}

TEST_F(OamBuild, ARefreshTakesOffsetsTileAndAttributesFromStaging) {
  Object(2, 0, 0x00, 60, 60, 0x20, 0x01);
  Pieces(0x20, std::vector<PieceBytes>(4, {0x11, 0x22, 0x33, 0x44}));
  Put(Live(0x20, 0, 5), 0x99);
  Pieces(0x20, Square(0x50, 0x2D), true);
  EXPECT_EQ(QvFieldPieceLayout(w, 2, 0, 4, 1), 0);
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(At(Live(0x20, i, 2)), i & 1 ? 16 : 0);
    EXPECT_EQ(At(Live(0x20, i, 3)), 0);
    EXPECT_EQ(At(Live(0x20, i, 4)), i & 2 ? 16 : 0);
    EXPECT_EQ(At(Live(0x20, i, 6)), Square(0x50, 0x2D)[i].tile);
    EXPECT_EQ(At(Live(0x20, i, 7)), 0x2D);
  }
  EXPECT_EQ(At(Live(0x20, 0, 5)), 0x99);  // byte 5 is not the staging copy's
  EXPECT_EQ(At(Live(0x20, 3, 0)), 76);
  EXPECT_EQ(At(Live(0x20, 3, 1)), 76);
}

TEST_F(OamBuild, TheBackBandOverrunStaysInsideTheSpriteTable) {
  for (int k = 0; k < 7; k++) {
    const int o = 2 + 2 * k;
    Object(o, 0, 0x04, uint16_t(10 * k), 40, uint16_t(0x20 * (k + 1)), 0x80);
    Pieces(uint16_t(0x20 * (k + 1)), Square(uint8_t(4 * k), 0x21));
    QvFieldPrioLink(w, o);
  }
  Put(0x7E0920, 0x5A);
  EXPECT_EQ(QvFieldOamBuild(w, nullptr), 7);
  EXPECT_EQ(At(0x7E0920), 0x5A);  // the seventh high byte would land past the table
  for (int e = 104; e < 128; e++) EXPECT_EQ(QvFieldOamOwner(e, nullptr, nullptr, nullptr), 1) << e;
  EXPECT_EQ(At16(0x7E01DD), 0x08A0 + 7 * 16);
  EXPECT_EQ(At16(0x7E017D), 0x08A0 + 7 * 16);
}

// The build lays out and copies a ready object in one pass; its bytes are
// those of the layout followed by the copy wherever the object's high bytes
// in bank $7F land in its piece buffer (on a piece placed already, on one
// still to be placed, on the piece after the four) and wherever its band
// ends (inside the owned entries, past $08FF).
TEST_F(OamBuild, TheBuildStoresWhatTheLayoutAndTheCopyStoreWhereverTheHighBytesLand) {
  static constexpr uint16_t kHigh[3] = {0x4F00, 0x4F01, 0x4B40};
  struct Band {
    uint8_t prio;
    uint16_t start, high;
  };
  static constexpr Band kBands[2] = {{0x00, 0x0770, 0x0907}, {0x04, 0x08A0, 0x091A}};
  std::unique_ptr<QvWram, WramFree> other{QvWramCreate()};
  QvWram* const v = other.get();
  std::mt19937 rng(7);
  const int o = 10;
  int cases = 0;
  for (int sizeClass = 0; sizeClass < 3; sizeClass++) {
    const int groups = sizeClass == 2 ? 3 : sizeClass + 1, pieces = 4 * groups;
    for (int g = 0; g < groups; g++)
      for (int at = 0; at < 8 * pieces + 8; at++)
        for (uint16_t sy : {uint16_t(60), uint16_t(0x90), uint16_t(0x1F8)})
          for (const Band& band : kBands) {
            const uint16_t off = uint16_t(kHigh[g] + o - at - 0x4BC0);
            SetUp();
            for (uint32_t a = 0x7F4000; a < 0x7F5100; a++) Put(a, uint8_t(rng()));
            Object(o, sizeClass, band.prio, uint16_t(rng() % 0x200), sy, off, 0x80);
            Put(0x7E0F01 + o, 0x33);
            QvFieldPrioLink(w, o);
            memcpy(v->bytes, w->bytes, sizeof w->bytes);
            ASSERT_EQ(QvFieldOamBuild(w, nullptr), 1);
            const QvFieldOamOwners built = *QvFieldOamOwnersGet();
            QvFieldOamOwnersReset();
            ASSERT_EQ(QvFieldPieceLayout(v, o, sizeClass, pieces, 0), 0);
            ASSERT_EQ(QvFieldOamCopy(v, o, sizeClass, groups, band.start, band.high), pieces);
            const QvFieldOamOwners copied = *QvFieldOamOwnersGet();
            const std::string name = "class " + std::to_string(sizeClass) + " high byte " + std::to_string(g) +
                                     " at " + std::to_string(at) + " y " + std::to_string(sy) + " band " +
                                     std::to_string(band.start);
            ASSERT_EQ(0, memcmp(w->bytes + 0x10000, v->bytes + 0x10000, 0x10000)) << name;
            ASSERT_EQ(0, memcmp(w->bytes + 0x0700, v->bytes + 0x0700, 0x0220)) << name;
            ASSERT_EQ(0, memcmp(w->bytes + 0x01C3, v->bytes + 0x01C3, 4)) << name;
            ASSERT_EQ(0, memcmp(w->bytes + 0x01D9, v->bytes + 0x01D9, 2)) << name;
            ASSERT_EQ(0, memcmp(built.entryObject, copied.entryObject, sizeof built.entryObject)) << name;
            ASSERT_EQ(0, memcmp(built.entryFrame, copied.entryFrame, sizeof built.entryFrame)) << name;
            ASSERT_EQ(0, memcmp(built.entryPiece, copied.entryPiece, sizeof built.entryPiece)) << name;
            cases++;
          }
  }
  EXPECT_GT(cases, 1000);
}

TEST_F(OamBuild, CopiesWithBadArgumentsWriteNothing) {
  std::vector<uint8_t> before(w->bytes, w->bytes + sizeof w->bytes);
  EXPECT_EQ(QvFieldOamCopy(w, 3, 0, 1, 0x0710, 0x0901), 0);
  EXPECT_EQ(QvFieldOamCopy(w, 128, 0, 1, 0x0710, 0x0901), 0);
  EXPECT_EQ(QvFieldOamCopy(w, 2, 4, 1, 0x0710, 0x0901), 0);
  EXPECT_EQ(QvFieldOamCopy(w, 2, 0, 0, 0x0710, 0x0901), 0);
  EXPECT_EQ(QvFieldOamCopy(w, 2, 0, 7, 0x0710, 0x0901), 0);
  EXPECT_EQ(QvFieldOamCopy(nullptr, 2, 0, 1, 0x0710, 0x0901), 0);
  EXPECT_EQ(QvFieldPieceLayout(w, 2, 3, 24, 0), -1);
  EXPECT_EQ(QvFieldPieceLayout(w, 2, 0, 6, 0), -1);
  EXPECT_EQ(QvFieldPieceLayout(w, 2, 0, 0, 0), -1);
  EXPECT_EQ(QvFieldPieceLayout(w, 2, 1, 28, 0), -1);
  EXPECT_EQ(QvFieldPieceLayout(w, 5, 0, 4, 0), -1);
  EXPECT_EQ(QvFieldPieceLayoutWide(w, -2), -1);
  EXPECT_EQ(0, memcmp(before.data(), w->bytes, before.size()));
  EXPECT_EQ(QvFieldOamBuild(nullptr, nullptr), 0);
}

TEST_F(OamBuild, TheOwnerQueriesAnswerNothingOutsideTheirTables) {
  int a = -1, b = -1;
  EXPECT_EQ(QvFieldObjDrawnPrio(3), 255);
  EXPECT_EQ(QvFieldObjDrawnAttr(3, &a, &b), 0);
  QvFieldObjDrawnRecord(3, 0x21, 0x20, 0x30);
  EXPECT_EQ(QvFieldObjDrawnPrio(3), 0x21);
  EXPECT_EQ(QvFieldObjDrawnAttr(3, &a, &b), 1);
  EXPECT_EQ(a, 0x20);
  EXPECT_EQ(b, 0x30);
  QvFieldObjDrawnRecord(64, 1, 2, 3);
  QvFieldObjDrawnRecord(-1, 1, 2, 3);
  for (int n : {-1, 64, 100}) {
    EXPECT_EQ(QvFieldObjDrawnPrio(n), 255);
    EXPECT_EQ(QvFieldObjDrawnAttr(n, &a, &b), 0);
  }
  for (int e : {-1, 0, 127, 128}) EXPECT_EQ(QvFieldOamOwner(e, nullptr, nullptr, nullptr), 0);
  QvFieldOamOwnersReset();
  EXPECT_EQ(QvFieldObjDrawnPrio(3), 255);
}

// Whatever runs inside the build (the staging release of a refreshed object)
// sees each band's pointers past every object copied before it.
TEST_F(OamBuild, AReleaseHookSeesTheBandPointersOfTheObjectsCopiedBeforeIt) {
  Object(2, 0, 0x00, 40, 80, 0x20, 0x80);  // ready, list 20: copied first
  Pieces(0x20, Square(0, 0x21));
  Object(4, 0, 0x00, 60, 40, 0x40, 0x01);  // its upload done, list 10: refreshed
  Pieces(0x40, Square(4, 0x21), true);
  QvFieldPrioLink(w, 2);
  QvFieldPrioLink(w, 4);
  static uint16_t seen[2];
  seen[0] = seen[1] = 0;
  QvFieldOamHooks h{};
  h.stagingRelease = [](void*, QvWram* hw, int, int) {
    seen[0] = QvWramRead16(hw, 0x7E01DB);
    seen[1] = QvWramRead16(hw, 0x7E0181);
    return 1;
  };
  QvFieldOamHooksSet(&h);
  EXPECT_EQ(QvFieldOamBuild(w, nullptr), 2);
  EXPECT_EQ(seen[0], 0x0770 + 16);
  EXPECT_EQ(seen[1], 0x0907 + 1);
  EXPECT_EQ(At16(0x7E01DB), 0x0770 + 32);
  EXPECT_EQ(At16(0x7E0181), 0x0907 + 2);
}

TEST_F(OamBuild, WithoutAReleaseHookTheBuildFreesTheRefreshedObjectsStagingEntries) {
  QvFieldOamHooksSet(nullptr);
  QvTestNotes notes;
  // A class 1 object whose upload is done holds entries 1 and 2; entry 0 is
  // another object's, entry 3 is free.
  Object(2, 1, 0x00, 40, 40, 0x20, 0x02);
  QvFieldPrioLink(w, 2);
  const uint8_t staging[4] = {0x0A, 2, 2, 0x80};
  for (uint32_t k = 0; k < 4; k++) Put(0x7E0BC0 + k, staging[k]);
  EXPECT_EQ(QvFieldOamBuild(w, nullptr), 1);
  const uint8_t want[4] = {0x0A, 0x80, 0x80, 0x80};
  for (uint32_t k = 0; k < 4; k++) EXPECT_EQ(At(0x7E0BC0 + k), want[k]) << k;
  EXPECT_EQ(At(0x7E1B00 + 2), 0x80);
  // Only a refresh releases: the next frame's repositioning keeps a new entry.
  Put(0x7E0BC3, 2);
  EXPECT_EQ(QvFieldOamBuild(w, nullptr), 1);
  EXPECT_EQ(At(0x7E0BC3), 2);
  EXPECT_EQ(notes.text, "");
}


// The layout and the copy store runs of bytes straight into the image where
// they can: the census must still see each byte the byte writer would store,
// and no other, wherever the buffer and the band lie.
struct CensusCase {
  const char* name;
  uint16_t off;    // the piece buffer: in the bank, at $7F:0000, wrapping its end
  uint16_t start;  // the band pointer: inside the table, across $091F
};

class OamCensus : public OamBuild, public testing::WithParamInterface<CensusCase> {};

TEST_P(OamCensus, SeesEveryByteTheLayoutAndTheCopyStore) {
  const CensusCase& c = GetParam();
  const int o = 6;
  Object(o, 0, 0x00, 40, 60, c.off, 0x80);
  Pieces(c.off, Square(8, 0x21));
  memset(&qvCensusWriteMask, 0, sizeof qvCensusWriteMask);
  qvCensusWriteMask.on = 1;
  EXPECT_EQ(QvFieldPieceLayout(w, o, 0, 4, 0), 0);
  EXPECT_EQ(QvFieldOamCopy(w, o, 0, 1, c.start, 0x0901), 4);
  std::vector<uint8_t> want(kQvCensusEntries, 0);
  auto mark = [&](uint32_t a) {
    if (QvCensusIndex(a) >= 0) want[size_t(QvCensusIndex(a))] = 0xFF;
  };
  for (uint32_t a : {0x7E01C3u, 0x7E01C4u, 0x7E01C5u, 0x7E01C6u, 0x7E01D9u, 0x7E01DAu}) mark(a);
  for (int i = 0; i < 4; i++) {
    mark(Live(c.off, i, 0));
    mark(Live(c.off, i, 1));
    for (uint32_t k = 0; k < 4; k++) {
      const uint32_t at = (c.start + 4u * i + k) & 0xFFFF;
      if (at >= 0x0700 && at <= 0x091F) mark(0x7E0000 + at);
    }
  }
  mark(0x7E0901);
  const std::vector<uint8_t> got(qvCensusWriteMask.mask, qvCensusWriteMask.mask + kQvCensusEntries);
  const uint32_t outside = qvCensusWriteMask.outside;
  memset(&qvCensusWriteMask, 0, sizeof qvCensusWriteMask);
  for (int i = 0; i < kQvCensusEntries; i++)
    EXPECT_EQ(got[size_t(i)], want[size_t(i)]) << c.name << ": $" << std::hex << (0x7E0000 + i);
  EXPECT_EQ(outside, 0u);
  // The bytes themselves are the layout's.
  EXPECT_EQ(At(0x7E0000 + (c.start & 0xFFFF)), uint8_t(40 + 0));
  EXPECT_EQ(At(Live(c.off, 3, 0)), uint8_t(40 + 16));
}

INSTANTIATE_TEST_SUITE_P(Runs, OamCensus,
                         testing::Values(CensusCase{"in the bank", 0x0020, 0x0710},
                                         CensusCase{"at $7F:0000", 0xB440, 0x0770},
                                         CensusCase{"wrapping the bank", 0xB430, 0x0770},
                                         CensusCase{"across $091F", 0xB440, 0x0914}),
                         [](const testing::TestParamInfo<CensusCase>& i) {
                           std::string n = i.param.name;
                           for (char& ch : n)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

// The build takes a ready object in one pass where its buffer lies inside the
// bank and through the layout and the copy where it wraps the bank's end: the
// census sees the same bytes either way, the band pointers among them.
class OamBuildCensus : public OamBuild, public testing::WithParamInterface<uint16_t> {};

TEST_P(OamBuildCensus, SeesEveryByteTheBuildStores) {
  const uint16_t off = GetParam();
  const int o = 6;
  Object(o, 0, 0x00, 40, 60, off, 0x80);
  Pieces(off, Square(8, 0x21));
  QvFieldPrioLink(w, o);
  memset(&qvCensusWriteMask, 0, sizeof qvCensusWriteMask);
  qvCensusWriteMask.on = 1;
  EXPECT_EQ(QvFieldOamBuild(w, nullptr), 1);
  std::vector<uint8_t> want(kQvCensusEntries, 0);
  auto mark = [&](uint32_t a, int n = 1) {
    for (int k = 0; k < n; k++)
      if (QvCensusIndex(a + k) >= 0) want[size_t(QvCensusIndex(a + k))] = 0xFF;
  };
  for (uint32_t a : {0x7E01DFu, 0x7E01DBu, 0x7E01DDu, 0x7E017Bu, 0x7E017Du, 0x7E017Fu}) mark(a, 2);
  for (uint32_t a : {0x7E0189u, 0x7E0181u, 0x7E0185u}) mark(a, 4);
  mark(0x7E016E);
  mark(0x7E01C3, 4);
  mark(0x7E01D9, 2);
  for (int i = 0; i < 4; i++) mark(Live(off, i, 0), 2);
  mark(0x7F4F00 + o);
  mark(0x7E0770, 16);
  mark(0x7E0907);
  const std::vector<uint8_t> got(qvCensusWriteMask.mask, qvCensusWriteMask.mask + kQvCensusEntries);
  memset(&qvCensusWriteMask, 0, sizeof qvCensusWriteMask);
  for (int i = 0; i < kQvCensusEntries; i++)
    EXPECT_EQ(got[size_t(i)], want[size_t(i)]) << "off " << off << ": $" << std::hex << (0x7E0000 + i);
  ExpectEntry(28, 40, 60, 8, 0x21);
  ExpectEntry(31, 56, 76, 8 + 34, 0x21);
  EXPECT_EQ(At16(0x7E01DB), 0x0770 + 16);
}

INSTANTIATE_TEST_SUITE_P(Buffers, OamBuildCensus, testing::Values(uint16_t(0x20), uint16_t(0xB430)));

}  // namespace
