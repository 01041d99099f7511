#include "run/selftest_summary.h"

#include <cstdio>
#include <cstring>

#include "base/hash.h"
#include "base/le.h"
#include "field/field_state.h"
#include "field/host_field.h"
#include "field/object_access.h"
#include "field/wram.h"
#include "run/run_record.h"

static constexpr int32_t kW = 256, kH = 224;
static constexpr size_t kFrameBytes = size_t(kW) * kH * 3;

static int RowsBlank(const uint8_t* f, int32_t first, int32_t last) {
  for (size_t i = size_t(first) * kW * 3; i < size_t(last + 1) * kW * 3; i++)
    if (f[i]) return 0;
  return 1;
}

// topF and botF: the lead's two priority flags.
static void LeadPriority(const QvRun* run, int* top, int* bot) {
  *top = *bot = 0;
  const QvFieldState* s = run->field;
  if (s && s->wram && s->objectCount > 1 && QvFieldLeadFound(s)) {
    const uint32_t lead = uint32_t(QvFieldLeadIndex(s));
    *top = (QvWramRead8(s->wram, 0x7E0C00 + 2 * lead) & 0x30) == 0x30;
    *bot = (QvWramRead8(s->wram, 0x7E0C01 + 2 * lead) & 0x30) == 0x30;
    return;
  }
  QvFieldCollFlagsAt(&run->scene, int32_t(run->leadX), int32_t(run->leadY), top, bot);
}

int QvRunSelftestSummary(QvRun* run) {
  if (!run) return 0;
  static const uint8_t kBlack[kFrameBytes] = {};
  const uint8_t* f = run->frameRgb ? run->frameRgb : kBlack;
  printf("selftest: irqblank rows211-223=%s row210=%s\n", RowsBlank(f, 211, 223) ? "black" : "DRAWN",
         RowsBlank(f, 210, 210) ? "BLACK" : "drawn");
  int top = 0, bot = 0;
  LeadPriority(run, &top, &bot);
  const QvRunTextBox& tb = run->textBox;
  const int32_t npcs = run->field ? run->field->objectCount - 1 : 0;
  printf("selftest: scene %d naming=%d name='%s'%s, %d NPCs, player (%d,%d) cam(%d,%d) f%d topF=%d botF=%d, "
         "textbox=%d idx=%d choice=%d sel=%d page=%d/%d reveal=%d fgpx=%d fgskip=%d -> %dx%d fnv32=%08X\n",
         int(run->trans.currentLocation), -1, "", run->cl.flagsValid ? " [flags]" : "", int(npcs), int(run->leadX),
         int(run->leadY), int(run->drawCameraX), int(run->drawCameraY), int(int32_t(run->frame)), top, bot,
         int(tb.open), int(tb.index), int(tb.choice), int(tb.segment), int(tb.pagesAdvanced), 0, 0, 0, 0, kW, kH,
         unsigned(QvFnv1a32(f, kFrameBytes)));
  if (run->cl.selftestPath && *run->cl.selftestPath) {
    // A file that cannot be made is skipped.
    if (FILE* out = fopen(run->cl.selftestPath, "wb")) {
      uint8_t bytes[8];
      QvPutLe32(bytes, uint32_t(kW));
      QvPutLe32(bytes + 4, uint32_t(kH));
      fwrite(bytes, 1, sizeof bytes, out);
      fwrite(f, 1, kFrameBytes, out);
      fclose(out);
    }
  }
  fflush(stdout);
  run->running = 0;
  return 0;
}
