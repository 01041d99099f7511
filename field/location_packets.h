// The loaders of a location's packets: they decompress the graphics, tile
// assemblies and map that the location's header names into the places where
// the game's own load puts them (video memory through a sink, bank $7F, the
// assembly buffers, the map's tile and property tables in the work RAM).
//
// Each takes the ROM image and its length and a location 0-511, and does
// nothing (0, or -1 for QvPacketMapByte) when the image or the destination is
// null, the location is above 511 or the image does not hold its header.
#pragma once

#include <cstdint>

struct QvWram;
struct QvVramSink;

inline constexpr int32_t kQvPacketScratchSize = 131072;
inline constexpr int32_t kQvTileAsmSize = 4096;
inline constexpr int32_t kQvBg3AsmSize = 2048;
// One loaded-map mark a work-RAM byte of $3000-$7FFF.
inline constexpr uint32_t kQvMapMarksFirst = 0x3000;
inline constexpr int32_t kQvMapMarkCount = 20480;
// The raw copy of the decompressed map packet.
inline constexpr uint32_t kQvMapRawAddr = 0xB500;
inline constexpr int32_t kQvMapRawMax = 19200;

// Tileset graphics packets 0-5 to video memory byte 0x4000 + 4,096 x i (3,968
// bytes for packet 5), then the BG3 set's graphics packet to byte 0xA000. The
// number of packets sent.
int QvPacketTilesLoad(const uint8_t* rom, int32_t len, uint32_t location, const QvVramSink* vram);
// Tileset graphics packets 6 and 7 straight into $7F:6000 and $7F:7000. The
// number decompressed.
int QvPacketTilesHiLoad(const uint8_t* rom, int32_t len, uint32_t location, QvWram* w);
// The tileset's BG1/BG2 tile assemblies into 4,096 bytes (cleared first), and
// the BG3 set's into 2,048. 1 when the packet was decompressed; 0 with the
// destination untouched for a set of $FF or a pointer outside the image, and
// 0 with the destination cleared when the packet does not decompress.
int QvPacketTileAsmLoad(const uint8_t* rom, int32_t len, uint32_t location, uint8_t* dst);
int QvPacketBg3AsmLoad(const uint8_t* rom, int32_t len, uint32_t location, uint8_t* dst);
// Byte n of the decompressed map packet, or -1 when the packet is shorter or
// cannot be read. Decompresses the whole packet on every call.
int QvPacketMapByte(const uint8_t* rom, int32_t len, uint32_t location, int n);

// The hooks of a map load: the loaded-map marks (one byte a work-RAM byte of
// $3000-$7FFF, set to 1 for each byte the load stores) and the note of the
// raw copy's range [first, end) of bank $7E addresses. Either may be null.
typedef void (*QvMapWriteNoteFn)(void* user, uint32_t first, uint32_t end);
struct QvMapLoadHooks {
  uint8_t* marks;
  QvMapWriteNoteFn write_note;
  void* user;
};
// Sets the hooks the following map loads use; null clears them.
void QvPacketMapHooksSet(const QvMapLoadHooks* hooks);

// C0/A33B: the map packet decompressed; its first 19,200 bytes copied to
// $B500; the layers' cells unpacked into $3000/$3040/$3080 + 256y + x and the
// run-length cell properties into $30C0/$7000/$7040 + 256y + x. 1, or 0 when
// the packet is shorter than 6 bytes or cannot be read.
int QvPacketMapLoad(const uint8_t* rom, int32_t len, uint32_t location, QvWram* w);
