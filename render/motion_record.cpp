/*
 * Keeps two motion records and fills the current one while a frame is drawn. QvMotionBegin has to
 * run first, as it empties the lists and id planes, and QvMotionAttach has to precede
 * QvMotionObjectPush, which reads the sub-pixel words only for an attached record.
 * QvMotionBrightnessCheck works on ids already plotted and drops those whose colour no longer
 * matches. The two precedence functions touch no record.
 */
#include "render/motion_record.h"

#include <cstring>

#include "base/env_switch.h"
#include "field/wram.h"

static QvMotionRecord g_records[2];
static int32_t g_current = 0;
static QvEnvSwitch g_motengine{"QV_MOTENGINE"};

QvMotionRecord* QvMotionRecordAt(int32_t index) { return &g_records[index & 1]; }
QvMotionRecord* QvMotionCurrent() { return &g_records[g_current]; }
QvMotionRecord* QvMotionPrevious() { return &g_records[g_current ^ 1]; }
// The record that becomes current still holds its older frame until QvMotionBegin runs on it.
void QvMotionFlip() { g_current ^= 1; }

// Old list entries stay in memory, so readers must stop at objectCount and pixelCount.
void QvMotionBegin(QvMotionRecord* m, int32_t width) {
  if (!m) return;
  m->width = width < 1 ? 1 : width > kQvMotionMaxWidth ? kQvMotionMaxWidth : width;
  m->valid = 0;
  m->objectCount = 0;
  m->pixelCount = 0;
  m->wram = nullptr;
  m->picture = nullptr;
  m->layerSet = nullptr;
  m->frameWindows = nullptr;
  m->spare = nullptr;
  m->attached = 0;
  m->cameraX = m->cameraY = m->bg2X = m->bg2Y = m->bg3X = m->bg3Y = m->captionX = m->captionY = 0;
  m->extensionLow = int32_t(0xC0000000u);
  m->extensionHigh = 0x40000000;
  m->brightness = 15;
  // A record is fitted again for each game frame; last frame's fit must not
  // reach the frames drawn between.
  m->fitted = 0;
  m->pictureCameraX = m->pictureCameraY = 0;
  // Rows are of the record's width: what lies past its 224 rows is never read.
  memset(m->ids, 0, size_t(m->width) * kQvMotionLines);
  memset(m->kinds, 0, size_t(m->width) * kQvMotionLines);
}

void QvMotionAttach(QvMotionRecord* m, const QvWram* w, int32_t camera_x, int32_t camera_y) {
  if (!m || !w) return;
  const char* v = QvEnvValue(&g_motengine);
  if (v && strcmp(v, "0") == 0) return;
  m->wram = w;
  m->attachCameraX = camera_x;
  m->attachCameraY = camera_y;
  // Camera 10 with a byte of 8 gives 168 sixteenths, which is 10.5 pixels.
  m->attachSubX = camera_x * 16 + QvWramRead8(w, 0x7E1D3B);
  m->attachSubY = camera_y * 16 + QvWramRead8(w, 0x7E1D3C);
  m->attached = 1;
}

int32_t QvMotionObjectPush(QvMotionRecord* m, int32_t object_id, int32_t x, int32_t y) {
  // The 0 for a full list is an id QvMotionPixelAppend refuses, so pixels pushed with it never
  // enter the pixel list.
  if (!m || m->objectCount >= kQvMotionObjects) return 0;
  int32_t slot = m->objectCount++;
  m->objectIds[slot] = object_id;
  m->objectX[slot] = x;
  m->objectY[slot] = y;
  // 64 two-byte entries fill the 128 bytes between the two tables; id 64 would read its X from the
  // first Y word.
  if (object_id >= 0 && object_id < 64 && m->attached && m->wram) {
    m->objectSubX[slot] = QvWramRead16(m->wram, 0x7E1800 + 2 * uint32_t(object_id));
    m->objectSubY[slot] = QvWramRead16(m->wram, 0x7E1880 + 2 * uint32_t(object_id));
  } else {
    // All ones lies above any 16-bit word, so it cannot pass for a value read.
    m->objectSubX[slot] = m->objectSubY[slot] = 0xFFFFFFFFu;
  }
  return slot + kQvMotionFirstObjectId;
}

