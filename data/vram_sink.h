// The write hook of the loaders' video-memory transfers. A sink receives what
// the game's DMA would store: byte count / 2 words from a word address on,
// each word address taken AND $7FFF. The renderer installs its own sink over
// its video-memory image; until it does, writes land in a plain 64 KB image.
#pragma once

#include <cstdint>

typedef void (*QvVramWriteFn)(void* user, uint32_t word_addr, const uint8_t* bytes, int32_t count);

struct QvVramSink {
  QvVramWriteFn write;
  void* user;
};

inline constexpr uint32_t kQvVramWords = 0x8000;

// A plain image of video memory: 32,768 little-endian words.
struct QvVramPlain {
  uint8_t bytes[2 * kQvVramWords];
};
static_assert(sizeof(QvVramPlain) == 65536);

// The write function of a plain image (user = the QvVramPlain).
void QvVramPlainWrite(void* user, uint32_t word_addr, const uint8_t* bytes, int32_t count);
inline QvVramSink QvVramPlainSink(QvVramPlain* image) { return {QvVramPlainWrite, image}; }

// The sink in force: the installed one, else one over the process-wide plain
// image. Install copies the record; null (or a record without a write
// function) goes back to the plain image.
const QvVramSink* QvVramSinkCurrent();
void QvVramSinkInstall(const QvVramSink* sink);
// The process-wide plain image (zero at start).
QvVramPlain* QvVramPlainGet();

// Sends count bytes through a sink; nothing for a null sink or count <= 0.
void QvVramSinkWrite(const QvVramSink* sink, uint32_t word_addr, const uint8_t* bytes, int32_t count);
