/*
 * Builds made-up animation scripts in a ROM image and steps them over a zeroed battle context. The
 * free functions write handlers, headers and tracks at their offsets; QvTestAscRun puts the op set
 * in on construction, and its Script and Track fill the image before Arm and Frame drive the
 * interpreter. A script and its tracks agree only through the shared 0x2000 + 0x100 t layout.
 */
#include "support/asc_script_rom.h"

#include <gtest/gtest.h>

#include <vector>

#include "battle/asc_arm.h"
#include "battle/asc_run.h"
#include "battle/battle_wram.h"
#include "battle/context_none.h"

void QvTestAscOpHandler(QvTestRom& rom, int32_t op, uint16_t handler) {
  QvTestRomPut16(rom, 0x017A6B + 2 * op, handler);
}

void QvTestAscOp(QvTestRom& rom, int32_t op, uint16_t handler, int32_t length, bool chains) {
  QvTestAscOpHandler(rom, op, handler);
  std::vector<uint8_t> code;
  if (chains) code.insert(code.end(), {0xEE, 0x0F, 0xA0});
  code.insert(code.end(), {0xA9, uint8_t(length), 0x4C, 0xBB, 0x75});
  QvTestRomPutBlock(rom, 0x010000 + handler, code);
}

void QvTestAscOpSet(QvTestRom& rom) {
  // The two end ops get a table entry alone, with no code bytes behind them.
  QvTestAscOpHandler(rom, kQvTestOpEnd, 0x4CF0);
  QvTestAscOpHandler(rom, kQvTestOpActionEnd, 0x4CF7);
  QvTestAscOp(rom, kQvTestOpStep, 0x9000, 2, false);
  QvTestAscOp(rom, kQvTestOpChain, 0x9010, 1, true);
  QvTestAscOpHandler(rom, kQvTestOpUnknown, 0x9020);
  // LDA from the direct page, then RTS: a scan meets the return without having seen an immediate
  // load or the jump, so the op has no length.
  QvTestRomPutBlock(rom, 0x019020, {0xA5, 0x12, 0x60});
  QvTestAscOp(rom, kQvTestOpStep3, 0x9030, 3, false);
}

void QvTestAscScript(QvTestRom& rom, int32_t table, int32_t selector, int32_t bank, uint16_t entry, uint16_t maskA,
                     uint16_t maskB, std::span<const uint16_t> starts) {
  QvTestRomPut16(rom, table + 2 * selector, entry);
  const int32_t at = bank | entry;
  QvTestRomPutBlock(rom, at, {uint8_t(maskA >> 8), uint8_t(maskA), uint8_t(maskB >> 8), uint8_t(maskB)});
  // Starts are packed straight after the four mask bytes, so they must come in the order of the
  // set mask bits, with no gap for a clear one.
  for (size_t i = 0; i < starts.size(); i++) QvTestRomPut16(rom, at + 4 + 2 * int32_t(i), starts[i]);
}

void QvTestAscTrack(QvTestRom& rom, int32_t bank, uint16_t offset, std::initializer_list<uint8_t> ops) {
  QvTestRomPutBlock(rom, bank | offset, ops);
}

QvTestAscRig::QvTestAscRig() : w(new QvWram{}), ctx(new QvBattleContext{}) {
  ctx->wram = w.get();
  QvBattleNoneValues(ctx.get());
  ctx->cmbPlaced = 1;
  ctx->frame = 1;
  ctx->actor = 0;
  ctx->target = 3;
}

void QvTestAscRig::Set(uint32_t off, uint8_t v) { QvBattleWr8(w.get(), off, v); }
uint8_t QvTestAscRig::Get(uint32_t off) const { return QvBattleRd8(w.get(), off); }

void QvTestAscRig::Place(int32_t c, uint8_t x, uint8_t y) {
  Set(0x1D0C + uint32_t(c), x);
  Set(0x1D23 + uint32_t(c), y);
}

std::string QvTestWithoutNotes(const std::string& s) {
  std::string out;
  for (size_t at = 0; at < s.size();) {
    size_t end = s.find('\n', at);
    end = end == std::string::npos ? s.size() : end + 1;
    // 20 is the exact length of the prefix; a last line without a newline is still compared and
    // kept whole.
    if (s.compare(at, 20, "[battle] NOT PORTED:") != 0) out += s.substr(at, end - at);
    at = end;
  }
  return out;
}

QvTestAscRun::QvTestAscRun() { QvTestAscOpSet(rom); }

void QvTestAscRun::Script(uint16_t mask) {
  std::vector<uint16_t> starts;
  // Mask 0xA000 sets tracks 0 and 2, giving the starts 0x2000 and 0x2200 side by side.
  for (int32_t t = 0; t < 16; t++)
    if (mask & (0x8000 >> t)) starts.push_back(uint16_t(0x2000 + 0x100 * t));
  QvTestAscScript(rom, kQvTestAscPartyTechs, 5, kQvTestAscPartyBank, 0x1000, mask, 0, starts);
}

void QvTestAscRun::Track(int32_t t, std::initializer_list<uint8_t> ops) {
  QvTestAscTrack(rom, kQvTestAscPartyBank, uint16_t(0x2000 + 0x100 * t), ops);
}

// Byte 3 of track 2 is 0x0E0000 + 0x2000 + 0x200 + 3 = 0x0E2203.
int32_t QvTestAscRun::Ip(int32_t t, int32_t at) { return kQvTestAscPartyBank + 0x2000 + 0x100 * t + at; }

int32_t QvTestAscRun::Arm() {
  QvAscArm(rig.ctx.get(), 5, 1, 1);
  return rig.ctx->ascArmed == 1;
}

std::string QvTestAscRun::Frame(int32_t rel) {
  // GoogleTest allows one stderr capture at a time, so a test must not hold its own around this
  // call.
  testing::internal::CaptureStderr();
  QvAscRun(rig.ctx.get(), rel);
  rig.ctx->frame++;
  return QvTestWithoutNotes(testing::internal::GetCapturedStderr());
}
