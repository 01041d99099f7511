/*
 * Turns the script's dialogue request or a chest's message into the text box of the frame:
 * expanded text, lines, current page or choice segment, answer and drawing flags.
 * QvRunTextBoxFrame drives it: the text is prepared, then page turn, A button, input and headless
 * advance run in that order, with QvRunTextPageState in between because these steps can move the
 * page. What lasts between frames is kept in run->textBox. The window's own progress is in work
 * RAM, above all its state at $7E0129 and its reveal count at $7E0127, which the steps read
 * afresh.
 */
#include "run/text_box_host.h"

#include <cstdio>
#include <cstring>

#include "base/note.h"
#include "data/asset_container.h"
#include "field/chest_open.h"
#include "field/dialogue_window.h"
#include "field/host_field.h"
#include "field/object_access.h"
#include "field/text_expand.h"
#include "field/wram.h"
#include "render/text_font.h"
#include "render/text_layout.h"
#include "run/a_button.h"
#include "run/debug_switches.h"
#include "run/frame_loop.h"
#include "run/not_ported.h"
#include "run/run_record.h"

static constexpr uint32_t kStringKind = 9;  // dialogue strings of the container
static constexpr int32_t kHostOp = 0xBB;    // the op the host message counts as opened by

static QvRunTextBoxHooks g_hooks{};

void QvRunTextBoxHooksSet(const QvRunTextBoxHooks* hooks) {
  g_hooks = hooks ? *hooks : QvRunTextBoxHooks{};
}

void QvRunTextBoxTestReset() { QvRunTextBoxHooksSet(nullptr); }

int QvRunGameOverPending(const QvRun* run) {
  if (g_hooks.gameOverPending) return g_hooks.gameOverPending(g_hooks.user, run);
  // The field frame keeps the flag the battle's return sets.
  return run && run->fieldFrame.gameOver ? 1 : 0;
}

static uint8_t Ram(const QvRun* run, uint32_t addr) { return QvWramRead8(QvFieldWram(run->field), addr); }

static void CountersReset(QvRunTextBox* tb) {
  for (int32_t& c : tb->typeCounters) c = 0;
}

// The characters of a line up to its end (codes 10-12), code 2 not counted.
static int32_t LineChars(const uint8_t* text, int32_t length, int32_t start) {
  int32_t n = 0;
  for (int32_t i = start; i < length; i++) {
    const uint8_t b = text[i];
    if (b >= 10 && b <= 12) break;
    if (b != 2) n++;
  }
  return n;
}

// The line that holds offset `at`.
static int32_t LineOf(const QvRunTextBox* tb, int32_t at) {
  int32_t line = 0;
  for (int32_t k = 1; k < tb->lineCount; k++)
    if (tb->lineStarts[k] <= at) line = k;
  return line;
}

// Splits the text into choice segments after each code 11 and 12.
static void Segment(QvRunTextBox* tb) {
  tb->segmentStarts[0] = 0;
  tb->segmentCount = 1;
  // Two characters, a code 11 and two more characters give the starts 0 and 3. When the table is
  // full, the rest of the text stays in the last segment.
  for (int32_t i = 0; i < tb->length && tb->segmentCount < kQvRunTextSegmentsMax; i++) {
    if (tb->text[i] == 11 || tb->text[i] == 12) tb->segmentStarts[tb->segmentCount++] = i + 1;
  }
}

// The box's top line: by the op that opened it, else by the speaker's
// line on the screen (the lower half gets the box at the top).
static int32_t TopLine(const QvRun* run, int32_t op) {
  if (op == 0xC1 || op == 0xC3) return kQvRunBoxTopHigh;
  if (op == 0xC2 || op == 0xC4) return kQvRunBoxTopLow;
  const QvFieldState* s = run->field;
  // The leader's position stands in when there is no speaker object or it is not visible. A host
  // message has no speaker.
  int32_t speakerY = int32_t(run->leadY);
  const int obj = run->textBox.hostMessage ? -1 : QvFieldDialogueObject(s);
  int visible = 0;
  int32_t y = 0;
  if (obj >= 0 && QvFieldObjDrawInfo(s, obj, &visible, nullptr, nullptr, &y, nullptr) && visible) speakerY = y;
  // Only the low byte counts, so the line wraps: speaker 300 with camera 100 gives 200 and the
  // high box, 160 gives 60 and the low box, and 90, just above the screen, gives 246 and the high
  // box.
  const uint8_t line = uint8_t(uint32_t(speakerY - run->drawCameraY) & 0xFF);
  return line >= 128 ? kQvRunBoxTopHigh : kQvRunBoxTopLow;
}

