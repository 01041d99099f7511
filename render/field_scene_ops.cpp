/*
 * Adapts the scene model, tile-copy and ring functions to the slots of the operation table that
 * the field's location load calls through. The wrappers ignore their leading user pointer and
 * forward the rest, so they keep no state here. Installing fills a table, hands it to the field
 * and then sets the field scene record's free function.
 */
#include "render/field_scene_ops.h"

#include "field/field_scene.h"
#include "field/field_scene_ops.h"
#include "render/ring_feed.h"
#include "render/scene.h"
#include "render/scene_compose.h"
#include "render/scene_map_edits.h"
#include "render/tile_service.h"
#include "render/vram_image.h"

static QvScene* Build(void*, const QvAssetContainer* c, int32_t location, int32_t variant) {
  return QvSceneNew(c, location, variant);
}

static void Free(void*, QvScene* scene) { QvSceneFree(scene); }

static int ChestOpen(void*, QvScene* scene, int32_t column, int32_t row) {
  return QvSceneChestTileOpen(scene, column, row);
}

static uint8_t* Bake(void*, QvScene* scene, int32_t* width, int32_t* height, uint8_t** aux) {
  return QvSceneBakeMain(scene, width, height, aux);
}

static uint8_t* PictureBuild(void*, const QvAssetContainer* c, int32_t location, int32_t* width, int32_t* height,
                             uint8_t** aux) {
  return QvScenePictureBuild(c, location, 0, width, height, aux);
}

static int MapTrailer(void*, const QvScene* scene, uint8_t trailer[3]) {
  return QvSceneMapTrailer(scene, &trailer[0], &trailer[1], &trailer[2]);
}

// The map pointer serves just as a yes or no: 1 when the layer has a map, 0 when it has none.
static int LayerSize(void*, const QvScene* scene, int32_t layer, int32_t* width, int32_t* height) {
  return QvSceneLayerMap(scene, layer, width, height) != nullptr;
}

// The whole caches of the three layers dropped, then every cell re-read.
static int MapsFromWram(void*, QvScene* scene, const QvWram* w) {
  // The caches go before the read, so that no cell kept from the old maps can be taken for a fresh
  // one.
  for (int32_t layer = 0; layer < 3; layer++) QvSceneCellCacheTrim(scene, layer, nullptr, 0, 0);
  return QvSceneMapsFromWram(scene, w);
}

// Before the first frame the scene is about to be re-read whole, so the
// copies are applied without filling the cell caches.
static int TileCopiesApply(void*, QvFieldScene* record, QvWram* w) {
  return QvRenderTileCopyApply(record, w, QvRenderFrame(), 0);
}

static void Bg3WrittenClear(void*) { QvRenderCaptionFlagClear(); }

void QvRenderFieldSceneOps(QvFieldSceneOps* ops) {
  // The table is cleared before it is filled, because the installer passes an uninitialised local;
  // a slot not assigned below is then null.
  if (!ops) return;
  *ops = QvFieldSceneOps{};
  ops->build = Build;
  ops->free = Free;
  ops->chestOpen = ChestOpen;
  ops->bake = Bake;
  ops->pictureBuild = PictureBuild;
  ops->mapTrailer = MapTrailer;
  ops->layerSize = LayerSize;
  ops->mapsFromWram = MapsFromWram;
  ops->tileCopiesApply = TileCopiesApply;
  ops->bg3WrittenClear = Bg3WrittenClear;
  // These two functions go in directly, without a wrapper that drops a user pointer.
  ops->mapWriteNote = QvRenderMapWriteNoteHook;
  ops->mapMarksClearAsked = QvWideRingMapMarksClearAsked;
}

void QvRenderFieldSceneOpsInstall() {
  QvFieldSceneOps ops;
  QvRenderFieldSceneOps(&ops);
  QvFieldSceneOpsSet(&ops);
  QvFieldSceneFreeFnSet(QvSceneFree);
}
