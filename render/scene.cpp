/*
 * Owns the life of a scene record and the narrow interface to it: creation runs the builder over
 * zeroed memory, accessors lend out pointers and derived settings, and setters store what each
 * frame asks for. Setters draw nothing; they store a normalised value and report whether it
 * differs from the old one, so a caller knows when its picture is out of date. The screen settings
 * have three levels, read in order: an override, then a live value, then the byte loaded with the
 * map. Pointers returned here still belong to the scene and die with QvSceneTeardown.
 */
#include "render/scene.h"

#include <cstdlib>
#include <cstring>

#include "render/scene_builder.h"

// The builder returns nothing, so success is judged by what it left behind. L1 needs a positive
// width and cells, and the tile and record arrays must exist; a missing L2, L3 or BG3 set still
// gives a scene.
QvScene* QvSceneNew(const QvAssetContainer* c, int32_t location, int32_t time) {
  QvScene* s = static_cast<QvScene*>(calloc(1, sizeof(QvScene)));
  if (!s) return nullptr;
  QvSceneBuild(c, location, time, s, 0);
  if (s->layerSize[0].width <= 0 || !s->map[0] || !s->tiles || !s->tilePresent || !s->records) {
    QvSceneFree(s);
    return nullptr;
  }
  return s;
}

// For a record allocated by QvSceneNew. One held by value or inside another object takes
// QvSceneTeardown instead, since free() here releases the record itself.
void QvSceneFree(QvScene* s) {
  if (!s) return;
  QvSceneTeardown(s);
  free(s);
}

// Takes the pointer by reference so that it can null the field itself; that is what makes a second
// teardown harmless.
template <typename T>
static void Release(T*& p) {
  free(p);
  p = nullptr;
}

// Counts and sizes are cleared along with the buffers they describe, so no length outlives its
// data. Plain settings, layerSize and the palette keep their values. A new owned buffer in QvScene
// needs a line here, or it leaks.
void QvSceneTeardown(QvScene* s) {
  if (!s) return;
  Release(s->tiles);
  Release(s->tilePresent);
  Release(s->records);
  Release(s->bg3Tiles);
  Release(s->bg3Present);
  Release(s->bg3Records);
  for (int i = 0; i < 3; i++) {
    Release(s->map[i]);
    Release(s->cellCache[i]);
    s->cellCacheCount[i] = 0;
    Release(s->ringMask[i]);
    // Ring blocks are embedded in the record, so there is nothing to free; zero active cells
    // switches the layer off.
    s->ring[i].active = 0;
  }
  Release(s->priority);
  Release(s->animTiles);
  Release(s->animTable);
  Release(s->palAnim);
  Release(s->baseTiles);
  Release(s->premath);
  Release(s->mainLevel);
  Release(s->subLevel);
  Release(s->keptSub);
  Release(s->keptSubCoverage);
  Release(s->mainCoverage);
  Release(s->mergedPlane);
  for (int i = 0; i < 6; i++) {
    Release(s->canvas[i]);
    Release(s->canvasCoverage[i]);
    s->canvasWidth[i] = s->canvasHeight[i] = 0;
  }
  s->mainCoverageWidth = s->mainCoverageHeight = 0;
  s->ringMaskWidth = s->ringMaskHeight = 0;
  s->bg3TileCount = 0;
  s->animTileCount = s->animTableLen = s->palAnimLen = 0;
}

// ---- accessors --------------------------------------------------------------

template <typename T>
static void Put(T* out, T v) {
  if (out) *out = v;
}

int QvSceneMapSize(const QvScene* s, int32_t* width, int32_t* height) {
  Put(width, s ? s->layerSize[0].width : 0);
  Put(height, s ? s->layerSize[0].height : 0);
  return s ? 1 : 0;
}

const uint8_t* QvScenePalette(const QvScene* s) { return s ? s->palette : nullptr; }

// The size can be nonzero while the result is null: the map header gives dimensions for L3 even
// when its cells are absent. Test the pointer, not the size.
const uint16_t* QvSceneLayerMap(const QvScene* s, int32_t layer, int32_t* width, int32_t* height) {
  bool ok = s && layer >= 0 && layer < 3;
  Put(width, ok ? s->layerSize[layer].width : 0);
  Put(height, ok ? s->layerSize[layer].height : 0);
  return ok ? s->map[layer] : nullptr;
}

