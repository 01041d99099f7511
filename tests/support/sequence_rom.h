// A zeroed ROM image that holds a cut-scene engine data packet: the packet's
// long address at file offset 0x3E0003 and the packet (the data compressed
// by the LZ writer) at $C4:0000.
#pragma once

#include <cstdint>
#include <span>

#include "support/synthetic_rom.h"

inline constexpr uint32_t kQvTestSeqPacketAt = 0xC40000;

QvTestRom QvTestSeqRomMake(std::span<const uint8_t> data);
