/*
 * Copies each write into a list through a sink callback, so the records outlast the caller's
 * buffer; the destructor uninstalls the sink.
 */
#include "support/vram_sink_recorder.h"

#include "data/vram_sink.h"

static void Record(void* user, uint32_t word, const uint8_t* bytes, int32_t count) {
  static_cast<QvTestVramRecorder*>(user)->writes.push_back({word, std::vector<uint8_t>(bytes, bytes + count)});
}

QvTestVramRecorder::QvTestVramRecorder() {
  const QvVramSink sink{Record, this};
  QvVramSinkInstall(&sink);
}

QvTestVramRecorder::~QvTestVramRecorder() { QvVramSinkInstall(nullptr); }