static void PrepareText(QvRun* run) {
  QvRunTextBox* tb = &run->textBox;
  QvFieldState* s = run->field;
  tb->prepared = 1;
  // This pair is the key that QvRunTextPrepare compares. It is set before the lookup, so a string
  // that is not found is not searched for again on each frame.
  tb->preparedTable = tb->table;
  tb->preparedIndex = tb->index;

  const uint8_t* raw = nullptr;
  uint32_t rawLen = 0;
  if (tb->hostMessage) {
    raw = tb->hostText;
    rawLen = uint32_t(tb->hostLength);
  } else if (tb->table >= 0 && tb->index >= 0 && run->assets) {
    raw = QvAssetRecord(run->assets, kStringKind, uint32_t(tb->table), tb->index, &rawLen);
  }
  tb->controlCount = 0;
  tb->controlEnd = 0;
  for (int32_t k = 0; k < kQvRunTextControlsMax; k++) tb->controlPositions[k] = tb->controlValues[k] = 0;
  // The text points into this same structure, so a plain copy of the structure would still refer
  // to the original's buffer.
  tb->text = tb->expanded;
  tb->length = 0;
  tb->expanded[0] = 0;
  if (raw) {
    const int32_t room = rawLen > uint32_t(kQvRunTextBuffer) ? kQvRunTextBuffer : int32_t(rawLen);
    const int32_t converted = QvTextFromUtf8(raw, room, tb->converted, kQvRunTextBuffer);
    // Expansion comes before the controls are taken out, so their positions are worked out on the
    // expanded text and not on the raw string.
    int32_t expanded = QvFieldTextExpand(tb->converted, converted, reinterpret_cast<char*>(tb->expanded),
                                         kQvRunTextBuffer, s);
    if (expanded < 0) expanded = 0;
    tb->length = QvTextControlsExtract(tb->expanded, expanded, tb->controlPositions, tb->controlValues,
                                       &tb->controlCount, &tb->controlEnd);
    if (tb->length < 0) tb->length = 0;
    if (QvRunDebugEnvGet()->tbText) QvNote("[tbtext] '%.*s'\n", int(tb->length), reinterpret_cast<const char*>(tb->text));
  }

  QvTextFont font{};
  if (run->textFont) QvTextFontFrom(&font, run->textFont, run->textFontSize);
  tb->lineStarts[0] = 0;
  tb->lineKinds[0] = kQvTextPageNone;
  // A string that was not found still gives one empty line, which keeps the page code's line index
  // valid.
  tb->lineCount = raw ? QvTextLayout(&font, tb->text, tb->length, tb->lineStarts, tb->lineKinds, kQvRunTextLinesMax) : 1;
  if (tb->lineCount < 1) tb->lineCount = 1;

  tb->segmentStarts[0] = 0;
  tb->segmentCount = 1;
  // A choice needs at least one indented line to choose from; without one the box is treated as
  // plain text and pages by lines.
  if (tb->choice) {
    if (QvTextIndentedLines(tb->text, 0, tb->length) > 0) Segment(tb);
    else tb->choice = 0;
  }

  tb->segment = 0;
  tb->pageFirst = 0;
  tb->pagesAdvanced = 0;
  tb->selectDone = 0;
  CountersReset(tb);

  QvWram* w = QvFieldWram(s);
  // When the window is already in state 7 as new text arrives, the line records are filled here.
  // Records past the last line get the text's end and zero characters.
  if (QvWramRead8(w, 0x7E0129) == 7) {
    for (int32_t k = 0; k < kQvRunPageLines; k++) {
      const bool has = k < tb->lineCount;
      tb->lineRecordStart[k] = has ? tb->lineStarts[k] : tb->length;
      tb->lineRecordChars[k] = has ? LineChars(tb->text, tb->length, tb->lineStarts[k]) : 0;
    }
    QvWramWrite8(w, 0x7E0215, tb->segmentCount > 1 ? 11 : 0);
  }

  // Only a headless run starts from the command line's choice; an interactive one starts at the
  // first option.
  tb->answer = run->cl.headless ? run->cl.choice : 0;
  tb->top = TopLine(run, tb->hostMessage ? kHostOp : QvFieldDialogueOp(s));
}

