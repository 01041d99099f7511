// Black frames from master cycles: the two frame lengths, the model path's
// whole frames with the NMI tolerance, the packet path's rounding up, the
// cycles of a wait position, and the named frame bias of QV_COSTBIAS.
#pragma once

#include <cstdint>

// A frame's master cycles without the memory refresh (CPU work) and whole
// (the loader clock runs through the refresh); the model's frame step.
inline constexpr int64_t kQvCostFrameCpu = 346888;
inline constexpr int64_t kQvCostFrameLoader = 357368;
inline constexpr int64_t kQvCostFrameStep = 346886;
// A remainder below this still catches the vblank of the frame it ends in.
inline constexpr int64_t kQvCostNmiSlack = 48970;
inline constexpr int32_t kQvCostLineMaster = 1364;

// Loader-clock cycles on the CPU's scale, truncated toward zero.
int64_t QvCostLoaderToCpu(int64_t loaderCycles);
// The model path: F = cpu + loader cycles on the CPU scale; q = F / 346,886,
// r = F mod 346,886; q - 1 frames when r is below 48,970, else q. F goes to
// *total when it is not null.
int32_t QvCostModelFrames(int64_t cpu, int64_t loader, int64_t* total);
// The packet path: (cpu + dma) / 346,888 + loader / 357,368 frames, rounded up.
int32_t QvCostPacketFrames(int64_t cpu, int64_t dma, int64_t loader);
// Master cycles from line 12 of a load's first frame to a wait position
// (vblanks crossed x 1,024 + line); 0 when no frame within 400 matches.
int32_t QvCostLineCycles(int32_t position);
// frames + the bias of tag in QV_COSTBIAS, not below minimum, with its
// "costbias:" line; frames unchanged (even below minimum) without a bias.
int32_t QvCostBias(const char* tag, uint32_t frame, int32_t frames, int32_t minimum);
