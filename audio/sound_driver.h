// The game's sound driver as native routines over the sound machine's RAM.
// Each routine mirrors the driver's SPC700 program: every basic block first
// calls the cost step with its SPC700 address (the address beside each
// declaration is where the routine begins), and every hardware access goes
// through the access primitives of audio/driver_cost.h. The driver's variables
// live in m->ram at the program's own addresses. x is a track's index times
// two (0-14 music, 16-30 sound effects).
#pragma once

#include <cstdint>

struct QvSoundMachine;

// ---- Boot, main loop, commands and uploads ----
void QvSndDrvBoot(QvSoundMachine* m);              // $FFC0: receives a program through the ports
void QvSndDrvInit(QvSoundMachine* m);              // $0200: the driver's start
[[noreturn]] void QvSndDrvMainLoop(QvSoundMachine* m);  // $0299: main loop (the join point)
void QvSndDrvCommand(QvSoundMachine* m);           // $0BAC: command switch
void QvSndDrvCommandGroup(QvSoundMachine* m);      // $0E03: commands $80-$8F and $F0-$FF
void QvSndDrvPollPort(QvSoundMachine* m);          // $0892: a command arriving during work goes to the queue
void QvSndDrvDrainQueue(QvSoundMachine* m);        // $08CD: runs the queued commands
int QvSndDrvSameSong(QvSoundMachine* m);           // $0D29: first step of a song load
void QvSndDrvSongLoad(QvSoundMachine* m, uint8_t command);  // $0BD8/$0BDB/$0BE0/$0BE3, common $0BE6
void QvSndDrvSfxStart(QvSoundMachine* m, uint8_t command);  // $0D45/$0D51, common $0D5B
void QvSndDrvTrackReset(QvSoundMachine* m, uint8_t x);      // $0CF6: resets a track's effects
void QvSndDrvReceive(QvSoundMachine* m);           // $100E: upload receive
void QvSndDrvRecvSkip(QvSoundMachine* m);          // $11E4: kinds 0, 4 and 6
void QvSndDrvRecvBytes(QvSoundMachine* m);         // $11B2: kind 1
void QvSndDrvRecvPairs(QvSoundMachine* m);         // $1167: kind 2
void QvSndDrvRecvTriples(QvSoundMachine* m, int kind);  // $107C (kind 3), $10EC (kind 5)
void QvSndDrvRecvMove(QvSoundMachine* m);          // $1206: kind 7
void QvSndDrvRecvWait(QvSoundMachine* m);          // $1275: the next handshake of a move
void QvSndDrvFadeStart(QvSoundMachine* m, int slot, uint8_t voiceMask);  // $0E2F
void QvSndDrvFades(QvSoundMachine* m);             // $1492: fades ($1492, $14C8, $14F6) and the scale slides
void QvSndDrvPitchScaleSlide(QvSoundMachine* m);   // $0EAA: the slide of $AF
void QvSndDrvTempoScaleSlide(QvSoundMachine* m);   // $0E82: the slide of $AA
uint16_t QvSndDrvSlideDelta(QvSoundMachine* m, int16_t difference);  // $0E5F: 8.8 step of a slide
// DIV YA,X as the sound processor computes it: Y in the high byte, A in the low.
uint16_t QvSndDrvDiv(uint8_t y, uint8_t a, uint8_t x);
void QvSndDrvEchoDelay(QvSoundMachine* m);         // $132E: echo delay change
void QvSndDrvEchoRestart(QvSoundMachine* m);       // $1316
void QvSndDrvEchoOff(QvSoundMachine* m);           // $1352
void QvSndDrvEchoOn(QvSoundMachine* m);            // $1397
void QvSndDrvEchoWait(QvSoundMachine* m, uint8_t delay);  // $12F9: waits out a delay
void QvSndDrvStopMusic(QvSoundMachine* m);         // $0F17
void QvSndDrvStopSfxGroup(QvSoundMachine* m, int group);  // $0F3F (voices 6-7), $0F71 (voices 4-5)
void QvSndDrvStash(QvSoundMachine* m);             // $13A9: stash a song's state
void QvSndDrvResume(QvSoundMachine* m);            // $13E5: restore it
void QvSndDrvStatus(QvSoundMachine* m);            // $1438: level report
[[noreturn]] void QvSndDrvToBoot(QvSoundMachine* m);  // $12BD: back to the boot code
void QvSndDrvDspWriteSub(QvSoundMachine* m, uint8_t reg, uint8_t value);  // $07A3 (the write at $07A5)
void QvSndDrvClearPorts(QvSoundMachine* m);        // $F1 = $13 at $07A8, $F1 = $03 at $07AB
void QvSndDrvTimer1Restart(QvSoundMachine* m, uint16_t address);  // $F1 = $01 at a, timer 1 at a + 3, $F1 = $03 at a + 5

