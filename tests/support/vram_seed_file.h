// Files the video-memory seeder reads: a raw dump of video memory, and an
// oracle state ("QVLS": magic, version, payload length, CRC-32 of the
// payload, the payload) whose payload holds video memory at offset 131,537.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// n bytes, byte k = (k * 7 + salt) & 255.
std::vector<uint8_t> QvTestVramBytes(size_t n, uint8_t salt);
// A state file around a payload of payloadBytes zero bytes with vram placed
// at offset 131,537 (as far as the payload reaches); version and CRC as given
// or, with crc 0, the payload's own.
std::vector<uint8_t> QvTestOracleState(size_t payloadBytes, const std::vector<uint8_t>& vram, uint32_t version = 1,
                                       uint32_t crc = 0);
