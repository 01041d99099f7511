// Field state files: a running location frozen on disk (the QvFieldState
// record, a 32-byte block the caller keeps with it and the 128 KB work-RAM
// image), read back in place, and the quick look at the location a file
// belongs to.
//
// Layout (little-endian): "QVFS", u32 version (4 written; 3 and 4 read),
// u32 record size 22,856, the record with its five pointer fields zeroed, the
// caller block, the image from $7E:0000; optionally a "VRAM" chunk (u32
// length 65,536 and 64 KB) that the run driver appends.
#pragma once

#include <cstdint>

struct QvFieldState;

inline constexpr uint32_t kQvStateFileVersion = 4;
inline constexpr uint32_t kQvStateFileRecordSize = 22856;
inline constexpr long kQvStateFileRecordAt = 12;
inline constexpr long kQvStateFileCallerAt = 22868;
inline constexpr long kQvStateFileCallerSize = 32;
inline constexpr long kQvStateFileImageAt = 22900;
// The parts above end here (153,972 bytes); the video-memory chunk follows.
inline constexpr long kQvStateFileLength = kQvStateFileImageAt + 131072;
inline constexpr long kQvStateFileVramSize = 65536;
inline constexpr long kQvStateFileVramLength = kQvStateFileLength + 8 + kQvStateFileVramSize;
inline constexpr long kQvStateFileLocationAt = kQvStateFileImageAt + 0x0100;  // $0100-$0101
inline constexpr long kQvStateFileFlagsAt = kQvStateFileImageAt + 0x10000;    // $7F:0000-$7F:01FF

// Writes the state to path through a temporary file beside it that replaces
// path only once every write and the close succeeded; on failure the
// temporary is removed and an old file at path stays as it was. caller: 32
// bytes, or null for zeros. 1 on success, 0 on failure (null state or path,
// no work-RAM image, the file cannot be written).
int QvFieldStateSave(const QvFieldState* s, const char* path, const uint8_t* caller);
// The same with the video-memory chunk after the image, in the one
// replacement: "VRAM", u32 65,536 and the 32,768 words of vram written
// little-endian. A null vram writes no chunk.
int QvFieldStateSaveWithVram(const QvFieldState* s, const char* path, const uint8_t* caller, const uint16_t* vram);

// Reads a state file into the state in place, keeping its script copy, code,
// hooks and image pointer. The whole file is checked first (header, exact
// length, the VRAM chunk when there is one, the object count against the
// state's, and record values the tick could not use safely: an interpreter
// level outside 0-7, a call position, palette-cycle count, camera follow
// point or layer origin at the edge of 32 bits); a refused file changes
// nothing, neither the state, its image nor the caller block. caller: out 32
// bytes, or null. 2 on success, 0 on failure.
int QvFieldStateLoad(QvFieldState* s, const char* path, uint8_t* caller);

// The location number the file holds ($0100 AND $1FF) and, when flags is not
// null, its 512 event-flag bytes; -1 for any file the load would refuse on
// its own (the object count aside).
int QvFieldStatePeek(const char* path, uint8_t* flags);
