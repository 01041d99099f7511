// What the command line asked for: the block at the head of the run record.
// The option parse fills it; start-up then reads and amends it (the start
// scene rules, the test capture, the flag validity and the frame bias).
#pragma once

#include <cstdint>

inline constexpr const char* kQvRunTestCaptureDefault = "saves/battle_re/brux_t0.raw.wram";
inline constexpr int32_t kQvRunTestCaptureSize = 131072;

struct QvRunCommandLine {
  const char* assetPath;     // "--assets", "--datonly"
  const char* selftestPath;  // "--selftest"
  const char* flagPath;      // "--loadflags"
  int32_t spriteTest;        // "--sprtest"
  int32_t descTest;          // "--desctest"
  const char* walkScript;    // "--walkscript", "--walkpipe" (""), "--walkfile" (the file's text)
  int32_t walkPipe;          // "--walkpipe"
  const char* playPath;      // "--play"
  int32_t startScene;        // "--scene"; 1 by default
  int32_t headless;          // "--selftest", "--reentertest", "--battletest", "--menutest"
  int32_t talkObject;        // "--talk"; -1 none
  int32_t goToExit;          // "--gotoexit"
  int32_t frameLimit;        // "--frames", "--tframes"
  int32_t page;              // "--page"
  int32_t choice;            // "--choose"
  int32_t select;            // "--select"
  int32_t startX, startY;    // "--at"; -1, -1 none
  int32_t showPriority;      // "--showprio"
  int32_t worldTest;         // "--worldtest"
  char walkDirection;        // "--walktest": the argument's first character; 0 none
  int32_t reenterLocation;   // "--reentertest"; -1 none
  int32_t newGame;           // "--newgame"
  int32_t sceneGiven;        // "--scene"; set by "--loadstate"
  int32_t boot;              // "--boot"; set by the fresh-start rule
  const char* wramCapturePath;  // "--loadwram"
  const char* statePath;        // "--loadstate"
  int32_t battleTest;           // "--battletest"
  int32_t menuTest;             // "--menutest"
  const char* testCapturePath;  // the optional path of "--battletest" / "--menutest"
  uint8_t* testCapture;         // 131,072 bytes read at start-up, or null
  int32_t flagsValid;           // the start flag block holds real flags
  int32_t frameBias;            // -91 for the fresh start, else 0
  // Beyond the block's own fields: the walk file's text is the one buffer the
  // parse allocates (freed with the block), and two switches the parse turns on.
  char* walkFileText;
  int32_t itemDemo;   // "--itemdemo"
  int32_t wramLife;   // "--wramlife"
};

// The block's defaults (before any option is parsed); frees the walk file's
// text of an earlier parse and the test capture read after it.
void QvRunCommandLineReset(QvRunCommandLine* cl);
