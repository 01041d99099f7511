/*
 * Turns a synthetic location into a composed field picture that a test can read pixel by pixel or
 * save. Opening resets the renderer, hooks up its video-memory sink, loads the location and then
 * patches work RAM; composing draws from that state into the headless presenter, whose last
 * picture the readers use. The renderer's state, its sink and the work RAM pointer are
 * process-wide, so fixtures are to be used one at a time, and the destructor unhooks them.
 */
#include "support/field_frame.h"

#include <cstring>
#include <map>
#include <vector>

#include "base/le.h"
#include "data/vram_sink.h"
#include "field/run_ahead.h"
#include "field/tilemap_strips.h"
#include "field/wram.h"
#include "host/options.h"
#include "render/frame_hooks.h"
#include "render/motion_record.h"
#include "render/render_plot.h"
#include "render/ring_feed.h"
#include "render/scroll_sync.h"
#include "render/sheet_pictures.h"
#include "render/sprite_renderer.h"
#include "render/text_box.h"
#include "render/text_box_lines.h"
#include "render/text_font.h"
#include "render/tile_anim_step.h"
#include "render/tile_service.h"
#include "render/vram_image.h"
#include "render/wide_compose.h"
#include "render/wide_margins.h"
#include "render/window_bakes.h"
#include "render/wipe_mask.h"
#include "support/oam_fixture.h"
#include "support/ppm.h"
#include "support/temp_files.h"

void QvTestRenderReset() {
  QvVramImageTestReset();
  QvTileServiceTestReset();
  QvWindowBakesTestReset();
  QvSpriteRendererTestReset();
  QvMotionTestReset();
  QvRenderPlotReset();
  QvFieldPictureTestReset();
  QvBattleFrameHooksSet(nullptr);
  QvSequenceFrameHooksSet(nullptr);
  QvOptionsTestReset();
  QvRenderSpriteOwnerHooksSet(nullptr);
  QvTextDrawStateTestReset();
  QvTextBoxTestReset();
  QvTextBoxLineTablesTestReset();
  QvSheetPicturesTestReset();
  QvWipeMaskTestReset();
  QvRenderTileAnimStepTestReset();
  QvScrollSyncTestReset();
  QvWideRingTestReset();
  QvWideMarginsTestReset();
  QvWideComposeTestReset();
  QvFieldRunAheadTestReset();
}

QvTestFieldFrame::~QvTestFieldFrame() {
  QvFieldPictureFree(&picture);
  QvPresenterHeadlessFree(&headless);
  // Members are destroyed after this body, so the process-wide hooks are gone before world is.
  QvVramSinkInstall(nullptr);
  QvFieldStripKindHookSet(nullptr);
  QvRenderVramWramSet(nullptr);
}

QvWram* QvTestFieldFrame::Wram() const { return QvWramGet(); }

// A record as the ROM's assembly packets hold it: four console tilemap
// entries (top-left, top-right, bottom-left, bottom-right). BG1/BG2 tiles are
// characters from 256 on with the palette number; BG3 tiles are characters
// themselves with the palette base / 4.
static void AsmPut(std::vector<uint8_t>& out, const std::map<int, QvTestRecord>& records, bool bg3) {
  for (const auto& [index, r] : records) {
    // Eight bytes a record, so record 2 fills bytes 16 to 23; a negative index or one past the end
    // is skipped.
    const size_t at = 8 * size_t(index);
    if (index < 0 || at + 8 > out.size()) continue;
    for (size_t q = 0; q < 4; q++) {
      const QvTestQuad& quad = r[q];
      const uint16_t character = bg3 ? quad.tile : uint16_t(quad.tile + 256);
      const uint16_t palette = bg3 ? uint16_t(quad.palette / 4) : uint16_t(quad.palette / 16);
      // Palettes start 16 colours apart on BG1 and BG2 and 4 apart on BG3. On BG1, tile 3 with
      // palette 32 and the high flag gives character 0x103, palette 2 and priority, together
      // 0x2903.
      uint16_t e = uint16_t((character & 0x3FF) | ((palette & 7) << 10));
      if (quad.flags & kQvTestHigh) e |= 0x2000;
      if (quad.flags & kQvTestHFlip) e |= 0x4000;
      if (quad.flags & kQvTestVFlip) e |= 0x8000;
      QvPutLe16(&out[at + 2 * q], e);
    }
  }
}

