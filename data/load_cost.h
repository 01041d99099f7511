// The master cycles that the game's own code spends on the decompressions and
// the map unpacking of a location load and of the reload after a battle,
// computed from the packets the location loaders read and the per-packet
// decompression costs (QvLzCost). The run driver turns them into frames.
#pragma once

#include <cstdint>

// The copy of the four graphics blocks to video memory that a location load
// waits for: packets 0-4 (and the BG3 graphics) a full block, packet 5 one of
// 3,968 bytes.
inline constexpr int64_t kQvLoadCostBlockTransfer = 32792;
inline constexpr int64_t kQvLoadCostShortBlockTransfer = 31768;
// The rest of the location load that does not depend on the packets.
inline constexpr int64_t kQvLoadCostLocationBase = 1426744;
// The map packet's decompression buffer; the map build reads past the
// packet's end through the work RAM, which is as large.
inline constexpr int32_t kQvLoadCostMapCapacity = 131072;

// A location load: the sum over its packets plus the load's own constant.
// The transfer cycles and the number of packets costed go to the outs (either
// may be null). 0 with both outs 0 for a null image, a location above 511 or an
// image too short for the location's header.
int64_t QvPacketLocCost(const uint8_t* rom, int32_t len, uint32_t location, int64_t* transfer, int* count);
// The reload of a location after a battle: the tile assembly, the map (with
// its build or unpack), the BG3 assembly and the event script. 0 for unusable
// input.
int64_t QvPacketReloadCost(const uint8_t* rom, int32_t len, uint32_t location);
// The game's unpacking of a decompressed map packet: its layer copies and its
// cell properties' run-length stream. 0 for a packet of 7 bytes or fewer or
// when the stream runs out of bytes before the last cell.
int64_t QvPacketMapUnpackCost(const uint8_t* map, int32_t len);
// The game's whole map build of a location: masks, planes, run-length cells
// and the zone map (C0/A66B). image is the 128 KB work RAM (image_len bytes)
// that supplies the property bytes past the packet's end, or null. -1 for a
// null ROM, a location above 511, an image too short for the header, an
// unreadable map packet or one of 7 bytes or fewer, and, without a work RAM,
// a property stream that runs short.
int64_t QvPacketMapBuildCost(const uint8_t* rom, int32_t len, uint32_t location, const uint8_t* image,
                             int32_t image_len);

// Test-only: forgets the cached trace switch.
void QvLoadCostTestReset();
