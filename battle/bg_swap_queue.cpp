// The background swap queue: a requested background set's five blocks are
// unpacked at the start, cut into chunks, and each frame one chunk is staged
// at $D000 and the one staged the frame before is queued for the renderer,
// with the set's palette loaded part way through.
#include "battle/bg_swap_queue.h"

#include <cstdio>
#include <cstring>

#include "battle/battle_trace.h"
#include "battle/battle_wram.h"
#include "battle/end_paths.h"
#include "data/lz.h"
#include "data/rom_image.h"
#include "data/rom_view.h"
#include "field/wram.h"

static constexpr int32_t kBlockIds = 0x11ECDB;      // 4 packet ids a set
static constexpr int32_t kPacketPtrs = 0x3622A0;    // 3 bytes a packet id
static constexpr int32_t kBlock4Ptrs = 0x10E000;    // 3 bytes a set
static constexpr int32_t kPalettePtrs = 0x11ECCF;   // 16-bit a set
static constexpr int32_t kPaletteBank = 0x10FA00;
static constexpr int32_t kBlocks = 5;
static constexpr int32_t kBlockBytes = 4096;
static constexpr int32_t kMaxChunks = 24;
static constexpr int32_t kQueueMax = 4;
static constexpr int32_t kScratchBytes = 128 * 1024;

namespace {

struct Chunk {
  uint32_t address;  // video-memory word address
  int32_t len;       // bytes
  int32_t block, offset;
};

// A queued chunk keeps its own bytes: a swap that starts before the
// renderer took the last chunks of the one before clears the block buffers,
// and a chunk pointing into them would carry the new set's bytes to the old
// set's address.
struct Queued {
  uint32_t address;
  int32_t len;
  uint8_t bytes[kBlockBytes];
};

// One battle at a time.
struct SwapState {
  int32_t mode;  // 0 idle, 1 running
  int32_t next, count, palPoint;
  Chunk chunks[kMaxChunks];
  Queued queue[kQueueMax];
  int32_t queued;
  uint8_t popped[kBlockBytes];  // the chunk QvBfxBgChunkPop gave last
  int32_t exitState;
  uint8_t blocks[kBlocks][kBlockBytes];
  uint8_t scratch[kScratchBytes];
};

SwapState g_swap;

int32_t BlockSize(int32_t i) { return i < 4 ? kBlockBytes : 2048; }

// A three-byte packet pointer: its ROM offset, or -1 when it marks no packet.
int32_t PacketAt(const uint8_t* rom, int32_t len, int32_t at) {
  const uint8_t lo = QvRomByte(rom, len, at), mid = QvRomByte(rom, len, at + 1), hi = QvRomByte(rom, len, at + 2);
  if (hi < 0xC0) return -1;
  return (hi - 0xC0) << 16 | mid << 8 | lo;
}

// Block i of the set from the packet at off (none for -1): unpacked into the
// scratch, at most one block buffer of it kept.
void BlockLoad(const uint8_t* rom, int32_t len, int32_t i, int32_t off) {
  uint8_t* block = g_swap.blocks[i];
  memset(block, 0, kBlockBytes);
  if (off < 0) return;
  const int32_t n = QvLzDecompress(rom, len, g_swap.scratch, kScratchBytes, off);
  memcpy(block, g_swap.scratch, size_t(n < kBlockBytes ? n : kBlockBytes));
}

void PaletteLoad(QvWram* w, const uint8_t* rom, int32_t len, int32_t n) {
  const int32_t at = kPalettePtrs + 2 * n;
  const uint16_t base = uint16_t(QvRomByte(rom, len, at) | QvRomByte(rom, len, at + 1) << 8);
  for (int32_t i = 0; i < 96; i++)
    QvBattleWr8(w, 0x2040 + uint32_t(i), QvRomByte(rom, len, kPaletteBank + uint16_t(base + i)));
}

void Start(QvBattleContext* ctx, const uint8_t* rom, int32_t len) {
  QvWram* w = ctx->wram;
  const uint8_t n = QvBattleRd8(w, 0xCD45);
  QvBattleWr8(w, 0xCD42, n);
  QvBattleWr8(w, 0xCD43, 1);
  const int32_t e = QvBattleRd8(w, 0xCE0F) ? 4096 : 1024;
  int32_t made = 0;
  for (int32_t i = 0; i < kBlocks; i++) {
    const uint32_t v = 0x2000 + 0x800 * uint32_t(i);
    memset(g_swap.blocks[i], 0, kBlockBytes);
    int32_t off;
    if (i < 4) {
      const uint8_t id = QvRomByte(rom, len, kBlockIds + int32_t(uint16_t(4 * n + i)));
      if (id == 0xFF) continue;  // no block, no chunks
      off = PacketAt(rom, len, kPacketPtrs + 3 * id);
    } else {
      g_swap.palPoint = made;
      off = PacketAt(rom, len, kBlock4Ptrs + 3 * n);
    }
    BlockLoad(rom, len, i, off);
    const int32_t f = BlockSize(i);
    for (int32_t s = 0; s < f && made < kMaxChunks; s += e) {
      Chunk& c = g_swap.chunks[made++];
      c.address = (v < 0x4000 ? v : 0x6800) + uint32_t(s / 2);
      c.len = f - s < e ? f - s : e;
      c.block = i;
      c.offset = s;
    }
  }
  g_swap.mode = 1;
  g_swap.next = 0;
  g_swap.count = made;
  if (QvBattleTraceOn()) fprintf(stderr, "bgswap f%d n=%d chunks=%d\n", ctx->frame, n, made);
}

}  // namespace