void QvRunTextPrepare(QvRun* run) {
  QvRunTextBox* tb = &run->textBox;
  QvFieldState* s = run->field;
  QvWram* w = QvFieldWram(s);
  int32_t table = 0, index = 0;
  const int request = QvFieldDialogueRequest(s, &table, &index);
  int open = request && !QvFieldDialogueDone(s);

  // The chest's message, once the opening has left it.
  if (QvFieldChestMessageWaiting()) {
    int32_t length = 0;
    const char* text = QvFieldChestMessageText(&length);
    if (length < 0) length = 0;
    // One byte is kept back for the closing zero.
    if (length > kQvRunHostMessageMax - 1) length = kQvRunHostMessageMax - 1;
    memcpy(tb->hostText, text, size_t(length));
    tb->hostText[length] = 0;
    tb->hostLength = length;
    tb->hostShown = 1;
    tb->hostCount = int32_t(QvFieldChestMessageCount());
    // Reported only after the copy, so the box no longer depends on the chest's own text.
    QvFieldChestMessageTaken();
  } else if (tb->hostShown && QvWramRead8(w, 0x7E0129) == 0) {
    // The message ends when the window is back at state 0. This branch is passed over on the frame
    // a message arrives, or the new message would be dropped before its window had opened.
    tb->hostShown = 0;
    tb->hostLength = 0;
  }

  tb->hostMessage = 0;
  // A script request goes before a chest message, which stays stored and can show once the request
  // is gone.
  if (!request && tb->hostShown) {
    open = 1;
    tb->hostMessage = 1;
    table = -1;
    // The message count goes into the key, so a new chest message is prepared even if the last one
    // is still open: count 3 gives -1003, count 4 gives -1004. The table -1 marks it as no
    // container string.
    index = -(tb->hostCount + 1000);
  }
  tb->open = open;
  tb->table = table;
  tb->index = index;
  tb->choice = tb->hostMessage ? 0 : QvFieldDialogueHasChoice(s) ? 1 : 0;

  // The text is prepared only on opening or when the key changes; doing so on each frame would
  // throw the reader back to the first page.
  if (open && (!tb->prepared || table != tb->preparedTable || index != tb->preparedIndex)) {
    PrepareText(run);
  } else if (open) {
    // The choice flag was read from the script again above, so the test that PrepareText made has
    // to be repeated here.
    if (tb->choice && QvTextIndentedLines(tb->text, 0, tb->length) <= 0) tb->choice = 0;
  } else {
    // Forgetting the text makes the same string start from its first page when it is asked for
    // again.
    tb->prepared = 0;
  }

  tb->revealLimit = w ? QvWramRead8(w, 0x7E0127) : 40;
  tb->closing = QvWramRead8(w, 0x7E0129) == 13 ? 1 : 0;
  tb->drawOpen = tb->open;
  // While the window closes in state 13 the last choice flag is kept, so the closing box does not
  // change its form.
  if (tb->open) tb->drawChoice = tb->choice;
  else if (!tb->closing) tb->drawChoice = 0;
}

