// The scroll of the three background layers: the per-frame layer step that
// turns the accumulated sub-pixel steps into pixels, tile counters and edge
// refresh flags, the layer offsets relative to the camera that the renderer
// draws with, the origin reset after a warp, and the whole-layer tilemap
// rebuild and upload.
//
// Layer 0 is BG1 (the camera itself), 1 is BG2, 2 is BG3. Speeds, drifts and
// sub-pixel accumulators are signed bytes in 1/16 pixel; the fine positions
// count pixels inside a 16-pixel tile; the tile counters count 8-pixel
// tilemap columns and rows.
#pragma once

#include <cstdint>

#include "field/wram.h"

struct QvFieldState;

// Little-endian word of the image (0 and dropped for a null image) and a
// byte taken as signed.
inline uint16_t QvFieldRd16(const QvWram* w, uint32_t addr) { return w ? QvWramRead16(w, addr) : 0; }
inline void QvFieldWr16(QvWram* w, uint32_t addr, uint32_t value) {
  if (w) QvWramWrite16(w, addr, value);
}
inline int32_t QvFieldSByte(uint32_t byte) { return int32_t(int8_t(uint8_t(byte))); }

// The window-table state that the latched scroll asks about. The slot may be
// null: then the window-table flip of the frame tick answers.
struct QvFieldScrollHooks {
  void* user;
  // 1 once the native window tables have been built.
  int (*windowTablesInUse)(void* user);
};
// Copies the slot (null clears it).
void QvFieldScrollHooksSet(const QvFieldScrollHooks* hooks);

// One frame of the three layers' scroll from the camera step
// $1D2E/$1D30, the auto-scroll step $1D4E/$1D4F, the layer speeds and the
// drifts; raises the edge flags $1D74-$1D77 and has the edges refreshed.
void QvFieldLayerScrollStep(QvWram* w);

// One layer scroll value in pixels: the signed word at scrollAddr, or, while
// the native window tables are in use on the state's own image, BG1's live
// scroll at bg1Addr plus the difference between the layer and BG1 latched in
// the window-table buffer of $0153 (latchedAddr is the layer's $7F:15xx
// register). The gate byte at gateAddr must be 0 for the latched value.
// Addresses are 24-bit console addresses.
int32_t QvFieldLayerScrollLatched(const QvFieldState* s, const QvWram* w, uint32_t scrollAddr, uint32_t latchedAddr,
                                  uint32_t bg1Addr, uint32_t gateAddr);
// BG2 X/Y and BG3 X/Y relative to the camera (outs may be null; all 0 for a
// null state or image).
void QvFieldLayerOffsets(const QvFieldState* s, const QvWram* w, int32_t* bg2x, int32_t* bg2y, int32_t* bg3x,
                         int32_t* bg3y);
// The same on the state's own image.
void QvFieldLayerOffsetsGet(const QvFieldState* s, int32_t* bg2x, int32_t* bg2y, int32_t* bg3x, int32_t* bg3y);

// After a warp: layer 0 moves both layer origins back by the camera scroll,
// layer 1 or 2 takes the camera scroll as its origin; the layer's scroll
// words and its word at $1D99 + 2k are cleared. Other layers: nothing.
void QvFieldLayerOriginReset(QvFieldState* s, int layer);
// Rebuilds layer 0-2's whole visible tilemap at $7E:C800; returns the byte
// count (4,096 for a fixed BG2 or BG3, else 2,048), 0 for any other layer.
int32_t QvFieldLayerRebuild(QvWram* w, int layer);
// Exchanges the BG1 tilemap address $1D7C and its alternate $1D82.
void QvFieldTilemapAddrSwap(QvWram* w);
// Sends the 2,048 bytes of the tilemap buffer at $7E:C800 to the video-memory
// word address stored at addrWord (a 24-bit address, $7E:1D7C for BG1).
void QvFieldTilemapUpload(QvWram* w, uint32_t addrWord);

// Test-only: forgets the hooks.
void QvFieldScrollTestReset();
