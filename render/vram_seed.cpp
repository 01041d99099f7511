#include "render/vram_seed.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/env_switch.h"
#include "base/file_read.h"
#include "base/hash.h"
#include "base/le.h"
#include "base/note.h"
#include "render/sprite_renderer.h"
#include "render/vram_image.h"

static QvEnvSwitch g_swSeed{"QV_SEED_VRAM"};
static QvEnvSwitch g_swKnown{"QV_SEED_VRAM_KNOWN"};

// The state container's header: magic, version 1, payload length, CRC-32 of
// the payload; the file is exactly header and payload.
static constexpr int64_t kStateHeader = 16;
static constexpr uint32_t kStateVersion = 1;
static constexpr uint32_t kStatePayloadMin = 131170;
// A console state with its cartridge's save RAM stays well inside this.
static constexpr long kStateFileMax = 16L << 20;

// What the last seeding reported.
static int g_seeded = 0;

void QvVramSeedTestReset() {
  g_seeded = 0;
  QvEnvForget(&g_swSeed);
  QvEnvForget(&g_swKnown);
}

// The video memory of a state file, copied into out: the byte count (0 when
// the file is not a whole, intact state or its payload is too short).
static int32_t FromState(const char* path, uint8_t* out) {
  long size = 0;
  uint8_t* file = QvFileRead(path, kStateFileMax, &size);
  if (!file) return 0;
  int32_t n = 0;
  if (size >= kStateHeader && memcmp(file, "QVLS", 4) == 0) {
    const uint32_t version = QvLe32(file + 4), length = QvLe32(file + 8), crc = QvLe32(file + 12);
    // A damaged state seeds nothing rather than garbage.
    if (version == kStateVersion && length >= kStatePayloadMin && int64_t(size) == kStateHeader + int64_t(length) &&
        QvCrc32(0, file + kStateHeader, length) == crc && int64_t(length) >= kQvVramSeedStatePayloadMin) {
      memcpy(out, file + kStateHeader + kQvVramSeedStateAt, size_t(kQvVramSeedMaxBytes));
      n = kQvVramSeedMaxBytes;
    }
  }
  free(file);
  return n;
}

int QvVramSeeded() { return g_seeded; }

int QvVramSeedFromState(const char* tag) {
  g_seeded = 0;
  const char* path = QvEnvValue(&g_swSeed);
  FILE* f = QvRenderOamEnabled() && path && path[0] ? fopen(path, "rb") : nullptr;
  if (!f) {
    QvRenderTileMark(kQvVramTileMarkFirst, kQvVramTileMarkCount, 0);
    return 0;
  }
  uint8_t* bytes = static_cast<uint8_t*>(malloc(size_t(kQvVramSeedMaxBytes)));
  if (!bytes) {
    fclose(f);
    QvRenderTileMark(kQvVramTileMarkFirst, kQvVramTileMarkCount, 0);
    return 0;
  }
  int32_t n = int32_t(fread(bytes, 1, size_t(kQvVramSeedMaxBytes), f));
  fclose(f);
  if (n >= 4 && memcmp(bytes, "QVLS", 4) == 0) n = FromState(path, bytes);

  // Little-endian words from word 0; an odd last byte is the low half of its word.
  uint16_t* words = QvVramImageGet()->words;
  for (int32_t k = 0; k + 1 < n; k += 2) words[k / 2] = QvLe16(bytes + k);
  if (n & 1) words[n / 2] = uint16_t((words[n / 2] & 0xFF00) | bytes[n - 1]);
  free(bytes);

  // 16,384 bytes reach through the characters $1000-$1FFF.
  QvRenderTileMark(kQvVramTileMarkFirst, kQvVramTileMarkCount, n >= 16384 ? 1 : 0);
  if (n == kQvVramSeedMaxBytes && QvEnvLong(&g_swKnown, 0) != 0)
    memset(QvRenderMapMarks(), 1, size_t(kQvVramMapMarkCount));
  QvNote("[%s] VRAM seeded from %s (%u bytes)\n", tag ? tag : "", path, unsigned(n));
  g_seeded = n >= 8192 ? 1 : 0;
  return g_seeded;
}