// Works out the page afresh from the segment or the first line, clamping both, so calling it again
// with nothing changed gives the same page.
void QvRunTextPageState(QvRun* run) {
  QvRunTextBox* tb = &run->textBox;
  if (!tb->text) {
    tb->text = tb->expanded;
    tb->length = 0;
  }
  if (tb->lineCount < 1) {
    tb->lineCount = 1;
    tb->lineStarts[0] = 0;
    tb->lineKinds[0] = kQvTextPageNone;
  }
  if (tb->segmentCount < 1) {
    tb->segmentCount = 1;
    tb->segmentStarts[0] = 0;
  }
  tb->optionFirst = tb->optionLast = -1;
  tb->optionCount = 0;
  if (tb->choice) {
    if (tb->segment < 0) tb->segment = 0;
    if (tb->segment >= tb->segmentCount) tb->segment = tb->segmentCount - 1;
    tb->pageStart = tb->segmentStarts[tb->segment];
    tb->pageEnd = tb->segment + 1 < tb->segmentCount ? tb->segmentStarts[tb->segment + 1] : tb->length;
    tb->pageFirst = LineOf(tb, tb->pageStart);
    // The end offset already belongs to the next segment, so the last line is looked up one
    // character earlier.
    tb->pageLast = tb->pageEnd > tb->pageStart ? LineOf(tb, tb->pageEnd - 1) : tb->pageFirst;
    if (tb->pageLast < tb->pageFirst) tb->pageLast = tb->pageFirst;
    tb->morePages = tb->segment + 1 < tb->segmentCount ? 1 : 0;
    int32_t first = 0, last = 0;
    // Options exist only on the last segment; earlier ones are text to page through. A range of 1
    // to 3 gives three options.
    if (!tb->morePages && QvFieldDialogueChoiceRange(run->field, &first, &last)) {
      tb->optionFirst = first;
      tb->optionLast = last;
      tb->optionCount = last - first + 1;
    }
  } else {
    if (tb->pageFirst < 0) tb->pageFirst = 0;
    if (tb->pageFirst >= tb->lineCount) tb->pageFirst = tb->lineCount - 1;
    int32_t last = tb->pageFirst;
    // The page grows until a line carries a page kind of its own or the box is full.
    while (last + 1 < tb->lineCount && tb->lineKinds[last + 1] == kQvTextPageNone &&
           last - tb->pageFirst + 1 < kQvRunPageLines)
      last++;
    tb->pageLast = last;
    tb->pageStart = tb->lineStarts[tb->pageFirst];
    tb->pageEnd = last + 1 < tb->lineCount ? tb->lineStarts[last + 1] : tb->length;
    tb->morePages = last + 1 < tb->lineCount ? 1 : 0;
  }
  // The clamps keep the start at or before the end, and both within the text, before the
  // characters are counted.
  if (tb->pageEnd > tb->length) tb->pageEnd = tb->length;
  if (tb->pageStart > tb->pageEnd) tb->pageStart = tb->pageEnd;
  tb->pageChars = QvTextCharCount(tb->text, tb->pageStart, tb->pageEnd);
}

// Does not check that a page follows; the caller looks at morePages first. The latch keeps
// QvRunTextPageTurn from turning a second time while the window is in states 8 to 12.
void QvRunTextPageNext(QvRunTextBox* tb) {
  if (tb->choice) tb->segment++;
  else tb->pageFirst = tb->pageLast + 1;
  CountersReset(tb);
  tb->pageTurnLatch = 1;
}

void QvRunTextPageTurn(QvRun* run) {
  QvRunTextBox* tb = &run->textBox;
  const uint8_t state = Ram(run, 0x7E0129);
  // States 8 to 12 are one page turn. Leaving them clears the latch, so a pass through 8, 9 and 10
  // moves the page once and the next pass can move it again.
  if (state < 8 || state > 12) {
    tb->pageTurnLatch = 0;
    return;
  }
  if (!tb->pageTurnLatch && tb->open && !tb->choice && tb->morePages) {
    tb->pageFirst = tb->pageLast + 1;
    CountersReset(tb);
  }
  tb->pageTurnLatch = 1;
}

void QvRunTextBoxInput(QvRun* run, QvFrameLoop* loop) {
  QvFieldState* s = run->field;
  if (!s || QvRunGameOverPending(run)) return;
  QvRunTextBox* tb = &run->textBox;
  QvWram* w = QvFieldWram(s);
  const int allowed = run->lead.fieldInputAllowed;
  if (allowed && (QvWramRead8(w, 0x7E00F6) & 1)) {
    const uint8_t window = QvWramRead8(w, 0x7E0126);
    // XOR with 3 swaps 1 and 2. Zero is left alone, since it would become 3.
    if (window != 0) QvWramWrite8(w, 0x7E0126, window ^ 3u);
  }
  if (QvWramRead8(w, 0x7E0162) != 0 && allowed)
    QvFieldDialogueInput(s, loop ? loop->edges.a : 0, loop ? loop->edges.up : 0, loop ? loop->edges.down : 0);
  const uint8_t cursor = QvWramRead8(w, 0x7E0163), first = QvWramRead8(w, 0x7E0164);
  // The answer counts from the first option: cursor 2 with first option 1 gives 1. A cursor of 4,
  // one with the high bit set or one before the first option leaves the last answer standing.
  if (cursor != 4 && !(cursor & 0x80) && cursor >= first) tb->answer = int32_t(cursor) - int32_t(first);
  // Chooses once for each prepared text, and only with the window in state 7 and options on the
  // current page.
  if (run->cl.headless && run->cl.select && !tb->selectDone && QvWramRead8(w, 0x7E0129) == 7 &&
      tb->optionCount > 0) {
    QvFieldDialogueChoose(s, tb->answer);
    tb->selectDone = 1;
  }
}

