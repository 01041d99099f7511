// The HUD's line band in the game's window line list at $C867: where the
// message window's lines ($BE9B entries) meet the panel band.
#pragma once

#include <cstdint>

struct QvWram;

// 1 when an $BE9B entry of the line list overlaps the panel band (lines
// 8-55, or 160-207 with $CA22 bit 0 set): its first line and line count.
int32_t QvBattleHudBandFind(const QvWram* w, int32_t* start, int32_t* count);
// The line count of the first $BE9B entry wholly outside the band (its
// first line in *start), 0 when there is none.
int32_t QvBattleHudBandOutside(const QvWram* w, int32_t* start);
