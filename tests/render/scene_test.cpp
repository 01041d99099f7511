/*
 * Checks how a scene is built and torn down and how its setters and getters treat live screen
 * state. The setters share a convention: they keep only the bits or entries they use and return 1
 * when the kept state changed, otherwise 0, so many tests call one twice in a row. Layer choice
 * and colour maths come from the location's designation and maths bytes or, while it is switched
 * on, from the screen register override. The colour maths picture also depends on an earlier bake,
 * which is why those tests bake first and then change the state around it.
 */
#include "render/scene.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "render/scene_compose.h"
#include "support/synthetic_scene.h"

namespace {

using ScenePtr = QvTestScenePtr;

ScenePtr Standard() { return ScenePtr(QvTestSceneMake(QvTestSceneStandard())); }

TEST(SceneNew, GivesNoSceneForALocationWithoutAMap) {
  QvTestSceneDesc d = QvTestSceneStandard();
  d.with_map = false;
  EXPECT_EQ(QvTestSceneMake(d), nullptr);
  // Starts again from the standard description so that one defect at a time is tested.
  d = QvTestSceneStandard();
  d.width[0] = 0;
  EXPECT_EQ(QvTestSceneMake(d), nullptr);
  d = QvTestSceneStandard();
  d.with_header = false;
  EXPECT_EQ(QvTestSceneMake(d), nullptr);
}

TEST(SceneNew, BuildsTheInvariantBuffersAndMapSize) {
  ScenePtr s = Standard();
  ASSERT_NE(s, nullptr);
  EXPECT_NE(s->tiles, nullptr);
  EXPECT_NE(s->tilePresent, nullptr);
  EXPECT_NE(s->records, nullptr);
  int32_t w = 0, h = 0;
  EXPECT_EQ(QvSceneMapSize(s.get(), &w, &h), 1);
  EXPECT_EQ(w, 16);
  EXPECT_EQ(h, 14);
  EXPECT_NE(QvSceneLayerMap(s.get(), 2, &w, &h), nullptr);
  // Index 3 is past the three tile layers: the result is null, and the width left by the call
  // before is reset to 0.
  EXPECT_EQ(QvSceneLayerMap(s.get(), 3, &w, &h), nullptr);
  EXPECT_EQ(w, 0);
}

TEST(SceneTeardown, FreesEverythingAndLeavesNoPointers) {
  ScenePtr s = Standard();
  int32_t w, h;
  uint8_t* fg = nullptr;
  // The picture and the foreground plane are separate buffers that the caller frees. The bake is
  // run here for what it leaves in the scene, so that teardown has buffers to release.
  free(QvSceneBakeMain(s.get(), &w, &h, &fg));
  free(fg);
  QvSceneLayerSet set;
  ASSERT_EQ(QvSceneLayerSetGet(s.get(), &set), 1);
  s->ring[1].active = 5;
  // Allocated with malloc because the scene takes it over and teardown releases it.
  s->ringMask[1] = static_cast<uint8_t*>(malloc(16));
  QvSceneTeardown(s.get());
  EXPECT_EQ(s->ring[1].active, 0);
  EXPECT_EQ(s->ringMask[1], nullptr);
  EXPECT_EQ(s->tiles, nullptr);
  EXPECT_EQ(s->map[0], nullptr);
  EXPECT_EQ(s->premath, nullptr);
  EXPECT_EQ(s->canvas[0], nullptr);
  EXPECT_EQ(s->cellCacheCount[0], 0);
  // This works because the first teardown cleared the pointers, and the smart pointer still
  // disposes of the scene afterwards.
  QvSceneTeardown(s.get());  // a second teardown finds nothing to free
  QvSceneFree(nullptr);
}

TEST(SceneAccessors, GiveNothingWithoutAScene) {
  // Starting from 9 shows that the size call writes 0 and does not merely leave the output alone.
  int32_t a = 9, b = 9, c = 9, d = 9;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(1);
  EXPECT_EQ(QvSceneMapSize(nullptr, &a, &b), 0);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(QvScenePalette(nullptr), nullptr);
  EXPECT_EQ(QvSceneMainPlane(nullptr, &a, &b), nullptr);
  EXPECT_EQ(QvSceneLayerPlane(nullptr), nullptr);
  EXPECT_EQ(QvScenePriorityPlanes(nullptr, &p, &p), 0);
  EXPECT_EQ(QvScenePreMathPicture(nullptr, &a, &b, &c), nullptr);
  EXPECT_EQ(QvSceneMathPicture(nullptr, &a, &b, &c, &d), nullptr);
  EXPECT_EQ(QvSceneLayerSets(nullptr, &a, &b, &c), 0);
  EXPECT_EQ(QvSceneEffect(nullptr), 0);
  EXPECT_EQ(QvSceneMapTrailer(nullptr, nullptr, nullptr, nullptr), 0);
  uint16_t colours[128] = {};
  EXPECT_EQ(QvSceneSetPalette(nullptr, colours), 0);
  EXPECT_EQ(QvSceneSetEffect(nullptr, 1), 0);
  EXPECT_EQ(QvSceneSetScreenRegs(nullptr, 1, 2, 3, 4, 5), 0);
  EXPECT_EQ(QvSceneSetBg2Lines(nullptr, nullptr, nullptr, 0), 0);
}

TEST(SceneSetEffect, SameByteAsTheLocationsReportsNoChangeButSetsTheLiveByte) {
  QvTestSceneDesc d = QvTestSceneStandard();
  d.maths = 0x41;
  ScenePtr s(QvTestSceneMake(d));
  // The return value speaks of the effective byte, which stays 0x41, yet the live byte is now
  // marked as set.
  EXPECT_EQ(QvSceneSetEffect(s.get(), 0x41), 0);
  EXPECT_EQ(s->liveMathsSet, 1);
  // 0x182 & 0xFF is 0x82, so setting 0x82 next is no change.
  EXPECT_EQ(QvSceneSetEffect(s.get(), 0x182), 1);  // low 8 bits only
  EXPECT_EQ(QvSceneMathByte(s.get()), 0x82);
  EXPECT_EQ(QvSceneSetEffect(s.get(), 0x82), 0);
}

TEST(SceneSetDesignation, PacksMainAndSubRegistersIntoOneByte) {
  ScenePtr s = Standard();
  // main: BG1, BG2, sprites; sub: BG2, sprites.
  EXPECT_EQ(QvSceneSetDesignation(s.get(), 0x13, 0x12), 1);
  // Main goes to the low nibble and sub to the high one, with the sprite bit moved from bit 4 to
  // bit 3 of its nibble. 0x13 gives 3 + 8 = 0xB and 0x12 gives 2 + 8 = 0xA, together 0xAB.
  EXPECT_EQ(QvSceneDesignationByte(s.get()), 0xAB);
  EXPECT_EQ(QvSceneSetDesignation(s.get(), 0x13 | 0x60, 0x12), 0);  // bits outside the packed ones
}

TEST(SceneSetScreenRegs, OffTwiceAfterOnReportsOnceAndOnRepeatsNothing) {
  ScenePtr s = Standard();
  EXPECT_EQ(QvSceneSetScreenRegs(s.get(), 1, 2, 0x41, 0x11, 0x02), 1);
  EXPECT_EQ(QvSceneSetScreenRegs(s.get(), 1, 2, 0x41, 0x11, 0x02), 0);
  EXPECT_EQ(QvSceneSetScreenRegs(s.get(), 1, 2, 0x41, 0x01, 0x02), 1);  // main sprite bit
  EXPECT_EQ(QvSceneEffect(s.get()), 0x41);
  EXPECT_EQ(QvSceneSetScreenRegs(s.get(), 0, 0, 0, 0, 0), 1);
  EXPECT_EQ(QvSceneSetScreenRegs(s.get(), 0, 0, 0, 0, 0), 0);
  // With the override off, the effect is once more the scene's own maths byte and no longer the
  // register value.
  EXPECT_EQ(QvSceneEffect(s.get()), QvSceneMathByte(s.get()));
}

TEST(SceneSetScreenRegs, EachSpriteBitAndTheWindowSelectCountAsAChange) {
  ScenePtr s = Standard();
  ASSERT_EQ(QvSceneSetScreenRegs(s.get(), 1, 2, 0x41, 0x11, 0x02), 1);
  EXPECT_EQ(QvSceneSetScreenRegs(s.get(), 1, 2, 0x41, 0x11, 0x12), 1);  // sub sprite bit
  EXPECT_EQ(QvSceneSetScreenRegs(s.get(), 1, 0, 0x41, 0x11, 0x12), 1);  // window select
  // Bits 5 to 7 of the sub register are dropped before the comparison, so they cannot cause a
  // needless redraw.
  EXPECT_EQ(QvSceneSetScreenRegs(s.get(), 1, 0, 0x41, 0x11, 0x12 | 0xE0), 0);  // bits not kept
}

TEST(SceneLayerSets, OverrideWithoutWindowSelectBit1GivesNoSubLayers) {
  ScenePtr s = Standard();
  int32_t main_l, sub_l, maths;
  // The sub register names layers 0x06, but window select 0 empties the sub screen; with window
  // select 2 the same register gives 6.
  QvSceneSetScreenRegs(s.get(), 1, 0, 0x03, 0x01, 0x06);
  ASSERT_EQ(QvSceneLayerSets(s.get(), &main_l, &sub_l, &maths), 1);
  EXPECT_EQ(main_l, 1);
  EXPECT_EQ(sub_l, 0);
  EXPECT_EQ(maths, 3);
  QvSceneSetScreenRegs(s.get(), 1, 2, 0x03, 0x01, 0x06);
  QvSceneLayerSets(s.get(), &main_l, &sub_l, &maths);
  EXPECT_EQ(sub_l, 6);
  // Switching the override off hands the choice back to the designation, whose sub layers do not
  // depend on the window select.
  QvSceneSetScreenRegs(s.get(), 0, 0, 0, 0, 0);
  QvSceneSetDesignation(s.get(), 0x05, 0x02);
  QvSceneLayerSets(s.get(), &main_l, &sub_l, &maths);
  EXPECT_EQ(main_l, 5);
  EXPECT_EQ(sub_l, 2);
}

TEST(SceneSetBg3LineShift, KeepsAtMost240EntriesAndReportsOnlyChanges) {
  ScenePtr s = Standard();
  std::vector<int16_t> shifts(300);
  for (size_t i = 0; i < shifts.size(); i++) shifts[i] = int16_t(i % 7);
  EXPECT_EQ(QvSceneSetBg3LineShift(s.get(), shifts.data(), 300, 4), 1);
  EXPECT_EQ(s->bg3ShiftCount, 240);
  EXPECT_EQ(QvSceneSetBg3LineShift(s.get(), shifts.data(), 300, 4), 0);
  EXPECT_EQ(QvSceneSetBg3LineShift(s.get(), shifts.data(), 300, 5), 1);  // first line
  // Index 239 is the last entry kept, so changing it must be noticed, whereas index 250 is never
  // compared.
  shifts[239] = 99;
  EXPECT_EQ(QvSceneSetBg3LineShift(s.get(), shifts.data(), 300, 5), 1);
  shifts[250] = 99;  // beyond what is kept
  EXPECT_EQ(QvSceneSetBg3LineShift(s.get(), shifts.data(), 300, 5), 0);
  // A null table switches the shift off, which is a change once and then no longer.
  EXPECT_EQ(QvSceneSetBg3LineShift(s.get(), nullptr, 0, 0), 1);
  EXPECT_EQ(QvSceneSetBg3LineShift(s.get(), nullptr, 0, 0), 0);
}

TEST(SceneSetBg2Lines, TurnsTablesOnAndOffAndComparesEveryEntry) {
  ScenePtr s = Standard();
  std::vector<int16_t> x(224, 3), y(224, -2);
  // The last argument is reduced to 0 or 1: 5 is stored as 1, so passing 1 next reports nothing.
  EXPECT_EQ(QvSceneSetBg2Lines(s.get(), x.data(), y.data(), 5), 1);
  EXPECT_EQ(s->bg2OneScreen, 1);
  EXPECT_EQ(QvSceneSetBg2Lines(s.get(), x.data(), y.data(), 1), 0);
  // Changes the final entry, which a comparison stopping one line early would miss.
  y[223] = 0;
  EXPECT_EQ(QvSceneSetBg2Lines(s.get(), x.data(), y.data(), 1), 1);
  EXPECT_EQ(QvSceneSetBg2Lines(s.get(), x.data(), y.data(), 0), 1);
  // Both tables are needed. Leaving out y turns the line scroll off, a change; leaving out x
  // afterwards finds it already off.
  EXPECT_EQ(QvSceneSetBg2Lines(s.get(), x.data(), nullptr, 0), 1);
  EXPECT_EQ(QvSceneSetBg2Lines(s.get(), nullptr, y.data(), 0), 0);
}

TEST(SceneSetWideExt, Bg1AloneStoresNoLayersAndZeroCameraAndOffset) {
  ScenePtr s = Standard();
  // Bit 0, BG1, is removed from the mask. As no layer remains, camera and offset are stored as 0
  // too, so new camera values alone cannot count as a change.
  EXPECT_EQ(QvSceneSetWideExt(s.get(), 1, 77, 44), 0);
  EXPECT_EQ(s->extLayers, 0);
  EXPECT_EQ(s->extCameraX, 0);
  EXPECT_EQ(s->extCentre, 0);
  EXPECT_EQ(QvSceneSetWideExt(s.get(), 7, 77, 44), 1);
  EXPECT_EQ(s->extLayers, 6);
  EXPECT_EQ(QvSceneSetWideExt(s.get(), 6, 77, 44), 0);
}

TEST(SceneSetLayerOffsets, KeepsOnlyTheLayerWrapBits) {
  ScenePtr s = Standard();
  // 0xFF & 6 leaves the bits of BG2 and BG3, so passing 0x06 afterwards is the same state.
  EXPECT_EQ(QvSceneSetLayerOffsets(s.get(), 1, 2, 3, 4, 0xFF), 1);
  EXPECT_EQ(s->consoleWrap, 6);
  EXPECT_EQ(QvSceneSetLayerOffsets(s.get(), 1, 2, 3, 4, 0x06), 0);
  // 0x0C loses bit 3 and is kept as 4.
  EXPECT_EQ(QvSceneSetLayerMask(s.get(), 0x0C), 1);
  EXPECT_EQ(s->hiddenLayers, 4);
  EXPECT_EQ(QvSceneSetLayerMask(s.get(), 4), 0);
}

TEST(SceneSetPalette, WidensEachChannelAndReportsOnlyChanges) {
  ScenePtr s = Standard();
  uint16_t colours[128] = {};
  colours[1] = 0x7FFF;
  // A channel c of 5 bits becomes c * 8 + c / 4, which takes 31 to 255 exactly. Red is in the
  // lowest bits, then green, then blue.
  colours[2] = 1 | (4 << 5) | (16 << 10);
  EXPECT_EQ(QvSceneSetPalette(s.get(), colours), 1);
  const uint8_t* p = QvScenePalette(s.get());
  EXPECT_EQ(p[3], 255);
  EXPECT_EQ(p[5], 255);
  EXPECT_EQ(p[6], 8);    // 1 x 8 + 0
  EXPECT_EQ(p[7], 33);   // 4 x 8 + 1
  EXPECT_EQ(p[8], 132);  // 16 x 8 + 4
  EXPECT_EQ(QvSceneSetPalette(s.get(), colours), 0);
  // The location's palette stays as built.
  EXPECT_EQ(s->locationPalette[3], QvTestStandardColour(1)[0]);
}

TEST(SceneMathPicture, WithSpritesOnBothScreensNeedsBothLevelPlanes) {
  QvTestSceneDesc d = QvTestSceneStandard();
  QvTestSceneFill(d, 0, 1);
  // The low nibble 0xB puts sprites on the main screen and the high nibble 9 puts them on the sub
  // screen.
  d.designation = 0x9B;  // sprites on both screens
  d.maths = 0x01;
  ScenePtr s(QvTestSceneMake(d));
  int32_t layers, sub, half, planes = 0;
  EXPECT_EQ(QvSceneMathPicture(s.get(), &layers, &sub, &half, &planes), nullptr);  // no bake yet
  // The need for level planes is reported even though no picture is returned.
  EXPECT_EQ(planes, 1);
  int32_t w, h;
  free(QvSceneBakeMain(s.get(), &w, &h, nullptr));
  ASSERT_NE(s->premath, nullptr);
  EXPECT_EQ(QvSceneMathPicture(s.get(), &layers, &sub, &half, &planes), s->premath);
  free(s->subLevel);
  // Cleared after the free so that teardown does not free the plane a second time.
  s->subLevel = nullptr;
  EXPECT_EQ(QvSceneMathPicture(s.get(), &layers, &sub, &half, &planes), nullptr);
  QvSceneSetDesignation(s.get(), 0x03, 0x12);  // sprites on the sub screen only: no planes needed
  EXPECT_EQ(QvSceneMathPicture(s.get(), &layers, &sub, &half, &planes), s->premath);
  EXPECT_EQ(planes, 0);
}

TEST(SceneMathPicture, NeedsSpritesOnTheSubScreen) {
  QvTestSceneDesc d = QvTestSceneStandard();
  QvTestSceneFill(d, 0, 1);
  // The high nibble is 2, BG2 alone, so even after a bake there is no maths picture to hand out.
  d.designation = 0x0B | 0x20;  // main BG1, BG2, sprites; sub BG2, no sprites
  d.maths = 0x01;
  ScenePtr s(QvTestSceneMake(d));
  int32_t w, h, layers, sub, half, planes;
  free(QvSceneBakeMain(s.get(), &w, &h, nullptr));
  EXPECT_EQ(QvSceneMathPicture(s.get(), &layers, &sub, &half, &planes), nullptr);
  QvSceneSetDesignation(s.get(), 0x13, 0x12);  // sprites on both screens
  // The change of designation calls for a new bake before the picture can be expected.
  free(QvSceneBakeMain(s.get(), &w, &h, nullptr));
  EXPECT_EQ(QvSceneMathPicture(s.get(), &layers, &sub, &half, &planes), s->premath);
  EXPECT_EQ(layers, 1);
  EXPECT_EQ(planes, 1);
  QvSceneSetEffect(s.get(), 0x20);  // backdrop only: no layer takes part
  EXPECT_EQ(QvSceneMathPicture(s.get(), &layers, &sub, &half, &planes), nullptr);
  // With the override the sub sprites count only with window-select bit 1.
  QvSceneSetScreenRegs(s.get(), 1, 0, 0xC1, 0x11, 0x12);
  EXPECT_EQ(QvSceneMathPicture(s.get(), &layers, &sub, &half, &planes), nullptr);
  QvSceneSetScreenRegs(s.get(), 1, 2, 0xC1, 0x11, 0x12);
  EXPECT_EQ(QvSceneMathPicture(s.get(), &layers, &sub, &half, &planes), s->premath);
  EXPECT_EQ(sub, 1);
  EXPECT_EQ(half, 1);
}

}  // namespace
