/*
 * Starts the overworld from a saved work-RAM image: it builds the world, enters it at the saved
 * position, lays the image back over work RAM and then derives the record's palette, camera, walk
 * position and tile maps from it. The restore must come before those steps, as they read work RAM.
 */
#include "run/world_capture_entry.h"

#include <cstring>

#include "field/wram.h"
#include "run/run_record.h"
#include "world/world.h"
#include "world/world_hooks.h"
#include "world/world_load_parts.h"
#include "world/world_services.h"
#include "world/world_stream.h"

int QvRunWorldCaptureEnter(QvRun* run, int32_t world, const uint8_t* keptWram, int32_t* x, int32_t* y,
                           int32_t* cameraX, int32_t* cameraY) {
  if (!run || !keptWram) return 0;
  const QvAssetContainer* c = run->assets ? run->assets : &run->container;
  QvWorld* wd = &run->world;
  if (!worldInit(c, wd, world)) return 0;
  QvWram* w = wd->wram;
  const int32_t ex = int32_t(keptWram[0x0283] | keptWram[0x0284] << 8);
  const int32_t ey = int32_t(keptWram[0x0285] | keptWram[0x0286] << 8);
  // The marker is up for this one entry only.
  QvWorldCaptureEntrySet(1);
  QvWorldEnter(wd, ex, ey);
  QvWorldCaptureEntrySet(0);
  // The capture's own work RAM stands; the record follows it.
  memcpy(QvWramBytes(w), keptWram, kQvWramSize);
  // The memcpy goes round the write routines, so the change is reported here.
  QvWramWritten(kQvWramBase, int(kQvWramSize));
  QvWorldPaletteTake(wd);
  QvWorldCameraSync(&wd->camera, w);
  // The signed cast makes 0xFFF0 a camera position of -16.
  wd->camera.bg1x = wd->camera.bg2x = int16_t(QvWramRead16(w, 0x7E0020));
  wd->camera.bg1y = wd->camera.bg2y = int16_t(QvWramRead16(w, 0x7E0026));
  wd->walk.x = wd->walk.targetX = uint16_t(ex);
  wd->walk.y = wd->walk.targetY = uint16_t(ey);
  QvWorldTilemapBuild(&wd->stream, w, &wd->camera);
  int32_t romLen = 0;
  const uint8_t* rom = QvWorldRom(&romLen);
  QvWorldSetRom(rom, romLen);
  QvWorldSetFarHook(QvWorldFarIris);
  if (x) *x = ex;
  if (y) *y = ey;
  if (cameraX) *cameraX = wd->camera.bg1x;
  if (cameraY) *cameraY = wd->camera.bg1y;
  return 1;
}