void QvMotionPixelPush(QvMotionRecord* m, int32_t x, int32_t y, int32_t id) {
  QvMotionPixelAppend(m, x, y, 0, 0, 0, id, 1, 255);
}

void QvMotionPixelPushRgb(QvMotionRecord* m, int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b, int32_t id) {
  QvMotionPixelAppend(m, x, y, r, g, b, id, 0, 255);
}

void QvMotionBrightnessCheck(QvMotionRecord* m, const uint8_t* before, const uint8_t* final_frame,
                             int32_t brightness) {
  if (!m) return;
  m->brightness = uint32_t(brightness < 0 ? 0 : brightness > 15 ? 15 : brightness);
  if (!before || !final_frame) return;
  uint8_t scaled[256];
  // The division truncates: 200 at brightness 7 gives 1400 / 15 = 93. A final frame rounded
  // otherwise would lose ids here.
  for (int v = 0; v < 256; v++) scaled[v] = uint8_t(brightness >= 15 ? v : brightness <= 0 ? 0 : v * brightness / 15);
  size_t n = size_t(m->width) * kQvMotionLines;
  if (brightness >= 15) {
    // Unscaled, a line the finish left as it was keeps all its ids.
    size_t line = size_t(m->width);
    for (size_t at = 0; at < n; at += line) {
      if (memcmp(before + 3 * at, final_frame + 3 * at, 3 * line) == 0) continue;
      for (size_t i = at; i < at + line; i++) {
        if (!m->ids[i]) continue;
        const uint8_t* a = before + 3 * i;
        const uint8_t* b = final_frame + 3 * i;
        if (a[0] != b[0] || a[1] != b[1] || a[2] != b[2]) {
          m->ids[i] = 0;
          m->kinds[i] = 0;
        }
      }
    }
    return;
  }
  for (size_t i = 0; i < n; i++) {
    if (!m->ids[i]) continue;
    const uint8_t* a = before + 3 * i;
    const uint8_t* b = final_frame + 3 * i;
    if (scaled[a[0]] != b[0] || scaled[a[1]] != b[1] || scaled[a[2]] != b[2]) {
      m->ids[i] = 0;
      m->kinds[i] = 0;
    }
  }
}

int32_t QvMotionPrecedence(int32_t id) {
  switch (id & 0x7F) {
    case 3:
    case 7: return 4;
    case 2: return 3;
    case 5: return 2;
    default: return 1;
  }
}

int QvMotionSourceWins(int32_t a, int32_t b) {
  // Tested before bit 7 is masked off, since 254 & 127 is 126 and would pass for an object.
  if (b == kQvMotionEmptyId) return 1;
  int32_t la = a & 0x7F, lb = b & 0x7F;
  if (la == 0) return 1;
  if (lb == 0) return 0;
  if (la == 4) return 1;
  if (lb == 4) return 0;
  bool oa = la >= kQvMotionFirstObjectId, ob = lb >= kQvMotionFirstObjectId;
  if (oa && ob) return la >= lb;
  // Over layer 3, object id 9 loses and 137 (9 with bit 7) wins.
  if (oa) return QvMotionPrecedence(b) != 4 || (a & 0x80) ? 1 : 0;
  if (!ob) return QvMotionPrecedence(a) >= QvMotionPrecedence(b);
  // The same rule from the layer's side: layer 3 takes the pixel from 9 but not from 137.
  return QvMotionPrecedence(a) == 4 && !(b & 0x80) ? 1 : 0;
}

void QvMotionTestReset() {
  QvMotionBegin(&g_records[0], 256);
  QvMotionBegin(&g_records[1], 256);
  g_current = 0;
  QvEnvForget(&g_motengine);
}