const uint8_t* QvSceneMainPlane(const QvScene* s, int32_t* width, int32_t* height) {
  bool ok = s && s->mainCoverage;
  Put(width, ok ? s->mainCoverageWidth : 0);
  Put(height, ok ? s->mainCoverageHeight : 0);
  return ok ? s->mainCoverage : nullptr;
}

const uint8_t* QvSceneLayerPlane(const QvScene* s) { return s ? s->mergedPlane : nullptr; }

// The two planes are given together or not at all, so a caller never has to handle just one.
int QvScenePriorityPlanes(const QvScene* s, const uint8_t** main_plane, const uint8_t** sub_plane) {
  bool ok = s && s->mainLevel && s->subLevel;
  Put<const uint8_t*>(main_plane, ok ? s->mainLevel : nullptr);
  Put<const uint8_t*>(sub_plane, ok ? s->subLevel : nullptr);
  return ok ? 1 : 0;
}

int QvSceneLayerOffsets(const QvScene* s, int32_t* l2x, int32_t* l2y, int32_t* l3x, int32_t* l3y) {
  Put(l2x, s ? s->bakedOffsets[0] : 0);
  Put(l2y, s ? s->bakedOffsets[1] : 0);
  Put(l3x, s ? s->bakedOffsets[2] : 0);
  Put(l3y, s ? s->bakedOffsets[3] : 0);
  return s ? 1 : 0;
}

// Splits a maths byte into its layer bits, subtract (bit 7) and half (bit 6). For example 0xC3
// gives layers 3, subtract 1, half 1. Bit 5, the backdrop, is not reported.
static void MathBits(int32_t byte, int32_t* layers, int32_t* subtract, int32_t* half) {
  Put(layers, byte & 7);
  Put(subtract, (byte >> 7) & 1);
  Put(half, (byte >> 6) & 1);
}

const uint8_t* QvScenePreMathPicture(const QvScene* s, int32_t* maths_layers, int32_t* subtract, int32_t* half) {
  MathBits(s ? QvSceneEffect(s) : 0, maths_layers, subtract, half);
  return s ? s->premath : nullptr;
}

// Gives the pre-maths picture only when sub-screen sprites can matter: they must be on the sub
// screen and at least one layer must take part in maths. The outputs are filled before those
// tests, so they hold even when the result is null.
const uint8_t* QvSceneMathPicture(const QvScene* s, int32_t* maths_layers, int32_t* subtract, int32_t* half,
                                  int32_t* with_planes) {
  if (!s) {
    MathBits(0, maths_layers, subtract, half);
    Put(with_planes, 0);
    return nullptr;
  }
  int32_t main_sprites, sub_sprites, byte;
  if (s->overrideOn) {
    main_sprites = s->overrideMainSprites;
    // With bit 1 of wsel clear the sub screen is unused, so its sprites count as absent whatever
    // the register says.
    sub_sprites = (s->overrideWsel & 2) ? s->overrideSubSprites : 0;
    byte = s->overrideMaths;
  } else {
    int32_t d = QvSceneDesignationByte(s);
    main_sprites = (d >> 3) & 1;
    sub_sprites = (d >> 7) & 1;
    byte = QvSceneMathByte(s);
  }
  MathBits(byte, maths_layers, subtract, half);
  Put(with_planes, main_sprites ? 1 : 0);
  if (!sub_sprites || !(byte & 7)) return nullptr;
  // Sprites on the main screen need the level planes to be placed between layers; without both
  // planes the picture is of no use.
  if (main_sprites && !(s->mainLevel && s->subLevel)) return nullptr;
  return s->premath;
}

// The maths values are those kept beside the sub picture, not the ones in force now, so they stay
// matched to the pixels returned.
const uint8_t* QvSceneSubPicture(const QvScene* s, const uint8_t** sub_coverage, const uint8_t** premath,
                                 int32_t* maths_layers, int32_t* subtract, int32_t* half) {
  bool ok = s && s->keptSub && s->keptSubCoverage && s->premath;
  Put<const uint8_t*>(sub_coverage, ok ? s->keptSubCoverage : nullptr);
  Put<const uint8_t*>(premath, ok ? s->premath : nullptr);
  Put(maths_layers, ok ? s->keptMathsLayers : 0);
  Put(subtract, ok ? s->keptSubtract : 0);
  Put(half, ok ? s->keptHalf : 0);
  return ok ? s->keptSub : nullptr;
}

