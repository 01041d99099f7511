// The effect layer's pixels finished over the sprites: the mode codes and
// the sprites' colour maths on effect lines.
#include "battle_draw/effect_layer.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/line_effect_rig.h"

namespace {

constexpr uint8_t kNone = 0xFF;

uint8_t Widen(int32_t v) { return uint8_t(v << 3 | v >> 2); }

// One pixel at (10, 20) with a mode, a flag word, a sprite mask code and an
// object priority; the frame and the effect-line picture filled with 5-bit
// colours.
struct Composite {
  QvLineEffectRig rig;
  std::vector<uint8_t> lines = std::vector<uint8_t>(256 * 224 * 3);
  std::vector<uint8_t> mask = std::vector<uint8_t>(256 * 224, kNone);
  std::vector<uint8_t> objects = std::vector<uint8_t>(256 * 224, kNone);
  static constexpr size_t kAt = 20 * 256 + 10;

  Composite(uint8_t mode, const uint8_t effect[3], bool subtract, bool half, const uint8_t fix[3]) {
    QvBfxPlanes* p = QvBfxPlanesGet();
    p->mode[kAt] = mode;
    p->flags[kAt] = QvBfxFlagWord(effect, subtract, half, fix);
    QvBfxMaskSet(objects.data());
  }
  void Frame(int32_t r, int32_t g, int32_t b) { rig.Fill(Widen(r), Widen(g), Widen(b)); }
  void Lines(int32_t r, int32_t g, int32_t b) {
    for (size_t i = 0; i < lines.size(); i += 3) lines[i] = Widen(r), lines[i + 1] = Widen(g), lines[i + 2] = Widen(b);
  }
  void Sprite(uint8_t code, uint8_t priority) { mask[kAt] = code, objects[kAt] = priority; }
  void Run() {
    QvBfxLayerComposite(rig.frame.data(), 256, 224, lines.data(), rig.ids.data(), mask.data());
  }
  int32_t Out(int32_t ch) const { return rig.frame[3 * kAt + size_t(ch)] >> 3; }
  uint8_t Mode() const { return QvBfxPlanesGet()->mode[kAt]; }
};

const uint8_t kEffect[3] = {10, 4, 2};
const uint8_t kFix[3] = {6, 6, 6};

// Mode 6 colours only a priority-0 sprite; elsewhere the pixel stays as
// drawn and its mode is gone.
TEST(LayerComposite, EffectColourGoesOnlyOntoPriorityZeroSprites) {
  struct Case {
    bool sprite;
    uint8_t priority;
    int32_t red;
    uint8_t mode;
  } cases[] = {{false, kNone, 3, kQvBfxModeNone}, {true, 1, 3, kQvBfxModeNone}, {true, 0, 10, kQvBfxModeFront}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.priority);
    Composite k(kQvBfxModeEffect, kEffect, false, false, kFix);
    k.Frame(3, 3, 3);
    if (c.sprite) k.Sprite(5, c.priority);
    k.Run();
    EXPECT_EQ(k.Out(0), c.red);
    EXPECT_EQ(k.Mode(), c.mode);
  }
}

// Mode 7 adds the fixed colour and mode 8 the sprite's own, halved by the
// flag.
TEST(LayerComposite, EffectColourWithTheFixedOrTheSpritesColour) {
  Composite fixed(kQvBfxModeEffectFix, kEffect, false, true, kFix);
  fixed.Frame(20, 20, 20);
  fixed.Sprite(5, 0);
  fixed.Run();
  EXPECT_EQ(fixed.Out(0), 8);  // (10 + 6) / 2
  Composite sprite(kQvBfxModeEffectObj, kEffect, true, false, kFix);
  sprite.Frame(4, 1, 9);
  sprite.Sprite(5, 0);
  sprite.Run();
  EXPECT_EQ(sprite.Out(0), 6);
  EXPECT_EQ(sprite.Out(1), 3);
  EXPECT_EQ(sprite.Out(2), 0);  // clamped
}

// Mode 2: the backdrop no sprite drew on takes the fixed colour unhalved; a
// sprite's pixel is the operand, halved.
TEST(LayerComposite, SameSubTakesTheFixedColourOnTheUntouchedBackdrop) {
  Composite bare(kQvBfxModeSameSub, kEffect, false, true, kFix);
  bare.Frame(2, 2, 2);
  bare.Lines(2, 2, 2);
  bare.Run();
  EXPECT_EQ(bare.Out(0), 16);
  Composite drawn(kQvBfxModeSameSub, kEffect, false, true, kFix);
  drawn.Frame(20, 20, 20);
  drawn.Lines(2, 2, 2);
  drawn.Sprite(1, 2);
  drawn.Run();
  EXPECT_EQ(drawn.Out(0), 15);
}