// ---- Tick, tracks and sequence events ----
void QvSndDrvTick(QvSoundMachine* m);              // $02A0
void QvSndDrvDspTable(QvSoundMachine* m, uint16_t address);  // $02B0 (and $041A): the 17 registers of $1700
void QvSndDrvMusicStep(QvSoundMachine* m);         // $0377: tempo and both track groups
void QvSndDrvTrackLoop(QvSoundMachine* m, uint8_t voiceMask, uint8_t firstX);  // $03E7 (per track $03A3)
uint8_t QvSndDrvTempoScale(QvSoundMachine* m, uint16_t address);  // $037A (and $0464)
void QvSndDrvGlobalSlides(QvSoundMachine* m);      // $04C7
void QvSndDrvUploadTick(QvSoundMachine* m);        // $0415: the reduced tick of kind-5 uploads
void QvSndDrvUploadTrackLoop(QvSoundMachine* m);   // $04BD
void QvSndDrvReadNote(QvSoundMachine* m, uint8_t x);  // $0507: up to the next note, tie or rest
uint8_t QvSndDrvReadByte(QvSoundMachine* m, uint8_t x);  // $0753: next byte ($A5 = the byte)
int QvSndDrvEvent(QvSoundMachine* m, uint8_t x, uint8_t event);  // $073D: 1 when the event ended the track
uint8_t QvSndDrvLookAhead(QvSoundMachine* m, uint8_t x);  // $075E: the next note byte, not read
void QvSndDrvTrackSlides(QvSoundMachine* m, uint8_t x);  // $07AF: a track's per-tick slides
void QvSndDrvTrackEnd(QvSoundMachine* m, uint8_t x);     // $1D4C
void QvSndDrvBitFlip(QvSoundMachine* m);           // $0B5C: sample 16's sound data

// ---- Pitch, modulation and voice output ----
uint16_t QvSndDrvKeyPitch(QvSoundMachine* m, uint8_t x, uint8_t key);  // $06BD: the key's pitch
uint8_t QvSndDrvPercussion(QvSoundMachine* m, uint8_t x, uint8_t entry);  // $0720: the entry's key
void QvSndDrvSetInstrument(QvSoundMachine* m, uint8_t x, uint8_t instrument);  // $1ACF
void QvSndDrvKeyOnPrep(QvSoundMachine* m, uint8_t x);  // $1AED
void QvSndDrvWriteAdsr(QvSoundMachine* m, uint8_t x);  // $1B0C
void QvSndDrvVibratoStart(QvSoundMachine* m, uint8_t x);  // $18A2
void QvSndDrvTremoloStart(QvSoundMachine* m, uint8_t x);  // $1960
// $1908: the first step of an oscillator (depth in $A5); *ramp = its ramp count.
uint16_t QvSndDrvModSetup(QvSoundMachine* m, uint16_t step, int delayed, uint8_t* ramp);
uint16_t QvSndDrvModBaseStep(QvSoundMachine* m, uint8_t depth, uint8_t rate);  // $18DE
void QvSndDrvModulate(QvSoundMachine* m, uint8_t x);      // $0903
// $0ADE: the step after a change of direction (depth in $A5); *ramp counts down.
uint16_t QvSndDrvModStep(QvSoundMachine* m, uint8_t* ramp, uint16_t base, uint16_t current);
void QvSndDrvVoiceOut(QvSoundMachine* m, uint8_t x);      // $09F6
void QvSndDrvWritePitch(QvSoundMachine* m, uint8_t x);    // $0A78
uint8_t QvSndDrvAddClamp(QvSoundMachine* m, uint8_t value, int8_t add);  // $12DE