void QvRunTextHeadlessAdvance(QvRun* run) {
  QvRunTextBox* tb = &run->textBox;
  QvFieldState* s = run->field;
  if (!s || !run->cl.headless) return;
  QvWram* w = QvFieldWram(s);
  const int waiting = tb->open && QvWramRead8(w, 0x7E0129) == 7;
  if (!waiting) return;
  const int32_t frame = int32_t(run->frame);
  // True on frames 23, 47, 71 and so on. Adding 24 keeps the remainder positive should the frame
  // number be negative.
  const int autoFrame = QvRunDebugEnvGet()->tbAutoAdv && (frame % 24 + 24) % 24 == 23;
  // With a page setting of 2 the first two pages are turned as soon as the window waits; after
  // that only the automatic frames turn more.
  if (tb->morePages && (tb->pagesAdvanced < run->cl.page || autoFrame)) {
    QvRunTextPageNext(tb);
    tb->pagesAdvanced++;
    // QvRunTextPageNext moves only this box's page, so the field's dialogue has to be told as
    // well.
    QvFieldDialogueAdvance(s);
  } else if (autoFrame && !tb->morePages && QvWramRead8(w, 0x7E0127) > 39) {
    // The box is dismissed only from its last page and with a reveal count of at least 40.
    QvWramWrite8(w, 0x7E0134, 0);
    QvWramWrite8(w, 0x7E0135, 0);
    QvFieldDialogueDismiss(s);
  }
}

void QvRunTextTrace(QvRun* run) {
  QvRunTextBox* tb = &run->textBox;
  const int32_t request = QvFieldDialogueRequest(run->field, nullptr, nullptr) ? 1 : 0;
  const int32_t window = Ram(run, 0x7E0129), reveal = Ram(run, 0x7E0127);
  // Counts the change from no request to a request; one already present on the first traced frame
  // counts too. These counters run even when printing is off.
  if (request && (!tb->traceSeen || !tb->traceRequest)) tb->traceBoxes++;
  if (window != 0 && (!tb->traceSeen || tb->trace0129 == 0)) tb->traceWindows++;
  // Going from 13 straight to another state, without reaching 0, means the window reopened before
  // it had closed.
  if (tb->traceSeen && tb->trace0129 == 13 && window != 0 && window != 13) tb->traceReopened++;
  const bool changed = !tb->traceSeen || request != tb->traceRequest || tb->open != tb->traceOpen ||
                       window != tb->trace0129 || reveal != tb->trace0127;
  if (changed && QvRunDebugEnvGet()->tbTrace)
    printf("tbtrace: f%-4d vmTb=%d $0129=%02X $0127=%02X | tbActive=%d tbAnim=%d tbClose=%d\n",
           int(int32_t(run->frame)), int(request), unsigned(window), unsigned(reveal), int(tb->open),
           int(tb->typeCounters[0]), int(tb->closing));
  // The new values are stored after the comparisons above, which need those of the frame before.
  tb->traceSeen = 1;
  tb->traceRequest = request;
  tb->traceOpen = tb->open;
  tb->trace0129 = window;
  tb->trace0127 = reveal;
}

void QvRunTextBoxFrame(QvRun* run, QvFrameLoop* loop) {
  if (!run) return;
  QvRunDebugEnvRead();
  QvRunTextBox* tb = &run->textBox;
  if (!QvFieldWram(run->field)) {
    // No location, no script: no box can be asked for.
    tb->open = tb->hostMessage = tb->choice = 0;
    tb->prepared = 0;
    tb->drawOpen = tb->drawChoice = 0;
    return;
  }
  QvRunTextPrepare(run);
  QvRunTextPageState(run);
  if (run->field) {
    // The freeze is latched and read before the A button and input steps, which could change the
    // dialogue it depends on.
    QvFieldFreezeLatch(run->field);
    tb->walkFrozen = run->lead.fieldInputAllowed ? QvFieldInputFrozen(run->field) : 0;
  }
  QvRunTextPageTurn(run);
  QvRunTextPageState(run);
  QvRunAButton(run, loop);
  QvRunTextPageState(run);
  QvRunTextBoxInput(run, loop);
  QvRunTextPageState(run);
  QvRunTextHeadlessAdvance(run);
  QvRunTextPageState(run);
  QvRunTextTrace(run);
  // QvRunTextPageState limits the segment only for a choice, so a plain box is covered here. The
  // count is at least 1 by now, so the upper limit is never negative.
  if (tb->segment >= tb->segmentCount) tb->segment = tb->segmentCount - 1;
  if (tb->segment < 0) tb->segment = 0;
}
