// The renderer's pictures of the console's video memory and palette RAM.
//
// The video-memory image holds what the game's DMA and its loaders stored:
// 32,768 words, word addresses taken AND $7FFF on every write. Every write
// reaches it through the sink below, which the run driver installs as the
// write hook of the field's and the loaders' transfers (data/vram_sink.h).
// Beside the image the sink keeps the marks that tell the scene what to
// re-read: a map mark for each word of the tilemaps $6000-$77FF and a tile
// mark for each word of the characters $1000-$1FFF (the ring layers read
// both), and the caption flag, raised when an ordinary write touches the BG3
// map.
//
// The palette copy holds the 256 console colours that the field picture
// takes from the work RAM's $2200-$23FF each frame; sprites use entries
// 128-255.
#pragma once

#include <cstdint>

#include "data/vram_sink.h"

struct QvWram;

struct QvVramImage {
  uint16_t words[kQvVramWords];
};
static_assert(sizeof(QvVramImage) == 65536);

inline constexpr uint32_t kQvVramMapMarkFirst = 0x6000;  // one map mark a word of $6000-$77FF
inline constexpr int32_t kQvVramMapMarkCount = 0x1800;
inline constexpr uint32_t kQvVramTileMarkFirst = 0x1000;  // one tile mark a word of $1000-$1FFF
inline constexpr int32_t kQvVramTileMarkCount = 0x1000;
inline constexpr int32_t kQvCgramColours = 256;

// What the writer around a sink call is storing.
enum QvVramWriteKind : int32_t {
  kQvVramWriteDma = 0,          // ordinary DMA
  kQvVramWriteMapChanged = 1,   // map stream, changed cells
  kQvVramWriteMapUnchanged = 2, // map stream, unchanged cells: their map marks are cleared
};

// The program-wide image (zero at start) and its marks.
QvVramImage* QvVramImageGet();
uint8_t* QvRenderMapMarks();   // kQvVramMapMarkCount bytes, word $6000 + i
uint8_t* QvRenderTileMarks();  // kQvVramTileMarkCount bytes, word $1000 + i
// The renderer's 256-colour palette copy (BGR555 words).
uint16_t* QvCgramCopy();

// The write kind of the following sink calls (the writer sets it around its
// call and puts back kQvVramWriteDma).
void QvRenderVramWriteKindSet(int32_t kind);
int32_t QvRenderVramWriteKind();

// The work-RAM image whose $1D81 names the BG3 map for the caption flag;
// null (the default) takes the map at $7000.
void QvRenderVramWramSet(const QvWram* w);
// The game frame that trace lines name ("f%d"); the run driver sets it.
void QvRenderFrameSet(uint32_t frame);
uint32_t QvRenderFrame();

// The caption flag: set by an ordinary write into the BG3 map.
int QvRenderCaptionFlag();
void QvRenderCaptionFlagClear();

// The hook of the game's DMA into video memory: byte count / 2 words from the
// word address on, each marked.
void QvRenderVramSink(uint32_t word_addr, const uint8_t* bytes, int32_t count);
// The same as a sink record (user unused), for QvVramSinkInstall.
QvVramSink QvRenderVramSinkRecord();
// Installs the sink record as the write hook of the field's and the loaders'
// transfers, and makes the field's map streams hand their transfer kind to
// the write kind, so that a stream is never taken for an ordinary write.
void QvRenderVramSinkInstall();

// Tile marks: for i below count, word (first + i) AND $7FFF gets the value
// when it lies in $1000-$1FFF. The number of marks stored.
int32_t QvRenderTileMark(uint32_t first, int32_t count, uint8_t value);
// Clears every map mark.
void QvRenderMapMarksClear();

// The field's marks of the work-RAM staging words $C800-$DFFF that the game's
// own routines rewrote: set marks the words wholly inside [first, end), clear
// unmarks those that overlap it. Installed by the field; without it the
// notes below change nothing.
struct QvVramTrackHooks {
  void* user;
  void (*mark)(void* user, uint32_t first, uint32_t end, int set);
};
void QvRenderVramTrackHooksSet(const QvVramTrackHooks* hooks);

// Marks as written the staging words inside the byte range [first, end) of
// bank $7E (addresses $0000-$FFFF); the graphics loaders' write note.
void QvRenderMapWriteNote(uint32_t first, uint32_t end);
// The same with the signature of the map loaders' write-note hook.
void QvRenderMapWriteNoteHook(void* user, uint32_t first, uint32_t end);

// Clears the location load's loaded-map marks (one a work-RAM byte of
// $3000-$7FFF) and the staging marks of $C800-$DFFF.
void QvRenderMapLoadMarksReset();

// Test-only: zeroes the image, the marks, the palette copy and the flags,
// unhooks the track marker and forgets the cached switches.
void QvVramImageTestReset();
