// The sound side's state beside a field state: a companion file named after
// the state with ".apu" appended, holding the sound machine's image ("QVSM")
// while the machine is active, else the reference APU's state ("QVAP"), so a
// loaded game continues its music where it was.
#pragma once

#include <cstddef>
#include <cstdint>

struct QvAudioHost;
struct QvSnesApu;

// The reference APU's state: the only "QVAP" payload size taken.
inline constexpr uint32_t kQvApuStateSize = 66264;
inline constexpr uint32_t kQvApuPayloadMax = 0xFFFFF;
inline constexpr uint32_t kQvApuHeaderSize = 8;  // "QVAP", u32 payload size
inline constexpr char kQvDebugSoundState[] = "qv_debug.state.apu";

// "%s.apu" of the state's path; 0 (out empty) when out cannot hold it.
int QvAudioStateCompanion(const char* statePath, char* out, size_t size);

// 1 when the file was written whole, else 0 (also without a host or path).
int QvAudioSaveState(QvAudioHost* host, const char* path);
// Non-zero when a state was taken (the machine's own result for "QVSM", 1 for
// "QVAP"), else 0.
int QvAudioLoadState(QvAudioHost* host, const char* path);
// Takes another APU's sound processor (an oracle's) as the host's reference
// state; the host keeps its own processor, S-DSP and console records.
void QvAudioAdoptApu(QvAudioHost* host, const QvSnesApu* other);