QvTestFieldLocation QvTestFieldFrameLocation() {
  QvTestFieldLocation loc = QvTestFieldLocationStandard();
  // One rule feeds both the map packet and the scene, so the two hold the same cells.
  auto cell = [](int layer, int x, int y) -> uint8_t {
    if (layer == 1) return 2;
    if (layer == 2) return 0;
    if (y < 2) return 1;
    if (x == 4 && y == 5) return 4;
    if (x == 8 && y == 8) return 6;
    return 0;
  };
  for (int layer = 0; layer < 3; layer++) {
    std::vector<uint8_t>& cells = loc.map.layers[size_t(layer)];
    cells.clear();
    for (int y = 0; y < 16; y++)
      for (int x = 0; x < 16; x++) cells.push_back(cell(layer, x, y));
    // 14 rows of 16 pixels make the 224 picture lines; the map packet above holds 16 rows.
    for (int y = 0; y < 14; y++)
      for (int x = 0; x < 16; x++) QvTestSceneCell(loc.scene, layer, x, y, cell(layer, x, y));
  }
  loc.map.properties = {0x80, 0x00, 0x00, 0x00};
  // The ROM's assembly records are the container's, so the tilemaps that the
  // load writes into video memory show what the scene's maps show.
  loc.rom.tile_asm.assign(4096, 0);
  AsmPut(loc.rom.tile_asm, loc.scene.records, false);
  // Room for 256 records of 8 bytes, against 512 for BG1 and BG2.
  loc.rom.bg3_asm.assign(2048, 0);
  AsmPut(loc.rom.bg3_asm, loc.scene.bg3Records, true);
  return loc;
}

std::unique_ptr<QvTestFieldFrame> QvTestFieldFrameOpen(const QvTestFieldLocation& loc) {
  auto ff = std::make_unique<QvTestFieldFrame>();
  // When either fails, returning destroys ff, whose destructor frees what was made.
  if (!QvFieldPictureInit(&ff->picture) || !QvPresenterHeadlessInit(&ff->headless)) return nullptr;
  ff->sink = QvPresenterHeadlessSink(&ff->headless);
  ff->world = QvTestFieldWorldOpen(loc);
  QvTestRenderReset();
  // Installed after the reset, which clears the renderer's state, and before the load, whose
  // video-memory writes have to reach the sink.
  QvRenderVramSinkInstall();
  QvRenderVramWramSet(QvWramGet());
  QvTestFieldWorldReload(*ff->world, loc.location);
  QvWram* w = QvWramGet();
  for (int i = 0; i < 128; i++) {
    std::array<uint8_t, 3> c = QvTestStandardColour5(i);
    // Three 5-bit parts in one word, the first lowest: 31, 0, 1 gives 0x041F.
    QvWramWrite16(w, 0x7E2200 + 2 * uint32_t(i), uint32_t(c[0] | (c[1] << 5) | (c[2] << 10)));
  }
  QvWramWrite8(w, 0x7E0BD7, 0x17);
  QvWramWrite8(w, 0x7F1520, 0x17);
  QvWramWrite8(w, 0x7F1521, 0x00);
  QvTestOamClear(QvTestOamOf(w));
  return ff;
}

QvFieldPictureFrame QvTestFieldFrameInputs(const QvTestFieldFrame& ff) {
  QvFieldPictureFrame f{};
  f.fs = ff.world && ff.world->loaded ? &ff.world->record : nullptr;
  f.frame = ff.frame;
  f.transitionBrightness = 15;
  f.sink = &ff.sink;
  return f;
}

int QvTestFieldFrameCompose(QvTestFieldFrame& ff, const QvFieldPictureFrame& f) {
  int r = QvFieldPictureCompose(&ff.picture, &f);
  // Moves on even when composing fails. The picture gets the number in f, so reusing one f repeats
  // its frame.
  ff.frame++;
  return r;
}

int QvTestFieldFrameCompose(QvTestFieldFrame& ff) { return QvTestFieldFrameCompose(ff, QvTestFieldFrameInputs(ff)); }

void QvTestFieldFramePixel(const QvTestFieldFrame& ff, int32_t x, int32_t y, uint8_t out[3]) {
  const QvPresenterHeadless& h = ff.headless;
  // Black is also the answer outside the picture or while none is held, so a black result alone
  // does not prove a drawn pixel.
  out[0] = out[1] = out[2] = 0;
  if (!h.last || x < 0 || y < 0 || x >= h.last_width || y >= 224) return;
  // At width 256, pixel (2, 1) starts at byte 3 * 258 = 774.
  memcpy(out, h.last + 3 * (size_t(y) * size_t(h.last_width) + size_t(x)), 3);
}

bool QvTestFieldFrameWritePpm(const QvTestFieldFrame& ff, const std::string& path) {
  const QvPresenterHeadless& h = ff.headless;
  if (!h.frames || h.last_width <= 0) return false;
  return QvTestPpmWrite(path, h.last, h.last_width, 224);
}
