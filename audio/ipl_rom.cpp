// The boot program at $FFC0-$FFFF: clears $01-$EF, signals $AA/$BB on
// ports 0 and 1, then takes blocks of bytes from the console one byte per
// index handshake and finally jumps to the address the console names.
#include <cstdint>

#include "audio/snes_apu.h"

static const uint8_t kIplRom[64] = {
    0xCD, 0xEF,        // FFC0  MOV X,#$EF
    0xBD,              // FFC2  MOV SP,X
    0xE8, 0x00,        // FFC3  MOV A,#$00
    0xC6,              // FFC5  MOV (X),A         ; clear $EF down to $01
    0x1D,              // FFC6  DEC X
    0xD0, 0xFC,        // FFC7  BNE $FFC5
    0x8F, 0xAA, 0xF4,  // FFC9  MOV $F4,#$AA      ; ready: $AA on port 0
    0x8F, 0xBB, 0xF5,  // FFCC  MOV $F5,#$BB      ; and $BB on port 1
    0x78, 0xCC, 0xF4,  // FFCF  CMP $F4,#$CC      ; wait for the console's $CC
    0xD0, 0xFB,        // FFD2  BNE $FFCF
    0x2F, 0x19,        // FFD4  BRA $FFEF
    0xEB, 0xF4,        // FFD6  MOV Y,$F4         ; wait for index 0 (Y = 0)
    0xD0, 0xFC,        // FFD8  BNE $FFD6
    0x7E, 0xF4,        // FFDA  CMP Y,$F4         ; the index this byte expects?
    0xD0, 0x0B,        // FFDC  BNE $FFE9
    0xE4, 0xF5,        // FFDE  MOV A,$F5         ; the byte
    0xCB, 0xF4,        // FFE0  MOV $F4,Y         ; echo the index
    0xD7, 0x00,        // FFE2  MOV [$00]+Y,A     ; store at destination + Y
    0xFC,              // FFE4  INC Y
    0xD0, 0xF3,        // FFE5  BNE $FFDA
    0xAB, 0x01,        // FFE7  INC $01           ; next page of the destination
    0x10, 0xEF,        // FFE9  BPL $FFDA         ; Y - port 0 not negative: wait on
    0x7E, 0xF4,        // FFEB  CMP Y,$F4         ; negative twice: the kick, block over
    0x10, 0xEB,        // FFED  BPL $FFDA
    0xBA, 0xF6,        // FFEF  MOVW YA,$F6       ; ports 2-3: the destination
    0xDA, 0x00,        // FFF1  MOVW $00,YA
    0xBA, 0xF4,        // FFF3  MOVW YA,$F4       ; A = port 0, Y = port 1
    0xC4, 0xF4,        // FFF5  MOV $F4,A         ; echo port 0
    0xDD,              // FFF7  MOV A,Y
    0x5D,              // FFF8  MOV X,A
    0xD0, 0xDB,        // FFF9  BNE $FFD6         ; port 1 non-zero: another block
    0x1F, 0x00, 0x00,  // FFFB  JMP [$0000+X]     ; X = 0: run from the destination
    0xC0, 0xFF,        // FFFE  reset vector $FFC0
};
static_assert(sizeof(kIplRom) == 64);

const uint8_t* QvSnesIplRom() { return kIplRom; }