// Reports the sets before the hidden-layer mask is applied. A designation byte of 0x25 gives main
// layers 5 (BG1 and BG3) and sub layers 2 (BG2).
int QvSceneLayerSets(const QvScene* s, int32_t* main_layers, int32_t* sub_layers, int32_t* maths_layers) {
  if (!s) {
    Put(main_layers, 0);
    Put(sub_layers, 0);
    Put(maths_layers, 0);
    return 0;
  }
  if (s->overrideOn) {
    Put(main_layers, s->overrideMainLayers);
    Put(sub_layers, (s->overrideWsel & 2) ? s->overrideSubLayers : 0);
    Put(maths_layers, s->overrideMaths & 7);
  } else {
    int32_t d = QvSceneDesignationByte(s);
    Put(main_layers, d & 7);
    Put(sub_layers, (d >> 4) & 7);
    Put(maths_layers, QvSceneMathByte(s) & 7);
  }
  return 1;
}

int32_t QvSceneEffect(const QvScene* s) {
  if (!s) return 0;
  return s->overrideOn ? s->overrideMaths : QvSceneMathByte(s);
}

int QvSceneMapTrailer(const QvScene* s, uint8_t* a, uint8_t* b, uint8_t* c) {
  bool ok = s && s->trailerPresent;
  Put<uint8_t>(a, ok ? s->trailer[0] : 0);
  Put<uint8_t>(b, ok ? s->trailer[1] : 0);
  Put<uint8_t>(c, ok ? s->trailer[2] : 0);
  return ok ? 1 : 0;
}

int32_t QvSceneMathByte(const QvScene* s) {
  if (!s) return 0;
  // A separate flag marks a live value as set, because 0 is itself a valid maths byte.
  return s->liveMathsSet ? s->liveMaths : s->maths;
}

int32_t QvSceneDesignationByte(const QvScene* s) {
  if (!s) return 0;
  return s->liveDesignationSet ? s->liveDesignation : s->designation;
}

// ---- setters ----------------------------------------------------------------

int QvSceneSetPalette(QvScene* s, const uint16_t colours[kQvSceneColours]) {
  if (!s || !colours) return 0;
  uint8_t rgb[kQvSceneColours * 3];
  for (int i = 0; i < kQvSceneColours; i++) QvColourToRgb(colours[i], rgb + 3 * i);
  // Compared after conversion, so a difference in bit 15 alone, which QvColourToRgb ignores, is no
  // change.
  if (memcmp(rgb, s->palette, sizeof rgb) == 0) return 0;
  memcpy(s->palette, rgb, sizeof rgb);
  return 1;
}

int QvSceneSetEffect(QvScene* s, int32_t maths_byte) {
  if (!s) return 0;
  int32_t b = maths_byte & 0xFF;
  // Must be worked out before the store, as QvSceneMathByte reads the fields written next. A first
  // call that repeats the loaded byte returns 0 but still sets the live flag.
  int changed = b != QvSceneMathByte(s);
  s->liveMaths = b;
  s->liveMathsSet = 1;
  return changed;
}

int QvSceneSetDesignation(QvScene* s, int32_t main_reg, int32_t sub_reg) {
  if (!s) return 0;
  // Packs two registers into one byte: layer bits stay at 0-2 and move to 4-6, and the sprite bit
  // 4 goes to 3 and 7. Main 0x17 with sub 0x12 gives 0xAF. Bit 3 of either register is dropped.
  int32_t b = (main_reg & 7) | (((main_reg >> 4) & 1) << 3) | ((sub_reg & 7) << 4) | (((sub_reg >> 4) & 1) << 7);
  int changed = b != QvSceneDesignationByte(s);
  s->liveDesignation = b;
  s->liveDesignationSet = 1;
  return changed;
}

