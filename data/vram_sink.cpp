#include "data/vram_sink.h"

void QvVramPlainWrite(void* user, uint32_t word_addr, const uint8_t* bytes, int32_t count) {
  QvVramPlain* v = static_cast<QvVramPlain*>(user);
  if (!v || !bytes) return;
  for (int32_t k = 0; k < count / 2; k++) {
    uint32_t at = 2 * ((word_addr + uint32_t(k)) & (kQvVramWords - 1));
    v->bytes[at] = bytes[2 * k];
    v->bytes[at + 1] = bytes[2 * k + 1];
  }
}

static QvVramPlain g_plain{};
static QvVramSink g_installed{};

QvVramPlain* QvVramPlainGet() { return &g_plain; }

void QvVramSinkInstall(const QvVramSink* sink) {
  g_installed = sink && sink->write ? *sink : QvVramSink{};
}

const QvVramSink* QvVramSinkCurrent() {
  if (!g_installed.write) g_installed = QvVramPlainSink(&g_plain);
  return &g_installed;
}

void QvVramSinkWrite(const QvVramSink* sink, uint32_t word_addr, const uint8_t* bytes, int32_t count) {
  if (!sink || !sink->write || !bytes || count <= 0) return;
  sink->write(sink->user, word_addr, bytes, count);
}
