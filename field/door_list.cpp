/*
 * Opens the listed doors in the tile map and then, under the trace switch, prints one line built
 * from the same image, so the list shown is the one standing after the reopening.
 */
#include "field/door_list.h"

#include <cstdio>

#include "base/env_switch.h"
#include "field/map_doors.h"
#include "field/wram.h"

static QvEnvSwitch g_listSw{"QV_DOORLIST"};

void QvDoorListTestReset() { QvEnvForget(&g_listSw); }

int32_t QvDoorListFormat(const QvWram* w, char* out, int32_t capacity) {
  if (!out || capacity < 1) return 0;
  // The longest text fits: 5 characters of heading and 5 for each of the kQvFieldDoorListMax
  // words. So at is never cut by snprintf and stays the true length.
  char text[8 + 3 + 5 * kQvFieldDoorListMax + 1];
  int at = snprintf(text, sizeof text, " list");
  // Without an image there is no list (its reads of 0 would show 16 doors at 0000).
  if (w) {
    if (QvWramRead16(w, kQvFieldDoorListAt) & 0x8000) at += snprintf(text + at, sizeof text - size_t(at), " -");
    for (uint32_t k = 0; k < uint32_t(kQvFieldDoorListMax); k++) {
      const uint16_t word = QvWramRead16(w, kQvFieldDoorListAt + 2 * k);
      if (word & 0x8000) break;
      at += snprintf(text + at, sizeof text - size_t(at), " %02X%02X", unsigned(word >> 8), unsigned(word & 0xFF));
    }
  }
  // Cuts to the caller's room, keeping a byte for the zero: capacity 4 gives " li" and returns 3.
  int32_t n = at < capacity - 1 ? at : capacity - 1;
  for (int32_t i = 0; i < n; i++) out[i] = text[i];
  out[n] = 0;
  return n;
}

void QvDoorListPrint(const QvWram* w) {
  char text[128];
  QvDoorListFormat(w, text, int32_t(sizeof text));
  fputs(text, stdout);
}

// C0/28E1: the doors of the list opened again after a load.
int32_t QvDoorListReopen(QvWram* w, const char* tag, int32_t frame) {
  if (!w) return 0;
  const int32_t reopened = QvFieldDoorsReopen(w);
  if (QvEnvOn(&g_listSw)) {
    printf("doorlist: f%d C0/28E1 %s", int(frame), tag ? tag : "");
    QvDoorListPrint(w);
    printf(" reopened %d\n", int(reopened));
  }
  return reopened;
}
