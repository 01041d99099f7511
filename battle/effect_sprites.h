// Effect sprites and object graphics: the object loads that build 4bpp
// sprite tiles from the ROM's 2bpp tiles and a per-tile palette choice into
// the context's object-graphics image, the unpack of the action's sprite
// packet into the templates at $4500, the reset of the 16 effect object
// records, and the effect-object trace.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

// The object-graphics image: video-memory bytes 0x1800-0x2FFF (words
// $0C00-$17FF); the byte of word a lies at 2a - 0x1800.
inline constexpr int32_t kQvBfxObjGfxBytes = 6144;
inline constexpr int32_t kQvBfxObjGfxFirstByte = 0x1800;
// The build area of one graphics piece: 32 tiles of 32 bytes.
inline constexpr uint32_t kQvBfxObjBuild = 0x2D00;
inline constexpr int32_t kQvBfxObjPieceBytes = 1024;
// The sprite templates, four bytes each {X, Y, tile, attribute}, from here;
// a template offset of kQvBfxTemplateEnd or more is counted, not written.
inline constexpr uint32_t kQvBfxTemplates = 0x4500;
inline constexpr uint32_t kQvBfxTemplateEnd = 0xBAFD;
// The most bytes the sprite packet may unpack to at $2D00.
inline constexpr int32_t kQvBfxSpritePacketMax = 0xD2FE;

// One object-load step (0-8; others do nothing): steps 1-4 load four pieces
// from header byte $987A on into slots 0-3, steps 6-7 two from $987B on into
// slots 4-5, steps 0, 5 and 8 move the cursor only.
void QvBfxObjLoadStep(QvBattleContext* ctx, int32_t step);
// Steps 0-8 in order.
void QvBfxObjLoadAll(QvBattleContext* ctx);
// Builds piece [$CACE] at $2D00, copies it into the image at the
// destination of slot [$CACF] when it lies inside, and calls the object
// sheet hook (-3, the word address). Nothing without a ROM image.
void QvBfxObjGfxLoad(QvBattleContext* ctx);
// The 4bpp tile builder: the 32 tiles of piece into $2D00.
void QvBfxObjGfxBuild(QvBattleContext* ctx, int32_t piece);

// The sprite packet the action header names ($987F) unpacked to $2D00, its
// length at $0306 and a zero word after it.
void QvBfxSpriteUnpack(QvBattleContext* ctx);
// The unpack cursor ($A650 entry, $A652 byte offset) back to 0.
void QvBfxSpriteUnpackReset(QvBattleContext* ctx);
// Up to four entries of the unpacked packet made into templates.
void QvBfxSpriteUnpackStep(QvBattleContext* ctx);
// The 16 effect object records at $5D00 from their ROM defaults, each live.
void QvBfxObjReset(QvBattleContext* ctx);
// Unpack, reset, eight unpack steps and the object reset.
void QvBfxSpriteUnpackAll(QvBattleContext* ctx);

// The effect-object trace, once a battle frame (QV_BATTLE_FXOBJTRACE).
void QvBfxObjTrace(QvBattleContext* ctx);
// The object-graphics image: 6,144 bytes standing for video-memory bytes
// 0x1800-0x2FFF (OBJ tiles 192-383); null before the effects load any.
const uint8_t* QvBfxObjGfxImage(const QvBattleContext* ctx);

// Tests only: forgets the cached switch.
void QvBfxObjTestReset();