int QvSceneSetScreenRegs(QvScene* s, int on, int32_t wsel, int32_t maths_byte, int32_t main_reg, int32_t sub_reg) {
  if (!s) return 0;
  if (!on) {
    int was = s->overrideOn ? 1 : 0;
    // The stored values stay but are ignored. Switching on again returns 1 even with the same
    // registers, because the comparison below counts only while the override is on.
    s->overrideOn = 0;
    return was;
  }
  int32_t w = wsel & 0xFF, m = maths_byte & 0xFF;
  int32_t ml = main_reg & 7, sl = sub_reg & 7;
  int32_t ms = (main_reg >> 4) & 1, ss = (sub_reg >> 4) & 1;
  if (s->overrideOn && s->overrideWsel == w && s->overrideMaths == m && s->overrideMainLayers == ml &&
      s->overrideSubLayers == sl && s->overrideMainSprites == ms && s->overrideSubSprites == ss)
    return 0;
  s->overrideWsel = w;
  s->overrideMaths = m;
  s->overrideMainLayers = ml;
  s->overrideSubLayers = sl;
  s->overrideMainSprites = ms;
  s->overrideSubSprites = ss;
  s->overrideOn = 1;
  return 1;
}

int QvSceneSetLayerMask(QvScene* s, int32_t hidden_bits) {
  if (!s) return 0;
  uint8_t v = uint8_t(hidden_bits & 7);
  int changed = v != s->hiddenLayers;
  s->hiddenLayers = v;
  return changed;
}

int QvSceneSetWideExt(QvScene* s, int32_t layers, int32_t camera_x, int32_t centre) {
  if (!s) return 0;
  uint8_t l = uint8_t(layers & 6);
  // With no extended layer the camera has no effect, so it is zeroed and its movement does not
  // report a change.
  if (!l) camera_x = centre = 0;
  int changed = l != s->extLayers || camera_x != s->extCameraX || centre != s->extCentre;
  s->extLayers = l;
  s->extCameraX = camera_x;
  s->extCentre = centre;
  return changed;
}

int QvSceneSetLayerOffsets(QvScene* s, int32_t l2x, int32_t l2y, int32_t l3x, int32_t l3y, int32_t wrap) {
  if (!s) return 0;
  uint8_t w = uint8_t(wrap & 6);
  int changed = l2x != s->l2OffsetX || l2y != s->l2OffsetY || l3x != s->l3OffsetX ||
                l3y != s->l3OffsetY || w != s->consoleWrap;
  s->l2OffsetX = l2x;
  s->l2OffsetY = l2y;
  s->l3OffsetX = l3x;
  s->l3OffsetY = l3y;
  s->consoleWrap = w;
  return changed;
}

int QvSceneSetBg3LineShift(QvScene* s, const int16_t* shifts, int32_t count, int32_t first_line) {
  if (!s) return 0;
  if (!shifts || count <= 0) {
    int was = s->bg3ShiftCount != 0;
    s->bg3ShiftCount = 0;
    return was;
  }
  // Extra lines are dropped: a count of 300 stores 240. The caller's array must hold at least this
  // many entries.
  int32_t n = count < kQvSceneBg3ShiftLines ? count : kQvSceneBg3ShiftLines;
  size_t bytes = size_t(n) * sizeof(int16_t);
  // The length test also covers the switch from off to on, since the count is then 0 and n is at
  // least 1. Entries past n are left over from earlier calls.
  int changed = n != s->bg3ShiftCount || first_line != s->bg3ShiftFirst || memcmp(shifts, s->bg3Shifts, bytes) != 0;
  memcpy(s->bg3Shifts, shifts, bytes);
  s->bg3ShiftCount = n;
  s->bg3ShiftFirst = first_line;
  return changed;
}

// Both tables are needed, and each must hold kQvSceneScreenLines entries; passing null for either
// turns line mode off.
int QvSceneSetBg2Lines(QvScene* s, const int16_t* x_table, const int16_t* y_table, int32_t one_screen) {
  if (!s) return 0;
  if (!x_table || !y_table) {
    int was = s->bg2LinesOn != 0;
    s->bg2LinesOn = 0;
    return was;
  }
  // Reduced to 0 or 1 so that two different nonzero arguments compare equal.
  int32_t flag = one_screen ? 1 : 0;
  if (s->bg2LinesOn && flag == s->bg2OneScreen && memcmp(x_table, s->bg2LineX, sizeof s->bg2LineX) == 0 &&
      memcmp(y_table, s->bg2LineY, sizeof s->bg2LineY) == 0)
    return 0;
  memcpy(s->bg2LineX, x_table, sizeof s->bg2LineX);
  memcpy(s->bg2LineY, y_table, sizeof s->bg2LineY);
  s->bg2LinesOn = 1;
  s->bg2OneScreen = flag;
  return 1;
}
