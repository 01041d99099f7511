// A synthetic ROM image for tests: 4,194,304 zero bytes with the bytes a
// routine reads placed at file offsets or at console addresses ($C0:0000 is
// offset 0). Nothing in it comes from the game.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

using QvTestRom = std::vector<uint8_t>;

QvTestRom QvTestRomMake();
constexpr int32_t QvTestRomAt(uint32_t console_addr) { return int32_t(console_addr & 0x3FFFFF); }

void QvTestRomPut8(QvTestRom& rom, int32_t off, uint8_t v);
void QvTestRomPut16(QvTestRom& rom, int32_t off, uint16_t v);
// A 24-bit console pointer (low, middle, bank).
void QvTestRomPutPtr(QvTestRom& rom, int32_t off, uint32_t console_addr);
void QvTestRomPutBlock(QvTestRom& rom, int32_t off, std::span<const uint8_t> bytes);
void QvTestRomPutBlock(QvTestRom& rom, int32_t off, std::initializer_list<uint8_t> bytes);

// The image's SHA-1, and that digest installed as the one the build expects.
std::string QvTestRomDigest(const QvTestRom& rom);
void QvTestRomTrust(const QvTestRom& rom);
