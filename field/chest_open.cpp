#include "field/chest_open.h"

#include <cmath>
#include <cstdio>

#include "base/env_switch.h"
#include "base/note.h"
#include "field/chest_message.h"
#include "field/chest_records.h"
#include "field/field_scene.h"
#include "field/field_state.h"
#include "field/inventory.h"
#include "field/pad_word.h"
#include "field/wram.h"

static constexpr int kChestsMax = 16;
static constexpr int32_t kGoldCapFrom = 0x990000;
static constexpr int32_t kGoldCap = 0x98FFFF;
static constexpr uint8_t kChestRequest = 0x02;  // $0117 of the walk image

namespace {
struct ChestOpenState {
  char message[kQvChestMessageMax];
  int32_t length;
  uint32_t count;
  int32_t waiting;
  int noWalkSaid;
};
}  // namespace

static ChestOpenState g_open{};
static QvEnvSwitch g_chestDbg{"QV_CHESTDBG"};

void QvFieldChestOpenTestReset() {
  g_open = ChestOpenState{};
  QvEnvForget(&g_chestDbg);
}

const char* QvFieldChestMessageText(int32_t* length) {
  if (length) *length = g_open.length;
  return g_open.message;
}
uint32_t QvFieldChestMessageCount() { return g_open.count; }
int QvFieldChestMessageWaiting() { return g_open.waiting; }
void QvFieldChestMessageTaken() { g_open.waiting = 0; }

int QvFieldChestRequested() {
  const QvWram* p = QvFieldLeadStepImage();
  return p && (QvWramRead8(p, 0x7E0117) & kChestRequest) ? 1 : 0;
}

static void RequestDrop() {
  if (QvWram* p = QvFieldLeadStepImage()) QvWramWrite8(p, 0x7E0117, QvWramRead8(p, 0x7E0117) & ~kChestRequest & 0xFFu);
}

int QvFieldChestRequestTake() {
  if (!QvFieldChestRequested()) return 0;
  RequestDrop();
  return 1;
}

void QvFieldChestRequestsClear() {
  RequestDrop();
  g_open.waiting = 0;
}

static void RequestRaise() {
  QvWram* p = QvFieldLeadStepImage();
  if (p) {
    QvWramWrite8(p, 0x7E0117, QvWramRead8(p, 0x7E0117) | kChestRequest);
  } else if (!g_open.noWalkSaid) {
    g_open.noWalkSaid = 1;
    QvNote("[field] chest: the lead has not stepped yet, so no chest tile request is raised\n");
  }
}

void QvFieldGoldAdd(QvWram* w, int32_t amount) {
  if (!w || amount <= 0) return;
  const int64_t total = int64_t(QvWramRead16(w, 0x7E2C53)) | int64_t(QvWramRead8(w, 0x7E2C55)) << 16;
  int64_t sum = total + amount;
  if (sum >= kGoldCapFrom) sum = kGoldCap;
  QvWramWrite16(w, 0x7E2C53, uint32_t(sum & 0xFFFF));
  QvWramWrite8(w, 0x7E2C55, uint32_t(sum >> 16 & 0xFF));
}

void QvFieldItemAdd(QvWram* w, int32_t item) {
  if (!w || item < 1 || item > 255) return;
  QvFieldInventoryOp(w, kQvInventoryAdd, item);
}

// The tile number of a pixel coordinate: the high byte of its 1/16-pixel
// word (truncated toward zero).
static uint8_t TileOf(double v) {
  double d = std::trunc(v * 16.0);
  if (std::isnan(d)) d = 0;
  if (d < -2147483648.0) d = -2147483648.0;
  if (d > 2147483647.0) d = 2147483647.0;
  return uint8_t(uint32_t(int32_t(d)) >> 8);
}

// The map mask of a collision size: 15, 31 or 63 for at most 16, at most 32
// or more cells.
static uint8_t SizeMask(int32_t cells) { return cells <= 16 ? 15 : cells <= 32 ? 31 : 63; }

static const char* MessageShown(const char* m) {
  while (*m == 2 || *m == 10 || *m == 32) m++;
  return m;
}

