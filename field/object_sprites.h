// Object sprites: the records of the ROM's sprite tables in bank $24 and the
// loads of the event script's sprite ops, which fill an object's sprite bytes
// in the work RAM from them (assembly data, frame and duration tables,
// palette, size class and graphics, the graphics either straight from the ROM
// or decompressed once into bank $7F and shared by every object of the same
// set); the one-time set-up of a wide sprite; the game's own direct sprite
// load through the table addresses it keeps in the direct page; and the reset
// of the object arrays of a new field state.
//
// The loads take the object's index n (0-63; anything else changes nothing)
// and read the field's ROM (QvFieldRomSet). The sprite tables are read only
// from an image of at least $250000 bytes.
#pragma once

#include <cstdint>

struct QvWram;

// The sprite tables: file offset of bank $24, the four table addresses at
// $24:FFE0, the 5-byte records of the party and the ordinary objects and the
// 10-byte records of the other sprites.
inline constexpr int32_t kQvSpriteBank = 0x240000;
inline constexpr int32_t kQvSpriteTablesEnd = 0x250000;
inline constexpr uint16_t kQvSpriteTableAddrs = 0xFFE0;
inline constexpr uint16_t kQvSpriteRecords = 0xF000;
inline constexpr uint16_t kQvSpriteRecordsLong = 0xF600;

// Fills object n's sprite bytes from a 5-byte record {graphics set, assembly
// set, palette, frame set, size class}; direct: the graphics address is the
// set's ROM address, else the set is decompressed into bank $7F once and
// shared.
void QvFieldSpriteSetup(QvWram* w, int n, const uint8_t record[5], int direct);
// Op $83: enemy sprite id with its flags byte (bit 7: mode 6, low bits the
// piece-buffer and tile slot).
void QvFieldEnemySpriteLoad(QvWram* w, int n, int id, int flags);
// Ops $81 (kind 3, direct graphics) and $82 (kind 4, shared graphics, sprite
// = operand + 7).
void QvFieldNpcSpriteLoad(QvWram* w, int n, int sprite, int kind);
// A party member's sprite (member 0-6), direct graphics.
void QvFieldPartySpriteLoad(QvWram* w, int n, int member);
// The one-time set-up of a size-class-3 sprite (object offset o): frame 0's
// 96 tiles to video memory at word $0400 and its 24 live pieces.
void QvFieldWideSetup(QvWram* w, const uint8_t* rom, int32_t romLen, int o);

// A byte (or with word a little-endian word) at the 24-bit address held in
// $0100 + scratch .. + 2, plus offset.
uint16_t QvFieldC0TableRead(const QvWram* w, const uint8_t* rom, int32_t romLen, uint8_t scratch, uint16_t offset,
                            int word);
// The record part of the game's sprite load for object offset o through the
// table addresses at $01B2 (assembly), $01B5 (frames) and $01B8 (durations):
// record `sprite` of `size` bytes from the 24-bit console address base.
// Leaves the record offset in $01BF/$01C0; returns the record's address.
uint32_t QvFieldC0SpriteRecord(QvWram* w, const uint8_t* rom, int32_t romLen, int o, int sprite, uint32_t base,
                               int size);
// The game's direct sprite load of object offset o from the records at
// $24:F000, graphics through $01AF; keeps position + 1 in $01C7/$01C8 and
// returns it.
uint16_t QvFieldC0SpriteLoad(QvWram* w, const uint8_t* rom, int32_t romLen, int o, int sprite, uint16_t position);

// The object arrays of a new field state: each of the first `count` (at most
// 64) objects takes its start values, and with a table its script address
// $1180+2n.
void QvFieldObjTableReset(QvWram* w, const uint16_t* table, int count);

// Master cycles of the game's decompression of the graphics sets the loads
// decompressed, summed since the last reset (the location load counts them).
int64_t QvFieldSpriteGfxCycles();
void QvFieldSpriteGfxCyclesReset();
// With a null buffer the byte size of that sum; else copies it into the
// buffer (save) or back (restore), for the run-ahead.
int32_t QvFieldSpriteGfxStateBlock(void* buffer, int save);
