// Writes LZ packets in the game's format for tests: a greedy compressor for
// round trips, an encoder of explicit items for hand-made packets, and the
// container's pre-decompressed entries (kind 36).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// One item of a packet: a literal byte, or a reference of length bytes copied
// from distance bytes back (distance 0 is allowed, to build broken packets).
struct QvTestLzItem {
  bool ref;
  uint8_t literal;
  uint16_t distance;
  uint8_t length;
};

inline QvTestLzItem QvTestLzLit(uint8_t b) { return {false, b, 0, 0}; }
inline QvTestLzItem QvTestLzRef(uint16_t distance, uint8_t length) { return {true, 0, distance, length}; }

struct QvTestLzOptions {
  bool short_mode = false;     // 11-bit distances, lengths 3-34; else 12-bit, 3-18
  int groups_per_segment = 0;    // a new segment after this many control groups (0: one segment)
  int first_segment_groups = 0;  // control groups before the first segment end (L > 0)
};
// A group of eight literals is written as a control byte of 0; a last group
// of fewer than eight items gets a segment end with its flag count.

inline constexpr int kQvTestLzShortMaxLen = 34;
inline constexpr int kQvTestLzLongMaxLen = 18;
inline constexpr int kQvTestLzShortMaxDist = 0x7FF;
inline constexpr int kQvTestLzLongMaxDist = 0xFFF;

// The packet for the items, or empty when an item does not fit the mode or the
// packet would pass the 16-bit segment offsets.
std::vector<uint8_t> QvTestLzEncode(std::span<const QvTestLzItem> items, const QvTestLzOptions& opt = {});
// Greedy longest-match items for the data within the mode's limits.
std::vector<QvTestLzItem> QvTestLzItems(std::span<const uint8_t> data, bool short_mode);
// QvTestLzEncode(QvTestLzItems(data)).
std::vector<uint8_t> QvTestLzCompress(std::span<const uint8_t> data, const QvTestLzOptions& opt = {});

// A kind-36 payload: u32 length, u32 cost of variant 0, u32 cost of variant 1,
// then the bytes.
std::vector<uint8_t> QvTestLzCacheEntry(std::span<const uint8_t> bytes, uint32_t cost0, uint32_t cost1);

// Hand-made packets.
// L = 0 and the end byte: zero bytes out.
std::vector<uint8_t> QvTestLzEmptyPacket(bool short_mode = false);
// A reference before any byte is written.
std::vector<uint8_t> QvTestLzRefBeforeStart();
// "A" then a reference of distance 1 and length 18: nineteen "A"s.
std::vector<uint8_t> QvTestLzOverlapPacket();
