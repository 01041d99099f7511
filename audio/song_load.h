// The sound bank's song load: the game's CPU routine that brings a song's
// instrument samples into the 64 KB of audio RAM (unloading those the song no
// longer needs and closing the holes they leave), streams the samples, the
// sample directory, the two instrument tables, the sequence and the
// percussion table through the APU ports unit by unit, and starts the song.
// It runs on the game's own bookkeeping in work RAM ($1E00-$1FFF) and charges
// the master cycles of each step to the CPU timeline, so the load costs what
// it costs on the console and the driver receives the game's byte stream.
//
// Work RAM is a 128 KB image ($7E then $7F). Sound data comes from the host's
// asset container when it has one, else from the host's ROM image.
#pragma once

#include <cstdint>

struct QvAudioHost;

// One record of sound data: its bytes, its length, and the low 16 bits of the
// ROM file offset of its length word (the streams use it to tell whether the
// bytes cross a 64 KB bank). tail holds the bytes after the record that a
// sequence's last unit carries (0 where nothing follows).
struct QvAudioSoundData {
  const uint8_t* bytes;
  uint32_t length;
  uint16_t source;
  uint8_t tail[3];
};

// Load counters for the traces, reset by every load, and the histogram of
// port polls per transfer unit (bucket 64: 64 and more).
struct QvAudioLoadCounters {
  long blocks;
  long bytes;
  long units;
  int64_t apuRun;  // APU cycles the side ran (the timeline adds to it)
  long defragBytes;
  long polls[65];
};
QvAudioLoadCounters* QvAudioLoadCountersGet();
// What the timeline's catch-up adds the APU cycles it runs to.
int64_t* QvAudioLoadRunCounter();
void QvAudioLoadHistogramClear();

// ---- Readers of the sound data ----
// The number of songs, 0 without sound data.
int32_t QvAudioSongCount(const QvAudioHost* host);
// 1 when the song's record exists: first = the first attribute (low nibble),
// second = the second attribute.
int QvAudioSongInfo(const QvAudioHost* host, int32_t song, uint8_t* first, uint8_t* second);
// 1 when the song is on the list of songs loaded with bit 2 of the command;
// index receives its place, or the list's length when absent.
int QvAudioSongListed(const QvAudioHost* host, int32_t song, int32_t* index);
// The song's 16 sample ids; 1 when the record exists.
int QvAudioSongSamples(const QvAudioHost* host, int32_t song, uint16_t ids[16]);
// The song's 36-byte percussion table; 1 when the record exists.
int QvAudioSongPercussion(const QvAudioHost* host, int32_t song, uint8_t table[36]);
// 1 and the record when the song has a sequence.
int QvAudioSequenceData(const QvAudioHost* host, int32_t song, QvAudioSoundData* out);
// 1 and the record for a sample id 1..count whose length is a non-zero
// multiple of 3 (the stream's counting loop ends only then).
int QvAudioSampleData(const QvAudioHost* host, int32_t id, QvAudioSoundData* out);
// Instrument word 0-2 of a sample id (0 when absent).
uint16_t QvAudioInstrumentWord(const QvAudioHost* host, int32_t id, int word);
// 1 and the record of effect set 0 or 1 when its length is a multiple of 3.
int QvAudioEffectSet(const QvAudioHost* host, int set, QvAudioSoundData* out);

// ---- The transfer protocol (inside a sound call; the counter is $1E84) ----
// 1 when the block open was acknowledged within its 8 tries.
int QvAudioBlockOpen(QvAudioHost* host, uint8_t* wram, uint16_t destination, uint8_t command);
int QvAudioBlockOpenAt(QvAudioHost* host, uint8_t* wram, uint16_t destination, uint8_t command, int32_t leadIn);
// 1 when port 1 answered the command.
int QvAudioBlockAck(QvAudioHost* host, uint8_t* wram, uint8_t command);
void QvAudioBlockResync(QvAudioHost* host, uint8_t* wram);
// Sends the counter on port 0 and waits for its echo; (counter + 1) AND $7F.
uint8_t QvAudioTransferUnit(QvAudioHost* host, uint8_t counter);
// kind 0 a sample, 1 a sequence.
void QvAudioStream(QvAudioHost* host, uint8_t* wram, const QvAudioSoundData* data, int kind);
void QvAudioStream2(QvAudioHost* host, uint8_t* wram, const uint8_t* bytes, int32_t length);
void QvAudioStreamParams(QvAudioHost* host, uint8_t* wram, const uint8_t bytes[32]);
void QvAudioStreamPercussion(QvAudioHost* host, uint8_t* wram, const uint8_t bytes[36]);

// ---- The routine's parts ----
void QvAudioEffectSwap(QvAudioHost* host, uint8_t* wram);
void QvAudioSampleListTrim(uint8_t* wram);
// 1 when the holes were closed, 0 when the driver refused command $07.
int QvAudioDefrag(QvAudioHost* host, uint8_t* wram);

// 1 when the song was loaded and started, 0 when the driver was busy or
// refused the defrag, -1 without a host, before the upload, without sound
// data, or for a song number outside 0..count-1.
int QvAudioSongLoad(QvAudioHost* host, uint8_t* wram, int32_t song, uint8_t command);

// Tests only: the counters and the cached trace switch.
void QvAudioSongLoadTestReset();
