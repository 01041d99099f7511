/*
 * Keeps the save image in memory, filled on first use and written back whole. A fresh start must
 * be set before that first use to count.
 */
#include "host/battery_save.h"

#include <cstdio>
#include <cstring>

#include "base/env_switch.h"
#include "base/file_replace.h"

static uint8_t g_image[kQvSramBytes];
static int g_loaded = 0;
static int g_fresh = 0;
static QvEnvSwitch g_pathSw{"QV_SRAM"};
static QvEnvSwitch g_freshSw{"QV_SRAM_FRESH"};

const char* QvSramPath() {
  const char* path = QvEnvValue(&g_pathSw);
  return path && *path ? path : "qv_sram.srm";
}

uint8_t* QvSramGet() {
  if (g_loaded) return g_image;
  // Set before the read, so a failed open is not retried over later changes to the image.
  g_loaded = 1;
  memset(g_image, 0xFF, sizeof g_image);
  if (g_fresh || QvEnvSet(&g_freshSw)) return g_image;
  FILE* f = fopen(QvSramPath(), "rb");
  if (!f) return g_image;
  uint8_t buf[kQvSramBytes];
  const size_t got = fread(buf, 1, sizeof buf, f);
  fclose(f);
  memcpy(g_image, buf, got);
  return g_image;
}

int QvSramSave() {
  // Loading through QvSramGet keeps a save before any read from writing zeros.
  const QvFileChunk chunk{QvSramGet(), sizeof g_image};
  return QvFileReplace(QvSramPath(), &chunk, 1);
}

void QvSramFreshStartSet(int fresh) { g_fresh = fresh ? 1 : 0; }

void QvSramTestReset() {
  g_loaded = 0;
  g_fresh = 0;
  QvEnvForget(&g_pathSw);
  QvEnvForget(&g_freshSw);
}
