// A small SPC700 sound driver, hand-assembled here, that answers a song load
// on the ports the way the game's driver does for the parts a load uses, so
// the song-load routine can run against the reference sound processor.
// Nothing in it comes from the game.
//
// Protocol (ports 0-3 as the SPC700 sees them at $F4-$F7):
// - Main loop: a non-zero port 0 is a command. $10, $11, $14 and $15 start a
//   song load: port 1 = the song (bit 7 clear: not busy), port 0 = the
//   command. Any other command is echoed on port 0 and the input ports are
//   cleared, so the next command is a new write.
// - Upload receive: the first header comes with (command + 1) AND $7F on port
//   0. A header is the destination on ports 2-3 and the kind on port 1; it is
//   answered with the kind on port 1 and the handshake value on port 0. Kind
//   $E0 ends the upload (port 1 = 0, port 0 echoed, input ports cleared) and
//   starts the song.
// - Units: every new value below $80 on port 0 (0 included, the counter wraps
//   $7F -> 0) takes the bytes of ports 1-2 (kind 2) or 1-3 (kind 3) to the
//   destination, which moves on by as much, and is echoed on port 0. Other
//   kinds store nothing. $E0 ends the kind and the next header follows; other
//   values of $80 and above are ignored.
// - Song start: 13 S-DSP writes from a table: FLG $20 (no reset, no mute, no
//   echo writes), DIR $1E (the directory at $1E00, so the entry the load
//   streams to $1E80 is source $20), main volume $7F/$7F, voice 0 with volume
//   $7F/$7F, pitch $1000, source $20, direct gain $7F, KOF 0 and last KON $01.
#pragma once

#include <cstdint>
#include <vector>

#include "support/apu_upload.h"

// Code and table: $0200-$02AB; the entry is $0200.
inline constexpr uint16_t kQvTestSongDriverEntry = 0x0200;
inline constexpr uint16_t kQvTestSongDriverDspTable = 0x0292;
inline constexpr int kQvTestSongDriverDspWrites = 13;
// Direct-page variables (the boot program leaves $00-$EF cleared).
inline constexpr uint16_t kQvTestSongDriverDestination = 0x0000;  // u16, moves on with every byte stored
inline constexpr uint16_t kQvTestSongDriverWidth = 0x0002;        // bytes a unit of the current kind stores
inline constexpr uint16_t kQvTestSongDriverHandshake = 0x0003;    // the last port-0 value taken
inline constexpr uint16_t kQvTestSongDriverCommand = 0x0004;      // the last command seen
inline constexpr uint16_t kQvTestSongDriverCommands = 0x0005;     // commands seen (wraps at 256)
inline constexpr uint16_t kQvTestSongDriverSongs = 0x0006;        // songs started (wraps at 256)

// The driver as six boot-upload blocks: block 0 the code at the entry, blocks
// 1-5 one byte each at $0300-$0304 (the upload needs six).
std::vector<QvTestApuBlock> QvTestSongDriverBlocks();
