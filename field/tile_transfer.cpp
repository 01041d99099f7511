/*
 * Carries a requested tile block copy through its frames, with phaseState as the link between the
 * two step functions. QvFieldTileTransferStep runs the copy, queues a record of it and picks the
 * refresh style; QvFieldLayerRefreshStep then rebuilds layers, one step of that style per call,
 * until it sets state 3. The next transfer step turns 3 into 0. Both take their layer data from
 * the state's work RAM and do nothing without it.
 */
#include "field/tile_transfer.h"

#include <climits>
#include <cstdio>

#include "base/env_switch.h"
#include "field/field_state.h"
#include "field/field_tick.h"
#include "field/layer_scroll.h"
#include "field/tilemap_edges.h"
#include "field/vm_requests.h"
#include "field/wram.h"

// Indexed by style. Style 3 has three frames that rebuild a layer and a last one for the edge
// columns; styles 1, 2 and 4 have one of each.
static constexpr int32_t kFrames[8] = {0, 2, 2, 4, 2, 0, 0, 0};
static constexpr int32_t kRequestFrame[8] = {0, 1, 1, 2, 1, 0, 0, 0};

static QvEnvSwitch g_traceSw{"QV_XFERTRACE"};

int QvVmTileCopyQueue(QvFieldState* s, const int32_t params[7]) {
  if (!s || !params) return 0;
  // A negative count would index in front of the queue.
  if (s->tileCopyCount < 0) s->tileCopyCount = 0;
  if (s->tileCopyCount >= kQvFieldTileCopyMax) return 0;
  QvFieldTileCopy& t = s->tileCopyQueue[s->tileCopyCount++];
  for (int k = 0; k < 7; k++) t.params[k] = params[k];
  t.zero = 0;
  return 1;
}

int32_t QvFieldXferFrames(int32_t style) { return style >= 0 && style < 8 ? kFrames[style] : 0; }
int32_t QvFieldXferRequestFrame(int32_t style) { return style >= 0 && style < 8 ? kRequestFrame[style] : 0; }

// The seven transfer values with a flag in the mask word.
static void Queue(QvFieldState* s, int32_t flag) {
  int32_t p[7];
  for (int k = 0; k < 7; k++) p[k] = s->xferParams[k];
  // The flag goes into a local copy, so xferParams keeps the plain mask for the second record:
  // mask 0x0F is queued as 0x20F now and as 0x10F during the refresh.
  p[6] |= flag;
  QvVmTileCopyQueue(s, p);
}

// C0/1790
void QvFieldTileTransferStep(QvFieldState* s) {
  if (!s || !s->wram) return;
  QvWram* w = s->wram;
  if (s->phaseState == 3) {
    s->phaseState = 0;
    return;
  }
  if (s->phaseState != 1) return;
  // The camera's align mode keeps the request for a later frame.
  if (QvWramRead8(w, 0x7E0138) != 0) return;
  QvFieldTileCopyRun(w);
  for (uint32_t k = 0; k < 7; k++) s->xferParams[k] = QvWramRead8(w, 0x7E013E + k);
  if (s->xferParams[6] != 0) Queue(s, kQvTileCopyPlanes);
  QvFieldPalAnimStep(s);
  s->xferStyle = QvWramRead8(w, 0x7E0145);
  s->xferStep = 0;
  // Only the low three bits choose a sequence. Styles 0, 5, 6 and 7 have no frames, so they go
  // straight to state 3 and skip the refresh.
  s->phaseState = QvFieldXferFrames(s->xferStyle & 7) ? 2 : 3;
  if (QvEnvOn(&g_traceSw))
    printf("xfer: t%d C0/1790 AF4E %02X%02X %02X%02X %02X%02X mask %02X style %d\n", int(QvFieldEngineGet()->tick),
           unsigned(s->xferParams[1]), unsigned(s->xferParams[0]), unsigned(s->xferParams[3]),
           unsigned(s->xferParams[2]), unsigned(s->xferParams[5]), unsigned(s->xferParams[4]),
           unsigned(s->xferParams[6]), int(s->xferStyle));
}

// The hold code $0146 for this frame; the tick clears it at the next.
static void Hold(QvFieldState* s, uint8_t code) {
  QvWramWrite8(s->wram, 0x7E0146, code);
  s->holdClearPending = 1;
}

void QvFieldLayerRefreshStep(QvFieldState* s) {
  if (!s || !s->wram || s->phaseState != 2) return;
  QvWram* w = s->wram;
  // The transfer step leaves 0 here, so the first refresh frame is step 1. The cap keeps the
  // signed counter from overflowing.
  if (s->xferStep < INT32_MAX) s->xferStep++;
  const int32_t step = s->xferStep;
  const int32_t style = s->xferStyle & 7;
  if (style == 1 && step == 1) {
    QvFieldLayerRebuild(w, 0);
    QvFieldLayerOriginReset(s, 0);
    QvWramWrite8(w, 0x7E0145, 0);
    QvFieldTilemapUpload(w, 0x7E1D7C);
    Hold(s, 1);
  } else if (style == 2 && step == 1) {
    QvFieldLayerRebuild(w, 1);
    QvFieldLayerOriginReset(s, 1);
    QvWramWrite8(w, 0x7E0145, 0);
    QvFieldTilemapUpload(w, 0x7E1D7E);
    Hold(s, 2);
  } else if (style == 3 && step == 1) {
    // BG1 into the alternate tilemap while the current one stays on screen.
    QvFieldLayerRebuild(w, 0);
    QvWramWrite8(w, 0x7E0145, 0);
    QvFieldTilemapUpload(w, 0x7E1D82);
    Hold(s, 3);
  } else if (style == 3 && step == 2) {
    QvFieldLayerRebuild(w, 1);
    QvFieldTilemapAddrSwap(w);
    QvFieldLayerOriginReset(s, 0);
    QvFieldLayerOriginReset(s, 1);
    QvFieldTilemapUpload(w, 0x7E1D7E);
    Hold(s, 2);
  } else if (style == 3 && step == 3) {
    // Step 1 sent BG1 through $1D82; this build goes through $1D7C, the word that BG1's edge
    // descriptors are computed from.
    QvFieldLayerRebuild(w, 0);
    QvFieldTilemapAddrSwap(w);
    QvFieldLayerOriginReset(s, 0);
    QvFieldTilemapUpload(w, 0x7E1D7C);
    Hold(s, 1);
  } else if (style == 4 && step == 1) {
    QvFieldLayerRebuild(w, 2);
    QvFieldLayerOriginReset(s, 2);
    QvWramWrite8(w, 0x7E0145, 0);
    QvFieldTilemapUpload(w, 0x7E1D80);
    Hold(s, 4);
  }
  QvFieldHdmaFlip(w);
  const int32_t frames = QvFieldXferFrames(style);
  if (frames != 0 && step == frames) {
    // The refresh has to come first: it builds the right columns and sets their flags in $1D7A,
    // and the upload sends what is flagged and then clears it.
    QvFieldLayersRefresh(w);
    QvFieldEdgeUpload(w);
  }
  QvFieldPalAnimStep(s);
  const int32_t request = QvFieldXferRequestFrame(style);
  // This record goes out even when the mask is zero, unlike the planes record of the transfer
  // step.
  if (request != 0 && step == request) Queue(s, kQvTileCopyPicture);
  // A style without frames (its state set by hand) ends at once rather than
  // counting on for good.
  if (step >= frames) s->phaseState = 3;
}


void QvFieldTileTransferTestReset() { QvEnvForget(&g_traceSw); }
