// The master cycles of a location load, of the location pass alone and of the
// reload after a menu, each priced on a private copy of the work RAM that the
// caller hands over (the caller's image is never written).
#pragma once

#include <cstdint>

#include "oracle/cost/cost_walk.h"

// The ROM image a walk needs: a whole 4 MB dump.
inline constexpr int32_t kQvCostRomMin = 4194304;
inline constexpr uint32_t kQvCostLocationMax = 0x1EF;

// Master cycles of loading the location (base, map build, ROM-record terms,
// slot term, party term and pass). -1 with zeroed terms for a missing ROM or
// work RAM, a location above $1EF, a ROM below 4 MB or no memory for the
// copy; -1 with the terms filled and their reason when the walk met what it
// does not model.
int32_t QvCostLocLoad(const uint8_t* rom, int32_t romLen, const uint8_t* wram, uint32_t location,
                      QvCostParts* parts);
// The map build's seven steps on the walk's copy: the tileset's graphics, the
// second set, the map (decompressed, priced and loaded into the copy), the
// two assemblies and the event script (decompressed to $7F:2000).
int32_t QvCostMapBuild(QvCostWalk* walk, uint32_t location);
// The pass alone: {0, pass, 0, count, reason}; -1 as QvCostLocLoad.
int32_t QvCostPass(const uint8_t* rom, int32_t romLen, const uint8_t* wram, uint32_t location, QvCostResult* out);
// The reload of the current location: its pre cost and then the pass on one
// copy. When the slot-1 run fails and fallbackSlot1 is 0 or more, that cost
// stands in for it and fallbackReason (when not null) becomes the reason.
// -1 on refusal or when a part set a reason (the result is still filled).
int32_t QvCostReloadWalk(const uint8_t* rom, int32_t romLen, const uint8_t* wram, uint32_t location,
                         int32_t fromOp, int32_t fallbackSlot1, const char* fallbackReason, QvCostResult* out);
int32_t QvCostReload(const uint8_t* rom, int32_t romLen, const uint8_t* wram, uint32_t location, int32_t fromOp,
                     QvCostResult* out);

// Test-only: forgets the cached debug switch.
void QvCostLocLoadTestReset();
