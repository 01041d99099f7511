// The sound side's diagnostics, all switched on from the environment and set
// up once per process: the SPC700 coverage (QV_SPC_COVERAGE), the DSP log
// (QV_DSP_LOG), the mixer capture "QVMX" (QV_MIXER_CAPTURE), the raw PCM of
// the output (QV_AUDIO_PCM) and the reference processor's port traces
// (QV_AUDIO_PORTTRACE). Their summaries are written at exit.
#pragma once

#include <cstddef>
#include <cstdint>

struct QvAudioHostHooks;
struct QvAudioOutputHooks;
struct QvSnesApu;
struct QvSnesDsp;
struct QvSoundMachine;

inline constexpr uint32_t kQvMixerVersion = 1;
inline constexpr uint32_t kQvMixerHashEvery = 4096;  // samples per 'H' record
inline constexpr uint32_t kQvFnvBasis = 0x811C9DC5u;
inline constexpr uint32_t kQvFnvPrime = 16777619u;
inline constexpr int32_t kQvPcmFrameOut = 534;       // stereo frames per game frame in the PCM file
inline constexpr size_t kQvCoverageNameMax = 1024;   // characters of the coverage file's name

// Once per process (the host's first creation): opens what the switches name
// and fills the sound processor's watch slots.
void QvAudioDiagInit();
// The exit work: the coverage file, the pending 'H', the files closed. Runs
// once; the exit handler calls it.
void QvAudioDiagFinish();

// ---- Coverage: one counter per audio-RAM address ----
void QvAudioCoverageCount(QvSnesApu* apu, uint16_t pc);
const uint32_t* QvAudioCoverage();  // null while the coverage is off
// "%04X %u\n" for every address counted at least once; 1 when written whole.
int QvAudioCoverageWrite(const char* path);
// pattern with its first "%d" replaced by pid; 0 (out empty) when the name is
// longer than kQvCoverageNameMax characters or out cannot hold it.
int QvAudioCoverageFileName(const char* pattern, long pid, char* out, size_t size);

// ---- DSP log ----
int QvAudioDspLogOpen();  // 1 while the log file is open
// Sets the log's writer as the machine's event sink when the log is open.
void QvAudioDspLogAttach(QvSoundMachine* m);
void QvAudioDspLogEvent(void* ctx, int kind, uint8_t reg, uint8_t value, uint64_t accessCycle);

// ---- Mixer capture ----
int QvAudioMixerOpen();
// An 'S' record of the APU's present state (a pending 'H' first); the
// capture follows that APU from here on.
void QvAudioMixerStart(QvSnesApu* apu);
// Writes the pending 'H' (samples hashed since the last one).
void QvAudioMixerFlush();
// The host frees apu: when the capture follows it, the pending 'H' goes out
// and the capture follows nothing.
void QvAudioMixerRelease(const QvSnesApu* apu);
const QvSnesApu* QvAudioMixerFollowed();
// The tag and the cycles since the last record as a varint.
void QvAudioMixerHead(uint8_t tag, const QvSnesApu* apu);
void QvAudioMixerSample(int16_t left, int16_t right);
// The varint of the record heads: 7 bits a byte, least significant first;
// gives the bytes written to out (at most 5).
int QvAudioMixerVarint(uint32_t value, uint8_t out[5]);

// ---- The raw PCM of the output ----
// One game frame: 534 stereo frames taken by nearest position from the
// frame's count side frames; the file is opened at the first frame.
void QvAudioPcmFrame(const int16_t* frames, int32_t count);
// 1 when QV_AUDIO_PCM names a file to write.
int QvAudioPcmWanted();

// ---- Port traces of the reference side ----
// Wraps the APU processor's bus read and write with the traces.
void QvAudioPortTraceInstall(QvSnesApu* apu);

// ---- Wiring ----
// Fills the capture slots of a host hooks record (the lockstep's are left).
void QvSoundCapturesHostHooksFill(QvAudioHostHooks* hooks);
// Installs a host hooks record holding only the capture slots.
void QvSoundCapturesHostHooksSet();
// Fills the raw PCM slot of an output hooks record.
void QvSoundCapturesOutputHooksFill(QvAudioOutputHooks* hooks);

// Closes every file without its summary and forgets the switches and slots.
void QvSoundCapturesTestReset();
