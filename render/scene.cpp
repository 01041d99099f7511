#include "render/scene.h"

#include <cstdlib>
#include <cstring>

#include "render/scene_builder.h"

QvScene* QvSceneNew(const QvAssetContainer* c, int32_t location, int32_t time) {
  QvScene* s = static_cast<QvScene*>(calloc(1, sizeof(QvScene)));
  if (!s) return nullptr;
  QvSceneBuild(c, location, time, s, 0);
  if (s->layer_size[0].width <= 0 || !s->map[0] || !s->tiles || !s->tile_present || !s->records) {
    QvSceneFree(s);
    return nullptr;
  }
  return s;
}

void QvSceneFree(QvScene* s) {
  if (!s) return;
  QvSceneTeardown(s);
  free(s);
}

template <typename T>
static void Release(T*& p) {
  free(p);
  p = nullptr;
}

void QvSceneTeardown(QvScene* s) {
  if (!s) return;
  Release(s->tiles);
  Release(s->tile_present);
  Release(s->records);
  Release(s->bg3_tiles);
  Release(s->bg3_present);
  Release(s->bg3_records);
  for (int i = 0; i < 3; i++) {
    Release(s->map[i]);
    Release(s->cell_cache[i]);
    s->cell_cache_count[i] = 0;
    Release(s->ring_mask[i]);
    s->ring[i].active = 0;
  }
  Release(s->priority);
  Release(s->anim_tiles);
  Release(s->anim_table);
  Release(s->pal_anim);
  Release(s->base_tiles);
  Release(s->premath);
  Release(s->main_level);
  Release(s->sub_level);
  Release(s->kept_sub);
  Release(s->kept_sub_coverage);
  Release(s->main_coverage);
  Release(s->merged_plane);
  for (int i = 0; i < 6; i++) {
    Release(s->canvas[i]);
    Release(s->canvas_coverage[i]);
    s->canvas_width[i] = s->canvas_height[i] = 0;
  }
  s->main_coverage_width = s->main_coverage_height = 0;
  s->ring_mask_width = s->ring_mask_height = 0;
  s->bg3_tile_count = 0;
  s->anim_tile_count = s->anim_table_len = s->pal_anim_len = 0;
}

// ---- accessors --------------------------------------------------------------

template <typename T>
static void Put(T* out, T v) {
  if (out) *out = v;
}

int QvSceneMapSize(const QvScene* s, int32_t* width, int32_t* height) {
  Put(width, s ? s->layer_size[0].width : 0);
  Put(height, s ? s->layer_size[0].height : 0);
  return s ? 1 : 0;
}

const uint8_t* QvScenePalette(const QvScene* s) { return s ? s->palette : nullptr; }

const uint16_t* QvSceneLayerMap(const QvScene* s, int32_t layer, int32_t* width, int32_t* height) {
  bool ok = s && layer >= 0 && layer < 3;
  Put(width, ok ? s->layer_size[layer].width : 0);
  Put(height, ok ? s->layer_size[layer].height : 0);
  return ok ? s->map[layer] : nullptr;
}

const uint8_t* QvSceneMainPlane(const QvScene* s, int32_t* width, int32_t* height) {
  bool ok = s && s->main_coverage;
  Put(width, ok ? s->main_coverage_width : 0);
  Put(height, ok ? s->main_coverage_height : 0);
  return ok ? s->main_coverage : nullptr;
}

const uint8_t* QvSceneLayerPlane(const QvScene* s) { return s ? s->merged_plane : nullptr; }

int QvScenePriorityPlanes(const QvScene* s, const uint8_t** main_plane, const uint8_t** sub_plane) {
  bool ok = s && s->main_level && s->sub_level;
  Put<const uint8_t*>(main_plane, ok ? s->main_level : nullptr);
  Put<const uint8_t*>(sub_plane, ok ? s->sub_level : nullptr);
  return ok ? 1 : 0;
}

int QvSceneLayerOffsets(const QvScene* s, int32_t* l2x, int32_t* l2y, int32_t* l3x, int32_t* l3y) {
  Put(l2x, s ? s->baked_offsets[0] : 0);
  Put(l2y, s ? s->baked_offsets[1] : 0);
  Put(l3x, s ? s->baked_offsets[2] : 0);
  Put(l3y, s ? s->baked_offsets[3] : 0);
  return s ? 1 : 0;
}

static void MathBits(int32_t byte, int32_t* layers, int32_t* subtract, int32_t* half) {
  Put(layers, byte & 7);
  Put(subtract, (byte >> 7) & 1);
  Put(half, (byte >> 6) & 1);
}

