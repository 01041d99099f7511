#include "support/spc_song_driver.h"

std::vector<QvTestApuBlock> QvTestSongDriverBlocks() {
  std::vector<uint8_t> code = {
      // $0200: start
      0x8F, 0x30, 0xF1,  // 0200 mov $F1,#$30    clear the input ports (the boot's last kick)
      // $0203: main loop
      0xE4, 0xF4,        // 0203 mov a,$F4       port 0
      0xF0, 0xFC,        // 0205 beq $0203       nothing yet
      0xC4, 0x04,        // 0207 mov $04,a       the command seen
      0xAB, 0x05,        // 0209 inc $05         commands seen
      0x28, 0xFA,        // 020B and a,#$FA      $10, $11, $14, $15 ...
      0x68, 0x10,        // 020D cmp a,#$10      ... are song loads
      0xF0, 0x08,        // 020F beq $0219
      0xFA, 0x04, 0xF4,  // 0211 mov $F4,$04     echo the command on port 0
      0x8F, 0x30, 0xF1,  // 0214 mov $F1,#$30    clear the input ports: the next command is a new write
      0x2F, 0xEA,        // 0217 bra $0203
      // $0219: song load
      0xFA, 0xF5, 0xF5,  // 0219 mov $F5,$F5     port 1 = the song: not busy
      0xFA, 0x04, 0xF4,  // 021C mov $F4,$04     echo the command on port 0
      0xE4, 0x04,        // 021F mov a,$04
      0xBC,              // 0221 inc a
      0x28, 0x7F,        // 0222 and a,#$7F
      0xC4, 0x03,        // 0224 mov $03,a       the first header comes with command + 1
      0xE4, 0xF4,        // 0226 mov a,$F4
      0x64, 0x03,        // 0228 cmp a,$03
      0xD0, 0xFA,        // 022A bne $0226
      // $022C: header
      0xFA, 0xF6, 0x00,  // 022C mov $00,$F6     destination low (port 2)
      0xFA, 0xF7, 0x01,  // 022F mov $01,$F7     destination high (port 3)
      0xE4, 0xF5,        // 0232 mov a,$F5       the kind (port 1)
      0x68, 0xE0,        // 0234 cmp a,#$E0
      0xF0, 0x3A,        // 0236 beq $0272       the upload ends: the song starts
      0xC4, 0xF5,        // 0238 mov $F5,a       answer the kind on port 1 ...
      0xFA, 0x03, 0xF4,  // 023A mov $F4,$03     ... and the handshake on port 0
      0x68, 0x02,        // 023D cmp a,#$02      kind 2: two bytes a unit
      0xF0, 0x06,        // 023F beq $0247
      0x68, 0x03,        // 0241 cmp a,#$03      kind 3: three bytes a unit
      0xF0, 0x02,        // 0243 beq $0247
      0xE8, 0x00,        // 0245 mov a,#$00      any other kind stores nothing
      0xC4, 0x02,        // 0247 mov $02,a       bytes a unit
      // $0249: the next unit
      0xE4, 0xF4,        // 0249 mov a,$F4
      0x64, 0x03,        // 024B cmp a,$03       the value already taken: nothing new
      0xF0, 0xFA,        // 024D beq $0249
      0xFD,              // 024F mov y,a         (sets N from the value)
      0x30, 0x18,        // 0250 bmi $026A       $80 and above
      0xC4, 0x03,        // 0252 mov $03,a       a unit: take its value (0 too)
      0x8D, 0x00,        // 0254 mov y,#$00
      0xCD, 0x00,        // 0256 mov x,#$00
      0x3E, 0x02,        // 0258 cmp x,$02
      0xF0, 0x09,        // 025A beq $0265
      0xF4, 0xF5,        // 025C mov a,$F5+x     port 1 + x
      0xD7, 0x00,        // 025E mov [$00]+y,a   to the destination
      0x3A, 0x00,        // 0260 incw $00
      0x3D,              // 0262 inc x
      0x2F, 0xF3,        // 0263 bra $0258
      0xFA, 0x03, 0xF4,  // 0265 mov $F4,$03     echo the unit's value on port 0
      0x2F, 0xDF,        // 0268 bra $0249
      // $026A: a value of $80 or above
      0x68, 0xE0,        // 026A cmp a,#$E0      $E0 ends the kind
      0xD0, 0xDB,        // 026C bne $0249       the others are ignored
      0xC4, 0x03,        // 026E mov $03,a       the next header is answered with $E0
      0x2F, 0xBA,        // 0270 bra $022C
      // $0272: the song starts
      0x8F, 0x00, 0xF5,  // 0272 mov $F5,#$00    port 1 = 0 ...
      0xFA, 0x03, 0xF4,  // 0275 mov $F4,$03     ... port 0 = the handshake
      0x8F, 0x30, 0xF1,  // 0278 mov $F1,#$30    clear the input ports
      0xAB, 0x06,        // 027B inc $06         songs started
      0xCD, 0x00,        // 027D mov x,#$00
      0xF5, 0x92, 0x02,  // 027F mov a,!$0292+x  a register ...
      0xC4, 0xF2,        // 0282 mov $F2,a
      0x3D,              // 0284 inc x
      0xF5, 0x92, 0x02,  // 0285 mov a,!$0292+x  ... and its value
      0xC4, 0xF3,        // 0288 mov $F3,a
      0x3D,              // 028A inc x
      0xC8, 0x1A,        // 028B cmp x,#26
      0xD0, 0xF0,        // 028D bne $027F
      0x5F, 0x03, 0x02,  // 028F jmp $0203
      // $0292: the S-DSP writes of the song start, register and value
      0x6C, 0x20,  // FLG: no reset, no mute, no echo writes
      0x5D, 0x1E,  // DIR: the directory at $1E00
      0x0C, 0x7F,  // MVOL left
      0x1C, 0x7F,  // MVOL right
      0x00, 0x7F,  // voice 0 VOL left
      0x01, 0x7F,  // voice 0 VOL right
      0x02, 0x00,  // voice 0 P(L)
      0x03, 0x10,  // voice 0 P(H): pitch $1000
      0x04, 0x20,  // voice 0 SRCN: the entry at $1E80
      0x05, 0x00,  // voice 0 ADSR1: gain
      0x07, 0x7F,  // voice 0 GAIN: direct $7F
      0x5C, 0x00,  // KOF
      0x4C, 0x01,  // KON voice 0
  };
  return {
      {kQvTestSongDriverEntry, code}, {0x0300, {0x01}}, {0x0301, {0x02}},
      {0x0302, {0x03}},               {0x0303, {0x04}}, {0x0304, {0x05}},
  };
}