int QvFieldChestOpen(const QvFieldScene* s, int32_t location, double x, double y, int32_t facing) {
  if (!s || !s->state || !s->state->wram) return -1;
  QvWram* w = s->state->wram;
  if (QvWramRead8(w, 0x7E0129) != 0 || QvWramRead8(w, 0x7E011F) == 0) return -1;
  QvFieldChestRecord records[kChestsMax];
  const int n = QvFieldChestRecords(location, records, kChestsMax);
  if (n <= 0) return -1;

  const uint8_t cx = TileOf(x), cy = TileOf(y);
  uint8_t cols[2] = {cx, cx}, rows[2] = {cy, cy};
  int candidates = 1;
  switch (facing & 3) {
    case 0:
      rows[0] = uint8_t(cy - 1);
      rows[1] = uint8_t(cy - 2);
      candidates = 2;
      break;
    case 1: rows[0] = uint8_t(cy + 1); break;
    case 2: cols[0] = uint8_t(cx - 1); break;
    default: cols[0] = uint8_t(cx + 1); break;
  }
  const uint32_t mask = uint32_t(SizeMask(s->collisionHeight)) << 8 | SizeMask(s->collisionWidth);
  const QvFieldChestRecord* found = nullptr;
  uint8_t col = 0, row = 0;
  for (int c = 0; c < candidates && !found; c++) {
    const uint32_t m = uint32_t(rows[c]) << 8 | cols[c];
    for (int i = 0; i < n && !found; i++) {
      if (records[i].position == m && (records[i].position & mask) == m) {
        found = &records[i];
        col = cols[c];
        row = rows[c];
      }
    }
  }
  if (!found) {
    if (QvEnvOn(&g_chestDbg)) {
      printf("chest: loc %d player t(%d,%d) face %d -> no chest (%d record(s) here)\n", int(location), int(cx),
             int(cy), int(facing), n);
    }
    return -1;
  }

  uint8_t* flags = w->bytes + 0x10000;  // the $7F bank
  const int32_t number = int32_t(found->number);
  const uint16_t p = uint16_t(found->payload);
  int result = kQvChestEmpty;
  int32_t item = 0, gold = 0;
  if (!QvFieldChestOpened(flags, number)) {
    QvFieldChestMarkOpened(flags, number);
    RequestRaise();
    QvWramWrite8(w, 0x7E015D, col);
    QvWramWrite8(w, 0x7E015E, row);
    if (p & 0x8000) {
      QvWramWrite16(w, 0x7E0200, uint16_t(p << 1));
      gold = int32_t(p & 0x7FFF) * 2;
      QvFieldGoldAdd(w, gold);
      result = kQvChestGold;
    } else if (p & 0x4000) {
      return -1;  // not a chest this routine opens
    } else {
      QvWramWrite8(w, 0x7E0200, p & 0xFFu);
      QvWramWrite8(w, 0x7E0201, p >> 8 & 1u);
      item = p & 0x1FF;
      QvFieldItemAdd(w, item);
      result = kQvChestItem;
    }
  }

  QvWramWrite8(w, 0x7E0154, QvWramRead8(w, 0x7E0154) | 0x20u);
  QvWramWrite8(w, 0x7E012E, QvWramRead8(w, 0x7E0197));
  QvWramWrite8(w, 0x7E012A, uint32_t(result));
  QvWramWrite8(w, 0x7E0132, 0);
  QvWramWrite8(w, 0x7E0129, 1);  // the dialogue window opens
  QvWramWrite8(w, 0x7E0130, 0);
  QvWramWrite8(w, 0x7E02A1, 0);
  g_open.length = QvFieldChestMessage(result, item, gold, g_open.message, kQvChestMessageMax);
  g_open.message[g_open.length] = 0;
  g_open.count++;
  g_open.waiting = 1;

  if (QvEnvOn(&g_chestDbg)) {
    printf("chest: loc %d tile(%d,%d) idx %d payload %04X -> result %d item %d gold %d msg '%s'\n", int(location),
           int(col), int(row), int(number), unsigned(p), result, int(item), int(gold), MessageShown(g_open.message));
  }
  return result;
}

// The chest tile one frame after its opening.
int QvFieldChestTileOpen(QvWram* w, int32_t position) {
  if (!w || position < 0 || position > 0xFFFF) return -1;
  const uint32_t at = 0x7E3000 + uint32_t(position);
  const uint8_t tile = QvWramRead8(w, at);
  QvWramWrite8(w, 0x7E0161, tile != 254 ? 1 : 0);
  if (tile != 254 && tile != 224) return -1;
  QvWramWrite8(w, at, tile + 1u);
  return tile == 224 ? 1 : 0;
}
