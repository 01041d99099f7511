/*
 * Prints one signature line from a work RAM image; the switched entry point takes the live image
 * and hands it to the unswitched one.
 */
#include "oracle/cost/cost_sig.h"

#include <cstdio>

#include "base/env_switch.h"
#include "base/hash.h"
#include "field/wram.h"

static QvEnvSwitch g_swCostSig{"QV_COSTSIG"};

void QvCostSigPrintFrom(const QvWram* w, const char* tag, uint32_t frame, uint32_t number) {
  if (!w) return;
  const uint8_t* b = w->bytes;
  // The party hash covers $7E:2400-$2CFF and the story hash $7F:0000-$03FF.
  printf("costsig: %s %03X f%d clock=%02X%02X%02X%02X rng=%02X party=%08X story=%08X\n", tag ? tag : "",
         unsigned(number), int(frame), b[0x0403], b[0x0402], b[0x0401], b[0x0400], b[0x01F8],
         unsigned(QvFnv1a32(b + 0x2400, 2304)), unsigned(QvFnv1a32(b + 0x10000, 1024)));
}

void QvCostSigPrint(const char* tag, uint32_t frame, uint32_t number) {
  if (!QvEnvSet(&g_swCostSig)) return;
  QvCostSigPrintFrom(QvWramGet(), tag, frame, number);
}

void QvCostSigTestReset() { QvEnvForget(&g_swCostSig); }
