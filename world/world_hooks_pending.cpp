// The hooks' ROM and far-routine slots, and stand-ins for the song request
// and the region lookup until the world services land.
#include "base/note.h"
#include "world/world_hooks.h"

namespace {
const uint8_t* g_rom;
int32_t g_romLen;
QvWorldFarFn g_far;
}  // namespace

void QvWorldSetRom(const uint8_t* rom, int32_t len) {
  g_rom = rom;
  g_romLen = rom ? len : 0;
}

const uint8_t* QvWorldRom(int32_t* len) {
  if (len) *len = g_romLen;
  return g_rom;
}

void QvWorldSetFarHook(QvWorldFarFn fn) { g_far = fn; }
QvWorldFarFn QvWorldFarHook() { return g_far; }

void QvWorldSongPlay(QvWram*, uint8_t) {
  static bool said = false;
  if (said) return;
  said = true;
  QvNote("[world] NOT PORTED: the world's song request (no song is staged)\n");
}

uint8_t QvWorldMusicRegionAt(const QvWram*, int32_t, int32_t) {
  static bool said = false;
  if (!said) {
    said = true;
    QvNote("[world] NOT PORTED: the world's music regions (region 0 everywhere)\n");
  }
  return 0;
}
