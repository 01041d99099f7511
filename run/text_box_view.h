// The text box view: what the text box host prepares for the box renderer.
#pragma once

#include <cstdint>

inline constexpr int32_t kQvRunTextBuffer = 4096;    // converted and expanded text
inline constexpr int32_t kQvRunTextLinesMax = 160;   // lines of a laid-out text
inline constexpr int32_t kQvRunTextSegmentsMax = 40; // choice segments
inline constexpr int32_t kQvRunTextControlsMax = 32; // inline control values
inline constexpr int32_t kQvRunHostMessageMax = 96;  // the host's one-box message
inline constexpr int32_t kQvRunTypeCounters = 5;
inline constexpr int32_t kQvRunPageLines = 4;        // lines of a plain page
inline constexpr int32_t kQvRunBoxTopHigh = 8;       // box top line near the screen's top
inline constexpr int32_t kQvRunBoxTopLow = 131;      // box top line near its bottom

struct QvRunTextBox {
  int32_t open;         // a dialogue box is requested or up and not done
  int32_t hostMessage;  // the box shows the host's own message
  int32_t choice;       // the box is a choice box

  // The string asked for (the host message: table -1, index -(count + 1000))
  // and the one prepared; `prepared` 0 when none is.
  int32_t table, index;
  int32_t prepared;
  int32_t preparedTable, preparedIndex;

  // The prepared text: `text` points into one of the buffers.
  const uint8_t* text;
  int32_t length;
  uint8_t converted[kQvRunTextBuffer];
  uint8_t expanded[kQvRunTextBuffer];
  int32_t controlPositions[kQvRunTextControlsMax];
  int32_t controlValues[kQvRunTextControlsMax];
  int32_t controlCount;
  int32_t controlEnd;

  // The layout.
  int32_t lineStarts[kQvRunTextLinesMax];
  int32_t lineKinds[kQvRunTextLinesMax];
  int32_t lineCount;

  // Choice segments (segment 0 starts at 0).
  int32_t segmentStarts[kQvRunTextSegmentsMax];
  int32_t segmentCount;
  int32_t segment;

  // The current page (plain boxes: lines pageFirst..pageLast).
  int32_t pageFirst, pageLast;
  int32_t pageStart, pageEnd;  // offsets: the page is text[pageStart .. pageEnd)
  int32_t pageChars;
  int32_t morePages;
  // The first page's line records when the box waits: start offset and
  // characters up to the line's end (code 2 not counted).
  int32_t lineRecordStart[kQvRunPageLines];
  int32_t lineRecordChars[kQvRunPageLines];

  // The options of a choice box's last segment (-1, -1, 0 when none).
  int32_t optionFirst, optionLast, optionCount;

  int32_t top;          // the box's top line: 8 or 131
  int32_t revealLimit;  // the game's $0127 (40 without a work RAM)
  int32_t closing;      // $0129 = 13

  // Typewriter counters, reset at every new page, read and advanced by the
  // renderer; the latch of the game's own page turn.
  int32_t typeCounters[kQvRunTypeCounters];
  int32_t pageTurnLatch;

  // The renderer's copies of the open and choice flags.
  int32_t drawOpen;
  int32_t drawChoice;

  // The lead's walking freeze handed on to the field this frame.
  int32_t walkFrozen;

  // Tests: the choice to answer, pages advanced, the select done.
  int32_t answer;
  int32_t pagesAdvanced;
  int32_t selectDone;

  // The host's message: taken from the chest opening, shown until the
  // game's window is idle again.
  uint8_t hostText[kQvRunHostMessageMax];
  int32_t hostLength;
  int32_t hostShown;
  int32_t hostCount;

  // QV_TBTRACE: the last state seen and the counts for the run's summary.
  int32_t traceSeen;
  int32_t traceRequest, traceOpen, trace0129, trace0127;
  int32_t traceBoxes, traceWindows, traceReopened;
};
