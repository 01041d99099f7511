/*
 * Brings the field's tile animation into the video-memory image, either by one step or by
 * restoring frames after a state load. Both functions pass an upload record as the context of
 * QvRenderVramWriteNow, which reads the scene and work RAM from it and sets its changed field.
 */
#include "render/tile_anim_step.h"

#include <cstdio>

#include "base/env_switch.h"
#include "base/note.h"
#include "field/tile_anim.h"
#include "field/wram.h"
#include "render/tile_service.h"

static QvEnvSwitch g_trace{"QV_TILEANIMTRACE"};

int QvRenderTileAnimStep(QvScene* scene, QvWram* w, uint32_t frame) {
  if (!w) return 0;
  QvTileUpload upload{scene, w, 0};
  QvFieldTileAnimTick(w, QvRenderVramWriteNow, &upload);
  if (QvEnvOn(&g_trace)) {
    char line[192];
    int p = snprintf(line, sizeof line, "tileanim f%d 051D=%02X 05B0=", int(frame), QvWramRead8(w, kQvTileAnimSteps));
    for (uint32_t i = 0; i < uint32_t(kQvTileAnimEntryCount * kQvTileAnimEntrySize); i++)
      p += snprintf(line + p, sizeof line - size_t(p), "%02X", QvWramRead8(w, kQvTileAnimEntries + i));
    printf("%s\n", line);
  }
  return upload.changed ? 1 : 0;
}

int QvRenderTileAnimSeed(QvScene* scene, QvWram* w) {
  if (!w) return 0;
  QvTileUpload upload{scene, w, 0};
  for (int32_t n = 0; n < kQvTileAnimEntryCount; n++) {
    uint16_t dest = 0, source = 0;
    uint8_t bank = 0;
    // Above 0, one frame is certain and its source is uploaded; below 0, several fit and a note is
    // written; 0 leaves the entry alone silently.
    const int found = QvFieldTileAnimProbe(w, n, &dest, &bank, &source);
    if (found > 0) {
      QvRenderVramWriteNow(&upload, dest, bank, source, kQvTileAnimUploadBytes);
    } else if (found < 0) {
      const uint32_t acc = kQvTileAnimEntries + uint32_t(kQvTileAnimEntrySize) * uint32_t(n);
      QvNote("[seed] tile animation %d: more than one frame fits $%02X%02X -- left as loaded\n", n,
             QvWramRead8(w, acc + 1), QvWramRead8(w, acc));
    }
  }
  return upload.changed ? 1 : 0;
}

void QvRenderTileAnimStepTestReset() { QvEnvForget(&g_trace); }