// Mode 1 puts the effect-line picture back over a sprite.
TEST(LayerComposite, FrontPixelReplacesTheSprite) {
  Composite k(kQvBfxModeFront, kEffect, false, false, kFix);
  k.Frame(1, 1, 1);
  k.Lines(30, 0, 0);
  k.Sprite(0, 3);
  k.Run();
  EXPECT_EQ(k.Out(0), 30);
}

// Mode 4: the layer beats a sprite below priority 3 when its priority flag
// is set, below 2 when it is clear.
TEST(LayerComposite, LayerPictureAgainstASpriteByPriority) {
  struct Case {
    uint8_t layerFlags, spritePriority;
    int32_t red;
  } cases[] = {{kQvBfxLayerDrew | kQvBfxLayerPriority, 2, 10 + 25}, {kQvBfxLayerDrew, 2, 10 + 1},
               {kQvBfxLayerDrew, 1, 10 + 25}, {0, 0, 10 + 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.layerFlags));
    SCOPED_TRACE(int(c.spritePriority));
    Composite k(kQvBfxModeLayer1, kEffect, false, false, kFix);
    std::vector<uint8_t> layer(256 * 224 * 4, 0);
    layer[4 * Composite::kAt] = Widen(25);
    layer[4 * Composite::kAt + 3] = c.layerFlags;
    QvBfxFrameBufferSet(1, layer.data());
    k.Frame(1, 1, 1);
    k.Sprite(0, c.spritePriority);
    k.Run();
    EXPECT_EQ(k.Out(0), c.red > 31 ? 31 : c.red);
    QvBfxFrameBufferSet(1, nullptr);
  }
}

// On an effect line whose maths take OBJ, sprites of palettes 4-7 add the
// fixed colour; the clip to black reaches every sprite pixel.
TEST(ObjectsDraw, SpritesOfTheUpperPalettesTakeTheLinesMaths) {
  QvLineEffectRig r;
  QvBfxPlanes* p = QvBfxPlanesGet();
  QvBfxLineEntry& e = p->lines[20];
  e.valid = 1, e.cgadsub = 0x10, e.fix[0] = 5;
  std::vector<uint8_t> mask(256 * 224, kNone);
  mask[20 * 256 + 10] = 4;  // palette 4
  mask[20 * 256 + 11] = 3;  // palette 3
  mask[21 * 256 + 10] = 4;  // not an effect line
  r.Fill(Widen(2), 0, 0);
  EXPECT_EQ(QvBfxObjectsDraw(r.frame.data(), 256, 224, mask.data(), r.ctx.get()), 1);
  EXPECT_EQ(r.Pixel(10, 20)[0], Widen(7));
  EXPECT_EQ(r.Pixel(11, 20)[0], Widen(2));
  EXPECT_EQ(r.Pixel(10, 21)[0], Widen(2));
  e.cgwsel = 0xC0, e.cgadsub = 0;  // clip always
  EXPECT_EQ(QvBfxObjectsDraw(r.frame.data(), 256, 224, mask.data(), r.ctx.get()), 2);
  EXPECT_EQ(r.Pixel(10, 20)[0], 0);
  EXPECT_EQ(r.Pixel(11, 20)[0], 0);
  // A pixel the layer composite owns is left.
  r.Fill(Widen(2), 0, 0);
  p->mode[20 * 256 + 10] = kQvBfxModeFront;
  EXPECT_EQ(QvBfxObjectsDraw(r.frame.data(), 256, 224, mask.data(), r.ctx.get()), 1);
  EXPECT_EQ(r.Pixel(10, 20)[0], Widen(2));
}

// Oversized or empty pictures change nothing.
TEST(LayerComposite, RejectsOversizedPictures) {
  Composite k(kQvBfxModeEffect, kEffect, false, false, kFix);
  k.Frame(3, 3, 3);
  k.Sprite(5, 0);
  QvBfxLayerComposite(k.rig.frame.data(), 257, 224, k.lines.data(), k.rig.ids.data(), k.mask.data());
  QvBfxLayerComposite(k.rig.frame.data(), 256, 0, k.lines.data(), k.rig.ids.data(), k.mask.data());
  QvBfxLayerComposite(k.rig.frame.data(), 256, 224, nullptr, k.rig.ids.data(), k.mask.data());
  EXPECT_EQ(k.Out(0), 3);
  EXPECT_EQ(QvBfxObjectsDraw(k.rig.frame.data(), 300, 224, k.mask.data(), k.rig.ctx.get()), 0);
}

}  // namespace
