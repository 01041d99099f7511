// Seed inputs of the ROM-side and whole-location fuzz targets, made from the
// synthetic location and container builders. Each writer puts its seeds as
// files into an existing folder.
#pragma once

#include <cstdint>
#include <vector>

#include "support/synthetic_rom.h"

// A ROM patch list (u8 area, u24 offset, u16 length, bytes) that lays the
// image's nonzero bytes over a zeroed image, in the whole-image area.
std::vector<uint8_t> QvTestSeedRomPatches(const QvTestRom& rom);

// rom_location_fuzz: u16 location, u8 image cut, patch list.
void QvTestSeedsRomLocation(const char* dir);
// rom_view_fuzz: a container of ROM excerpts and pre-decompressed packets.
void QvTestSeedsRomView(const char* dir);
// location_run_fuzz: u16 location, u32 container length, container, u8 ticks,
// u8 touch count and the touches, patch list.
void QvTestSeedsLocationRun(const char* dir);
