// The effect programs: the two program slots of an effect in the work RAM
// (banks A at $CA32, B at $CA52, C at $CA72, slot 1 sixteen bytes on), armed
// from the effect header's program ids ($CA93, $CA94) and stepped once a
// frame through their dividers. A program is byte code in bank D1: op 0x7F
// waits, 0x00-0x7E select a block for the vblank upload, 0xFF ends, and
// 0x80-0xFE are the ops below; an undefined op stops its slot only.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

// Bank bases of the slots; a slot's field is base + slot offset (0 or 16).
inline constexpr uint32_t kQvBfxSlotA = 0xCA32, kQvBfxSlotB = 0xCA52, kQvBfxSlotC = 0xCA72;
// The program table (one 16-bit pointer an id) and the bank it points into.
inline constexpr int32_t kQvBfxProgTable = 0x11646C, kQvBfxProgBank = 0x110000;

// Arms both program slots from the effect's header; nothing without a ROM
// image or for effect id 255.
void QvBfxProgArm(QvBattleContext* ctx, int32_t id);
// The per-frame service of both program slots.
void QvBfxProgTick(QvBattleContext* ctx);
// Runs the slot at offset off (0 or 16) until its program waits, selects a
// block, ends or stops; 256 ops at most.
void QvBfxProgStep(QvBattleContext* ctx, int32_t off);
// One op (0x80-0xFE) of the slot at offset off. On entry *ptr addresses the
// op's first operand byte; on return the last byte the op consumed (one below
// the entry value for an op without operands, one below the target for a
// jump). 0 to go on, non-zero to stop the slot.
int32_t QvBfxProgOp(QvBattleContext* ctx, int32_t off, int32_t op, uint16_t* ptr);
// Counts an effect program stopped by an unknown op (QvBfxProgStops reads it).
void QvBfxProgStopCount();
// The number of effect programs stopped by an unknown op since the start.
int32_t QvBfxProgStops();