const uint8_t* QvScenePreMathPicture(const QvScene* s, int32_t* maths_layers, int32_t* subtract, int32_t* half) {
  MathBits(s ? QvSceneEffect(s) : 0, maths_layers, subtract, half);
  return s ? s->premath : nullptr;
}

const uint8_t* QvSceneMathPicture(const QvScene* s, int32_t* maths_layers, int32_t* subtract, int32_t* half,
                                  int32_t* with_planes) {
  if (!s) {
    MathBits(0, maths_layers, subtract, half);
    Put(with_planes, 0);
    return nullptr;
  }
  int32_t main_sprites, sub_sprites, byte;
  if (s->override_on) {
    main_sprites = s->override_main_sprites;
    sub_sprites = (s->override_wsel & 2) ? s->override_sub_sprites : 0;
    byte = s->override_maths;
  } else {
    int32_t d = QvSceneDesignationByte(s);
    main_sprites = (d >> 3) & 1;
    sub_sprites = (d >> 7) & 1;
    byte = QvSceneMathByte(s);
  }
  MathBits(byte, maths_layers, subtract, half);
  Put(with_planes, main_sprites ? 1 : 0);
  if (!sub_sprites || !(byte & 7)) return nullptr;
  if (main_sprites && !(s->main_level && s->sub_level)) return nullptr;
  return s->premath;
}

const uint8_t* QvSceneSubPicture(const QvScene* s, const uint8_t** sub_coverage, const uint8_t** premath,
                                 int32_t* maths_layers, int32_t* subtract, int32_t* half) {
  bool ok = s && s->kept_sub && s->kept_sub_coverage && s->premath;
  Put<const uint8_t*>(sub_coverage, ok ? s->kept_sub_coverage : nullptr);
  Put<const uint8_t*>(premath, ok ? s->premath : nullptr);
  Put(maths_layers, ok ? s->kept_maths_layers : 0);
  Put(subtract, ok ? s->kept_subtract : 0);
  Put(half, ok ? s->kept_half : 0);
  return ok ? s->kept_sub : nullptr;
}

int QvSceneLayerSets(const QvScene* s, int32_t* main_layers, int32_t* sub_layers, int32_t* maths_layers) {
  if (!s) {
    Put(main_layers, 0);
    Put(sub_layers, 0);
    Put(maths_layers, 0);
    return 0;
  }
  if (s->override_on) {
    Put(main_layers, s->override_main_layers);
    Put(sub_layers, (s->override_wsel & 2) ? s->override_sub_layers : 0);
    Put(maths_layers, s->override_maths & 7);
  } else {
    int32_t d = QvSceneDesignationByte(s);
    Put(main_layers, d & 7);
    Put(sub_layers, (d >> 4) & 7);
    Put(maths_layers, QvSceneMathByte(s) & 7);
  }
  return 1;
}

int32_t QvSceneEffect(const QvScene* s) {
  if (!s) return 0;
  return s->override_on ? s->override_maths : QvSceneMathByte(s);
}

int QvSceneMapTrailer(const QvScene* s, uint8_t* a, uint8_t* b, uint8_t* c) {
  bool ok = s && s->trailer_present;
  Put<uint8_t>(a, ok ? s->trailer[0] : 0);
  Put<uint8_t>(b, ok ? s->trailer[1] : 0);
  Put<uint8_t>(c, ok ? s->trailer[2] : 0);
  return ok ? 1 : 0;
}

int32_t QvSceneMathByte(const QvScene* s) {
  if (!s) return 0;
  return s->live_maths_set ? s->live_maths : s->maths;
}

int32_t QvSceneDesignationByte(const QvScene* s) {
  if (!s) return 0;
  return s->live_designation_set ? s->live_designation : s->designation;
}

// ---- setters ----------------------------------------------------------------

int QvSceneSetPalette(QvScene* s, const uint16_t colours[kQvSceneColours]) {
  if (!s || !colours) return 0;
  uint8_t rgb[kQvSceneColours * 3];
  for (int i = 0; i < kQvSceneColours; i++) QvColourToRgb(colours[i], rgb + 3 * i);
  if (memcmp(rgb, s->palette, sizeof rgb) == 0) return 0;
  memcpy(s->palette, rgb, sizeof rgb);
  return 1;
}

int QvSceneSetEffect(QvScene* s, int32_t maths_byte) {
  if (!s) return 0;
  int32_t b = maths_byte & 0xFF;
  int changed = b != QvSceneMathByte(s);
  s->live_maths = b;
  s->live_maths_set = 1;
  return changed;
}

