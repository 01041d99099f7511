#include "field/wram.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/env_switch.h"
#include "base/le.h"
#include "field/run_ahead.h"
#include "oracle/watch.h"
#include "platform/page_guard.h"

// Image offsets of the bank $7F areas the passes below touch.
static constexpr uint32_t kBank7F = 0x10000;

QvWram* QvWramGet() {
  // Never freed; a failed allocation leaves it unset so the next call retries.
  static QvWram* image;
  if (!image) image = QvWramCreate();
  return image;
}

QvWram* QvWramCreate() {
  // Looked up at each creation rather than cached: images are made rarely,
  // and a harness may set the watch just before making the image it watches.
  const char* watch = getenv("QV_WATCH");
  void* p = watch && *watch ? aligned_alloc(kQvPageSize, sizeof(QvWram)) : malloc(sizeof(QvWram));
  if (!p) return nullptr;
  QvWram* w = static_cast<QvWram*>(p);
  QvWramInit(w);
  QvWatchArm(w->bytes);
  return w;
}

void QvWramFree(QvWram* w) {
  if (!w) return;
  // A prediction held for this image must not answer for the next image
  // that happens to get its address.
  if (QvFieldAheadPrediction(w)) QvFieldRunAheadDrop();
  QvWatchRelease(w->bytes);
  free(w);
}

void QvWramCensusNote(uint32_t addr) {
  if (addr - kQvWramBase >= kQvWramSize) {
    qvCensusWriteMask.outside++;
    return;
  }
  const int i = QvCensusIndex(addr);
  if (i >= 0) qvCensusWriteMask.mask[i] = 0xFF;
}

// C0/0000: power-on start values. The passes here index the image directly:
// they are the engine's own set-up, not game writes the census should see.
void QvWramInit(QvWram* w) {
  if (!w) return;
  uint8_t* b = w->bytes;
  memset(b + 0x0000, 0, 0x0104);
  memset(b + 0x0105, 0, 0x2980 - 0x0105);
  memset(b + 0x2989, 0, kQvWramSize - 0x2989);
  b[0x1BA7] |= 0x0E;
  b[0x1BAA] |= 0x04;
  b[0x1BA8] |= 0x10;
  b[0x0104] = 0xC0;
  b[0x2980] = 0x00;
  memset(b + 0x2981, 0x80, 8);
}

namespace {
// A run of consecutive bytes the per-load pass stores.
struct StoreRun {
  uint16_t addr;
  uint8_t len;
  uint8_t bytes[15];
};
}  // namespace

// C0/0C70: the bytes stored, in address order.
static constexpr StoreRun kLocationStores[] = {
    {0x010F, 3, {0x00, 0x00, 0x00}},
    {0x0117, 3, {0x00, 0x00, 0x00}},
    {0x011F, 3, {0x01, 0x01, 0xE0}},
    {0x0126, 1, {0x00}},
    {0x0128, 2, {0x5F, 0x00}},
    {0x012B, 3, {0x00, 0x00, 0x00}},
    {0x012F, 2, {0x00, 0x00}},
    {0x0138, 2, {0x00, 0x00}},
    {0x0144, 3, {0x00, 0x00, 0x00}},
    {0x0150, 2, {0x00, 0x00}},
    {0x0153, 3, {0x00, 0x00, 0x01}},
    {0x0158, 2, {0x00, 0x00}},
    {0x015F, 1, {0x00}},
    {0x0162, 2, {0x00, 0x80}},
    {0x0168, 1, {0x05}},
    {0x0178, 1, {0x00}},
    {0x017B, 6, {0xA0, 0x08, 0x00, 0x09, 0x70, 0x07}},
    {0x018D, 7, {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80}},
    {0x0197, 1, {0x80}},
    {0x0199, 1, {0x80}},
    {0x019B, 1, {0x80}},
    {0x01AE, 15, {0x80, 0x00, 0x20, 0xE4, 0x00, 0x23, 0xE4, 0x00, 0x26, 0xE4, 0x00, 0x28, 0xE4, 0x00, 0x00}},
    {0x01EB, 1, {0x80}},
    {0x01FA, 3, {0x45, 0x65, 0x53}},
    {0x0BD9, 3, {0x00, 0x00, 0x00}},
    {0x0BDE, 1, {0x02}},
    {0x0BE9, 1, {0x00}},
    {0x2000, 2, {0x00, 0x00}},
    {0x2989, 1, {0x00}},
};

// C0/0C70: the per-load variable pass.
void QvWramLocationVars(QvWram* w) {
  if (!w) return;
  uint8_t* b = w->bytes;
  memcpy(b + 0x010A, b + 0x0100, 5);
  for (const StoreRun& r : kLocationStores) memcpy(b + r.addr, r.bytes, r.len);
  // Copied after the stores, so they carry what the image held before.
  memcpy(b + 0x0194, b + 0x2980, 3);
  b[0x01F8] = b[0x0400];
  static QvEnvSwitch f8{"QV_F8TRACE"};
  if (QvEnvOn(&f8)) printf("f8seed: loc %03X C0/0C70 $01F8 = %02X\n", unsigned(QvLe16(b + 0x0100)), unsigned(b[0x01F8]));
}

// C0/0BA2: the reset of every location load.
void QvWramLocationInit(QvWram* w) {
  if (!w) return;
  uint8_t* b = w->bytes;
  memset(b + 0x1D00, 0, 0x100);
  memset(b + kBank7F + 0x0200, 0, 0x200);
  memset(b + 0x1900, 0, 0x100);
  memset(b + kBank7F + 0x0580, 0, 0x1B40 - 0x0580);
  memset(b + 0x0174, 0x80, 4);
  QvPutLe16(b + 0x0071, 0x8000);
  memset(b + 0x0920, 0xFF, 16);
  memset(b + 0x0B80, 0x80, 8);
  QvWramLocationVars(w);
  static constexpr uint8_t k0169[4] = {0x48, 0x00, 0x78, 0x00};
  memcpy(b + 0x0169, k0169, sizeof k0169);
  b[0x09A0] = 0x00;
  memset(b + kBank7F + 0x1CC8, 0x80, 0x20);
}

void QvWramLocationInitTraced(QvWram* w) {
  if (!w) return;
  uint8_t before = w->bytes[0x0119];
  QvWramLocationInit(w);
  // Looked up at every load rather than cached, like the other load-cost
  // switches, so that a harness can turn the trace on between loads.
  const char* cost = getenv("QV_LOADCOST");
  if (cost && *cost)
    printf("locload: $0119 %02X -> %02X $011E=%02X (C0/0BA2)\n", unsigned(before), unsigned(w->bytes[0x0119]),
           unsigned(w->bytes[0x011E]));
}

void QvWramFieldReset(QvWram* w, const uint8_t* flags) {
  if (!w) return;
  QvWramInit(w);
  QvWramLocationInit(w);
  if (flags) memcpy(w->bytes + kBank7F, flags, 0x200);
}
