// The game's LZ packets: decompression from a ROM image by file offset, the
// asset container's pre-decompressed copies (kind 36) served first, and the
// master cycles that the game's own decompressor spends on a packet.
//
// A packet at file offset P: u16 L, then items up to the first segment end
// E = P + 2 + L. At each segment end one byte gives the flag count of the next
// control byte in its low 6 bits (0 ends the packet) and a u16 S puts the next
// segment end at P + S. The byte at the first segment end also picks the mode
// of the whole packet: any of its top two bits set gives 11-bit distances and
// 5-bit lengths, else 12-bit distances and 4-bit lengths. A control byte's
// flags, lowest first, are 0 for a literal and 1 for a two-byte reference;
// a control byte of 0 stands for 8 literals.
#pragma once

#include <cstdint>

struct QvAssetContainer;

// Sources longer than this are ROM images, whose misses the miss log lists.
inline constexpr int32_t kQvLzMissLogMinLen = 1048576;
// What QvLzDecompressAt assumes of its buffers: a source of a whole ROM image
// (or one that holds the packet whole) and a destination of one bank.
inline constexpr int32_t kQvLzAtSourceLen = 4194304;
inline constexpr int32_t kQvLzAtCapacity = 65536;

// The bytes written, or 0 on any failure: the packet is decoded only while
// every byte it names lies inside the source and every byte it writes fits the
// capacity. A cached copy longer than the capacity gives 0 too (no partial
// copy).
int32_t QvLzDecompress(const uint8_t* src, int32_t src_len, uint8_t* dst, int32_t cap, int32_t off);
// QvLzDecompress for callers whose buffers the game sized: the source is taken
// as kQvLzAtSourceLen bytes and the destination as kQvLzAtCapacity bytes.
int32_t QvLzDecompressAt(const uint8_t* rom, uint8_t* dst, int32_t off);
// Master cycles of the game's decompression of the packet: variant 1 is the
// routine's copy for a destination in bank $7F, variant 0 the one for $7E.
// 0 on bad data or another variant.
int64_t QvLzCost(const uint8_t* src, int32_t src_len, int32_t off, int variant);

// The container whose kind-36 entries serve (null: none) and the main image.
void QvLzCacheSet(const QvAssetContainer* c, const uint8_t* main_image);
// Adds one of at most three further images whose packets are the game's.
void QvLzImageRegister(const uint8_t* image);
// 1 for the main image or a registered one, 0 for null or any other buffer.
int QvLzImageKnown(const uint8_t* image);
// The cached packet at a ROM offset: its bytes, length and two costs (each
// out may be null), or null when the container holds no valid entry.
const uint8_t* QvLzCacheFind(int32_t off, int32_t* len, uint32_t* cost0, uint32_t* cost1);

// One line of the miss log (QV_LZ_MISSLOG, read at the first call) for a
// packet that was decoded from an image rather than served from the cache.
void QvLzMissLog(int32_t off, uint64_t caller, const char* kind);

// Test-only: forgets the cache, the registered images and the miss log (its
// switch, file and keys).
void QvLzTestReset();
