/*
 * Turns any number of marks into a single write of the scene's maps to the video-memory image at
 * the next refresh that can run.
 */
#include "render/host_tilemap.h"

#include "field/field_scene.h"
#include "field/field_state.h"
#include "field/wram.h"
#include "render/scene_map_edits.h"
#include "render/vram_image.h"

static bool g_marked = false;
static bool g_disabled = false;

void QvFieldTilemapRefreshMark() { g_marked = true; }
void QvFieldTilemapRefreshDisable(int on) { g_disabled = on != 0; }

void QvFieldTilemapRefreshTestReset() {
  g_marked = false;
  g_disabled = false;
}

int QvFieldTilemapRefresh(QvFieldScene* fs) {
  // A missing scene, state or work RAM leaves the mark set, so the write waits for a later call.
  if (!g_marked || !fs || !fs->scene || !fs->state || !fs->state->wram) return 0;
  g_marked = false;
  if (g_disabled) return 0;
  QvWram* w = fs->state->wram;
  const int bg3 = (QvWramRead8(w, 0x7E0BCA) & 1) && QvWramRead8(w, 0x7E01BB) == 0 ? 1 : 0;
  QvSceneMapsToVram(fs->scene, QvVramImageGet()->words, w->bytes + 0xB000, w->bytes + 0xC000,
                    QvWramRead8(w, 0x7E1D35), bg3);
  return 1;
}
