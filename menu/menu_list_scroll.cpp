#include "menu/menu_list_scroll.h"

#include "field/wram.h"
#include "menu/menu_services.h"

static uint8_t Rd(const QvWram* w, uint32_t a) { return QvWramRead8(w, 0x7E0000 + a); }
static void Wr(QvWram* w, uint32_t a, uint32_t v) { QvWramWrite8(w, 0x7E0000 + a, v); }
static void Wr16(QvWram* w, uint32_t a, uint32_t v) { QvWramWrite16(w, 0x7E0000 + a, v); }

// The bar moves span / d for each row; a d of 0 would have no step at all.
static uint16_t BarStep(int32_t span, uint8_t d) { return d ? uint16_t(uint32_t(span & 0xFFFF) / d) : 0xFFFF; }

void QvMenuListScrollInit(QvWram* w, int32_t visible, int32_t total, int32_t barSpan) {
  if (const QvMenuServices* s = QvMenuServicesGet(); s->listScrollInit) {
    s->listScrollInit(s->user, w, visible, total, barSpan);
    return;
  }
  if (!w) return;
  Wr(w, 0x0DD8, uint32_t(visible));
  const int32_t shown = visible < total ? visible : total;
  Wr(w, 0x0DDC, uint32_t(Rd(w, 0x0DDB) + (shown > 0 ? shown - 1 : 0)));
  const int32_t last = total < visible ? 0 : total - visible;
  Wr(w, 0x0DDA, uint32_t(last));
  Wr(w, 0x0D94, uint32_t(last));
  Wr(w, 0x0057, uint32_t(last));
  // A list that fits has no step. The game took the difference as a byte; one
  // that wraps to 0 (a list 256 rows longer than its window) is kept stepless
  // rather than divided by.
  Wr16(w, 0x0D98, visible == total ? 0xFFFF : BarStep(barSpan, uint8_t(total - visible)));
}

int QvMenuListPage(QvWram* w, int32_t bits, int32_t* cursor) {
  if (const QvMenuServices* s = QvMenuServicesGet(); s->listPage) return s->listPage(s->user, w, bits, cursor);
  if (!w || !(bits & 3)) return 0;
  const uint8_t first = Rd(w, 0x0DD9), page = Rd(w, 0x0DD8), lastFirst = Rd(w, 0x0DDA);
  int32_t next;
  if (bits & 2) {
    // Up: a turn past the top wraps as a byte and lands at or above the last
    // first row, which takes it to the top.
    next = uint8_t(first - page);
    if (next >= lastFirst) {
      next = 0;
      if (cursor) *cursor = Rd(w, 0x0DDB);
    }
  } else {
    next = first + page;
    if (next >= 256 || next >= lastFirst) {
      next = lastFirst;
      if (cursor) *cursor = Rd(w, 0x0DDC);
    }
  }
  if (next == first) return 0;
  Wr(w, 0x0DD9, uint32_t(next));
  Wr(w, 0x0D95, uint32_t(next));
  Wr(w, 0x0081, 0xFF);
  return 1;
}

void QvMenuEquipListScrollInit(QvWram* w, int32_t count) {
  if (const QvMenuServices* s = QvMenuServicesGet(); s->equipListScrollInit) {
    s->equipListScrollInit(s->user, w, count);
    return;
  }
  if (!w) return;
  Wr(w, 0x0FC8, 0);
  Wr(w, 0x0DDB, 4);
  QvMenuListScrollInit(w, 8, count, 0x1500);
  Wr(w, 0x0D94, uint32_t(Rd(w, 0x0D94) * 4));  // rows of 4 scroll steps
  Wr(w, 0x0D95, 0);
}

void QvMenuMemberScrollInit(QvWram* w, int32_t* shown) {
  if (const QvMenuServices* s = QvMenuServicesGet(); s->memberScrollInit) {
    s->memberScrollInit(s->user, w, shown);
    return;
  }
  if (!w) return;
  const uint8_t count = Rd(w, 0x0FC4);
  if (count == 0) return;
  const uint8_t range = uint8_t(12 * count);  // 12 scroll steps a member
  Wr(w, 0x0D94, range);
  Wr16(w, 0x0D98, BarStep(0x7400, range));
  if (shown) *shown = 1;
  Wr(w, 0x0D96, 0);
  Wr16(w, 0x0D92, 0x1268);
  Wr(w, 0x0D95, uint32_t(12 * Rd(w, 0x0413)));
}

void QvMenuTechMemberScrollInit(QvWram* w) {
  if (const QvMenuServices* s = QvMenuServicesGet(); s->techMemberScrollInit) {
    s->techMemberScrollInit(s->user, w);
    return;
  }
  if (!w) return;
  Wr(w, 0x0DDB, 11);
  QvMenuListScrollInit(w, 3, Rd(w, 0x0085), 0x09AA);
  Wr16(w, 0x0D92, 0x1278);
  Wr(w, 0x0D95, uint32_t(12 * Rd(w, 0x041A)));
  Wr(w, 0x0D94, uint32_t(Rd(w, 0x0D94) * 12));
}

void QvMenuEquipWindowSlide(QvWram* w, int32_t start, int32_t direction) {
  if (const QvMenuServices* s = QvMenuServicesGet(); s->equipWindowSlide) {
    s->equipWindowSlide(s->user, w, start, direction);
    return;
  }
  if (!w) return;
  if (start) {
    const int in = direction > 0;
    Wr16(w, 0x0026, in ? 0x0004 : 0xFFFC);
    Wr16(w, 0x0022, in ? 0x60FF : 0x611F);
    Wr16(w, 0x0024, in ? 0x402F : 0x404F);
    return;
  }
  const uint16_t step = QvWramRead16(w, 0x7E0026);
  Wr16(w, 0x0022, uint16_t(QvWramRead16(w, 0x7E0022) + step));
  Wr16(w, 0x0024, uint16_t(QvWramRead16(w, 0x7E0024) + step));
}
