// One battle frame of the host while a battle runs: the pad's edges become
// the battle's input bits and the battle steps; once it reports its end the
// exit is polled until the sound driver acknowledges it, the return music is
// posted as the game's return routine posts it, the battle picture is held
// for as long as its upload takes, and the field is given back.
#pragma once

#include <cstdint>

#include "battle_draw/battle_host_record.h"

// The services the step calls outside the battle, as slots a test can fill;
// a null slot calls the real one.
struct QvBattleHostServices {
  void* user;
  // QvSoundPostPriced (audio host, work RAM, label, 0).
  void (*post)(void* user, QvAudioHost* audio, uint8_t* wram, const char* label);
  // QvAudioSetHdma on the host's call settings.
  void (*hdma)(void* user, QvAudioHost* audio, const uint8_t* wram, int mode, int on, int fromVblank, int line);
  // QvPacketReloadCost of the location with the program-wide ROM image.
  int64_t (*reloadCost)(void* user, uint32_t location);
};
void QvBattleHostServicesSet(const QvBattleHostServices* services);

// The exit poll says one line after this many busy frames, and goes on waiting.
inline constexpr int32_t kQvBattleExitPollPatience = 600;
// The master cycles of one frame.
inline constexpr int64_t kQvBattleFrameCycles = 346888;

// The words of a new battle: edges clear, A not armed, no end yet.
void QvBattleHostRecordStart(QvBattleHostRecord* r);
// The battle's input bits from this frame's pad (host layout) and the
// previous frame's, kept in r. A counts only once it was seen released.
uint32_t QvBattleHostInputBits(QvBattleHostRecord* r, uint16_t pad);
// The frames held after a return: 4 + the reload's whole frames.
int32_t QvBattleHostHoldFrames(int64_t cycles);
// The return music of the game's return routine for the result byte and
// $2A1F, each row posted through the post slot with its label.
void QvBattleHostReturnMusic(QvAudioHost* audio, uint8_t* wram, uint8_t result);
void QvBattleHostStep(QvBattleHostRecord* r, QvBattleHostFrame* io);

// Test-only: the slots and the cached switches forgotten.
void QvBattleHostStepTestReset();
