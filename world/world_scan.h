// The location scan under the leader (class $3264): when the leader's walk
// ends on a location cell ($0282 bit 0), the leader's 16-pixel block is
// looked up in the world's three tables (exits into locations at $7E00,
// events at $8300, transitions at $8180) and the results left at
// $1B32/$1B34/$1B36 for the overworld frame's exits, the location-name label
// and the event scripts.
#pragma once

#include <cstdint>

struct QvWram;

// C2/3264: one run of the scan object in the slot at offset slot ($0B30 +
// 64 k). Never ends: answers 0.
int32_t QvWorldLocationScan(QvWram* w, uint32_t slot);
// The offset of the first enabled record of `count` records of `size`
// bytes from base (a bank-$7E offset) whose first word AND $3F7F is key, or
// $FFFF.
uint16_t QvWorldScanFind(const QvWram* w, uint16_t base, uint8_t size, uint8_t count, uint16_t key);
// Test-only: the scan's once-only lines are said again.
void QvWorldScanTestReset();