int QvSceneSetDesignation(QvScene* s, int32_t main_reg, int32_t sub_reg) {
  if (!s) return 0;
  int32_t b = (main_reg & 7) | (((main_reg >> 4) & 1) << 3) | ((sub_reg & 7) << 4) | (((sub_reg >> 4) & 1) << 7);
  int changed = b != QvSceneDesignationByte(s);
  s->live_designation = b;
  s->live_designation_set = 1;
  return changed;
}

int QvSceneSetScreenRegs(QvScene* s, int on, int32_t wsel, int32_t maths_byte, int32_t main_reg, int32_t sub_reg) {
  if (!s) return 0;
  if (!on) {
    int was = s->override_on ? 1 : 0;
    s->override_on = 0;
    return was;
  }
  int32_t w = wsel & 0xFF, m = maths_byte & 0xFF;
  int32_t ml = main_reg & 7, sl = sub_reg & 7;
  int32_t ms = (main_reg >> 4) & 1, ss = (sub_reg >> 4) & 1;
  if (s->override_on && s->override_wsel == w && s->override_maths == m && s->override_main_layers == ml &&
      s->override_sub_layers == sl && s->override_main_sprites == ms && s->override_sub_sprites == ss)
    return 0;
  s->override_wsel = w;
  s->override_maths = m;
  s->override_main_layers = ml;
  s->override_sub_layers = sl;
  s->override_main_sprites = ms;
  s->override_sub_sprites = ss;
  s->override_on = 1;
  return 1;
}

int QvSceneSetLayerMask(QvScene* s, int32_t hidden_bits) {
  if (!s) return 0;
  uint8_t v = uint8_t(hidden_bits & 7);
  int changed = v != s->hidden_layers;
  s->hidden_layers = v;
  return changed;
}

int QvSceneSetWideExt(QvScene* s, int32_t layers, int32_t camera_x, int32_t centre) {
  if (!s) return 0;
  uint8_t l = uint8_t(layers & 6);
  if (!l) camera_x = centre = 0;
  int changed = l != s->ext_layers || camera_x != s->ext_camera_x || centre != s->ext_centre;
  s->ext_layers = l;
  s->ext_camera_x = camera_x;
  s->ext_centre = centre;
  return changed;
}

int QvSceneSetLayerOffsets(QvScene* s, int32_t l2x, int32_t l2y, int32_t l3x, int32_t l3y, int32_t wrap) {
  if (!s) return 0;
  uint8_t w = uint8_t(wrap & 6);
  int changed = l2x != s->l2_offset_x || l2y != s->l2_offset_y || l3x != s->l3_offset_x ||
                l3y != s->l3_offset_y || w != s->console_wrap;
  s->l2_offset_x = l2x;
  s->l2_offset_y = l2y;
  s->l3_offset_x = l3x;
  s->l3_offset_y = l3y;
  s->console_wrap = w;
  return changed;
}

int QvSceneSetBg3LineShift(QvScene* s, const int16_t* shifts, int32_t count, int32_t first_line) {
  if (!s) return 0;
  if (!shifts || count <= 0) {
    int was = s->bg3_shift_count != 0;
    s->bg3_shift_count = 0;
    return was;
  }
  int32_t n = count < kQvSceneBg3ShiftLines ? count : kQvSceneBg3ShiftLines;
  size_t bytes = size_t(n) * sizeof(int16_t);
  int changed = n != s->bg3_shift_count || first_line != s->bg3_shift_first || memcmp(shifts, s->bg3_shifts, bytes) != 0;
  memcpy(s->bg3_shifts, shifts, bytes);
  s->bg3_shift_count = n;
  s->bg3_shift_first = first_line;
  return changed;
}

int QvSceneSetBg2Lines(QvScene* s, const int16_t* x_table, const int16_t* y_table, int32_t one_screen) {
  if (!s) return 0;
  if (!x_table || !y_table) {
    int was = s->bg2_lines_on != 0;
    s->bg2_lines_on = 0;
    return was;
  }
  int32_t flag = one_screen ? 1 : 0;
  if (s->bg2_lines_on && flag == s->bg2_one_screen && memcmp(x_table, s->bg2_line_x, sizeof s->bg2_line_x) == 0 &&
      memcmp(y_table, s->bg2_line_y, sizeof s->bg2_line_y) == 0)
    return 0;
  memcpy(s->bg2_line_x, x_table, sizeof s->bg2_line_x);
  memcpy(s->bg2_line_y, y_table, sizeof s->bg2_line_y);
  s->bg2_lines_on = 1;
  s->bg2_one_screen = flag;
  return 1;
}
