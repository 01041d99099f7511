// The one serializer of emulated hardware state. A component describes its
// state once as a fixed sequence of typed calls; the same sequence saves when
// the buffer is saving and loads when it is loading, so the byte stream is the
// order of those calls: little-endian values, no tags, lengths or padding.
#pragma once

#include <cstdint>

struct QvStateBuf {
  uint8_t saving;    // 1: the typed calls append bytes; 0: they consume bytes
  int32_t position;  // saving: bytes written so far; loading: next byte to read
  uint8_t* bytes;    // owned
  int32_t size;      // saving: the array's capacity; loading: the bytes given
};

// Saving: an empty buffer of 1,024 bytes' capacity (bytes and size ignored).
// Loading: a private copy of the size bytes given. Null when memory runs out.
QvStateBuf* QvStateBufNew(int saving, const uint8_t* bytes, int32_t size);
void QvStateBufFree(QvStateBuf* b);

void QvStateBufPutByte(QvStateBuf* b, uint8_t v);
// Past the end it gives 0 and the position stays: a short payload loads as its
// own bytes followed by zeros.
uint8_t QvStateBufGetByte(QvStateBuf* b);

// List handlers: pointers to values, ended by a null pointer; each value in
// turn is written (saving) or read into (loading).
// Flags are bytes: saving writes 1 for any non-zero byte, loading stores 1
// for any non-zero byte.
void QvStateBufBools(QvStateBuf* b, ...);        // uint8_t*
void QvStateBufBytes(QvStateBuf* b, ...);        // uint8_t*
void QvStateBufSignedBytes(QvStateBuf* b, ...);  // int8_t*
void QvStateBufWords(QvStateBuf* b, ...);        // uint16_t*
void QvStateBufWordsAlt(QvStateBuf* b, ...);     // int16_t*
void QvStateBufInts(QvStateBuf* b, ...);         // uint32_t*
void QvStateBufIntsAlt(QvStateBuf* b, ...);      // int32_t*
void QvStateBufFloats(QvStateBuf* b, ...);       // float*, its bit pattern
void QvStateBufLongs(QvStateBuf* b, ...);        // double*, its bit pattern
void QvStateBufLongsAlt(QvStateBuf* b, ...);     // int64_t*

void QvStateBufByteArray(QvStateBuf* b, uint8_t* bytes, int32_t n);
void QvStateBufWordArray(QvStateBuf* b, uint16_t* words, int32_t n);

// Fills in a 32-bit field reserved earlier at offset at: zero bytes are
// appended while the position is below at + 4; the position is not moved back.
void QvStateBufPutInt(QvStateBuf* b, int32_t at, uint32_t value);