void QvBfxStateReset() {
  g_swap.mode = 0;
  g_swap.next = g_swap.count = g_swap.palPoint = 0;
  g_swap.queued = 0;
  g_swap.exitState = 0;
  QvBattleLastFormReset();
}

void QvBfxExitStateSet(int32_t state) { g_swap.exitState = state; }
int32_t QvBfxExitState() { return g_swap.exitState; }

void QvBfxBgSwapQueue(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  int32_t len = 0;
  const uint8_t* rom = QvRomImageGet(&len);
  if (g_swap.mode == 0) {
    if (g_swap.exitState == 1 || !rom || len <= 0) return;
    if (QvBattleRd8(w, 0xCE11) || !QvBattleRd8(w, 0xCD44) || QvBattleRd8(w, 0xCD43)) return;
    Start(ctx, rom, len);
  } else {
    const int32_t prev = g_swap.next - 1;
    if (prev >= 0 && prev < g_swap.count && g_swap.queued < kQueueMax) {
      const Chunk& c = g_swap.chunks[prev];
      Queued& q = g_swap.queue[g_swap.queued++];
      q.address = c.address;
      q.len = c.len;
      memcpy(q.bytes, g_swap.blocks[c.block] + c.offset, size_t(c.len));
    }  // a full queue loses the chunk
    QvBattleWr8(w, 0xCA26, 0);
  }
  if (g_swap.next == g_swap.palPoint && rom) PaletteLoad(w, rom, len, QvBattleRd8(w, 0xCD42));
  if (g_swap.next < g_swap.count) {
    const Chunk& c = g_swap.chunks[g_swap.next];
    if (c.offset == 0)
      for (int32_t i = 0; i < BlockSize(c.block); i++)
        QvBattleWr8(w, 0xD000 + uint32_t(i), g_swap.blocks[c.block][i]);
    QvBattleWr8(w, 0xCE11, 1);
    QvBattleWr8(w, 0xCA26, 1);
    g_swap.next++;
    return;
  }
  QvBattleWr8(w, 0xCE11, 0);
  QvBattleWr8(w, 0xCD43, 0);
  QvBattleWr8(w, 0xCD44, 0);
  g_swap.mode = 0;
}

int32_t QvBfxBgChunkPop(uint32_t* wordAddress, const uint8_t** data, int32_t* bytes) {
  if (g_swap.queued <= 0) return 0;
  const Queued& q = g_swap.queue[0];
  const uint32_t address = q.address;
  const int32_t len = q.len;
  memcpy(g_swap.popped, q.bytes, size_t(len));
  for (int32_t i = 1; i < g_swap.queued; i++) g_swap.queue[i - 1] = g_swap.queue[i];
  g_swap.queued--;
  if (wordAddress) *wordAddress = address;
  if (data) *data = g_swap.popped;
  if (bytes) *bytes = len;
  return 1;
}
