/*
 * Checks whether the lead's last step ended on an exit tile and stages that exit. The position
 * becomes a tile, the tile an exit byte from work RAM, and the byte a record in the ROM table,
 * whose own tile must line up with the lead's.
 */
#include "run/exit_tiles.h"

#include "data/rom_view.h"
#include "field/exit_commit.h"
#include "field/field_state.h"
#include "field/host_field.h"
#include "field/wram.h"
#include "run/frame_loop.h"
#include "run/run_record.h"

static constexpr int32_t kLocationMax = 511;

uint8_t QvRunExitByte(const QvWram* w, int32_t tileX, int32_t tileY) {
  if (!w) return 0;
  const uint16_t masks = QvWramRead16(w, 0x7E1D1E);
  // With masks $3F3F, column 70 ($46) wraps to column 6.
  const uint16_t cell = uint16_t(uint32_t(tileY) * 256u + uint32_t(tileX));
  return QvWramRead8(w, 0x7E7080 + uint32_t(masks & cell));
}

// Pixels to 16-pixel tiles: 40.5 gives 2; negative, NaN or too large values give -1.
static int32_t Tile(double v) { return v >= 0 && v < 65536.0 ? int32_t(v) / 16 : -1; }

int QvRunExitTiles(QvRun* run, QvFrameLoop* loop) {
  if (!run || !loop) return 0;
  const QvRunLeadState& l = run->lead;
  QvFieldState* s = run->field;
  QvWram* w = QvFieldWram(s);
  if (!w || loop->battle || l.leadHeld || loop->stage > 0 || !l.leadInputAllowed) return 0;
  if (QvWramRead8(w, 0x7E0117) & 0x80) return 0;
  if (l.walkDx == 0 && l.walkDy == 0) return 0;
  if (run->leadX == l.beforeX && run->leadY == l.beforeY) return 0;
  const int32_t tx = Tile(run->leadX), ty = Tile(run->leadY);
  if (tx < 0 || ty < 0) return 0;
  const uint8_t e = QvRunExitByte(w, tx, ty);
  // Bytes from $80 up name no exit.
  if (e >= 0x80) return 0;
  const QvFieldEngine* eng = QvFieldEngineGet();
  const uint8_t* rom = eng->rom;
  const int32_t len = rom ? eng->romLen : 0;
  const int32_t location = run->trans.currentLocation;
  if (!rom || location < 0 || location > kLocationMax) return 0;
  const int32_t slot = kQvExitTable + 2 * location;
  // The location's little-endian word is an offset from the table's own start.
  const int32_t offset = int32_t(QvRomByte(rom, len, slot) | QvRomByte(rom, len, slot + 1) << 8) + kQvExitRecordSize * e;
  // A record begins with the exit's tile x and y.
  const int32_t ex = QvRomByte(rom, len, kQvExitTable + offset);
  const int32_t ey = QvRomByte(rom, len, kQvExitTable + offset + 1);
  const int32_t dy = ey > ty ? ey - ty : ty - ey;
  // The same row matches at any distance, the same column only within 62 tiles.
  if (!((ex == tx && dy < 63) || ey == ty)) return 0;
  return QvFieldExitStage(location, e);
}
