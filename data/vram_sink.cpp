/*
 * Routes video-memory writes to the installed sink, or to a process-wide plain image when none is
 * installed.
 */
#include "data/vram_sink.h"

#include <cstring>

void QvVramPlainWrite(void* user, uint32_t word_addr, const uint8_t* bytes, int32_t count) {
  QvVramPlain* v = static_cast<QvVramPlain*>(user);
  if (!v || !bytes) return;
  // Whole words, in at most two runs: the word address wraps at the end of
  // video memory.
  uint32_t words = count > 0 ? uint32_t(count) / 2 : 0;
  // The mask works because kQvVramWords is a power of two. Eight bytes at word 0x7FFE store two
  // words there and two at 0.
  uint32_t at = word_addr & (kQvVramWords - 1);
  while (words > 0) {
    const uint32_t run = words < kQvVramWords - at ? words : kQvVramWords - at;
    memcpy(v->bytes + 2 * at, bytes, 2 * size_t(run));
    bytes += 2 * size_t(run);
    words -= run;
    at = 0;
  }
}

static QvVramPlain g_plain{};
static QvVramSink g_installed{};

QvVramPlain* QvVramPlainGet() { return &g_plain; }

void QvVramSinkInstall(const QvVramSink* sink) {
  g_installed = sink && sink->write ? *sink : QvVramSink{};
}

// The pointer refers to the shared record, so a later install changes what its holder sees.
const QvVramSink* QvVramSinkCurrent() {
  if (!g_installed.write) g_installed = QvVramPlainSink(&g_plain);
  return &g_installed;
}

void QvVramSinkWrite(const QvVramSink* sink, uint32_t word_addr, const uint8_t* bytes, int32_t count) {
  if (!sink || !sink->write || !bytes || count <= 0) return;
  sink->write(sink->user, word_addr, bytes, count);
}
