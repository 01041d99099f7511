// A stepped battle over a zeroed work-RAM image for the frame machine's
// tests: party seats and enemy slots staged as the field leaves them, the
// context's header written as the staging writes it, and the battle's
// process-wide state (sound queue, dumps, timing rules) forgotten.
#pragma once

#include <cstdint>
#include <memory>

#include "battle/battle_context.h"
#include "field/wram.h"

struct QvBattleFrameRig {
  QvWram* w = nullptr;
  std::unique_ptr<QvBattleContext> ctx;

  // seats 0..seats-1 present ($2980 + s bit 7 clear), enemy slots
  // 0..enemies-1 staged ($29C5 + 12 k bit 7 clear) and in the formation
  // ($AF02 + k an id, $FF for the others).
  explicit QvBattleFrameRig(int seats = 3, int enemies = 3);
  ~QvBattleFrameRig();
  QvBattleFrameRig(const QvBattleFrameRig&) = delete;
  QvBattleFrameRig& operator=(const QvBattleFrameRig&) = delete;

  void Init();
  // Steps until the frame counter reaches frame or the battle ends; the last result.
  int32_t StepTo(int32_t frame, int32_t request = 0, uint32_t input = 0);
  int32_t Step(int32_t request = 0, uint32_t input = 0);
  // Steps until the module exit; the frames it took, or -1 past cap.
  int32_t StepToExit(int32_t cap);
  // The battle proper's first frame after the settle frame.
  int32_t AfterSettle() const;

  uint8_t Get(uint32_t off) const;
  void Set(uint32_t off, uint8_t v);
  // 16-bit, low byte first.
  uint16_t Get16(uint32_t off) const;
  void Set16(uint32_t off, uint16_t v);
  uint8_t Result() const;  // $7F:01EC
};
