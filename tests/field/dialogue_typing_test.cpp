// The dialogue typing step: one character a call, and the stops it asks of
// the window at timed waits, line breaks, page ends and the end of the text.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "field/dialogue_typing.h"
#include "field/dialogue_window.h"
#include "field/field_state.h"
#include "field/vm.h"
#include "field/wram.h"
#include "support/op_run.h"
#include "support/temp_files.h"

namespace {

class DialogueTyping : public testing::Test {
 protected:
  QvTestNotes notes;
  void SetUp() override {
    QvFieldEngineReset();
    QvVmRoutesDefaults(QvVmRoutesGet());
    QvVmTraceTestReset();
  }
};

constexpr uint8_t kBreak = 10, kPageWait = 11, kPageEnd = 12, kSpace = 2;

struct Wait {
  int32_t at, seconds;
};

// A record holding `text` as one plain page of `chars` characters.
std::unique_ptr<QvRunDialogue> Record(const std::vector<uint8_t>& text, int32_t chars) {
  auto d = std::make_unique<QvRunDialogue>();
  memset(d.get(), 0, sizeof(QvRunDialogue));
  if (!text.empty()) memcpy(d->text, text.data(), text.size());
  d->length = int32_t(text.size());
  d->pageEnd = d->length;
  d->choicePageEnd = d->length;
  d->pageChars = chars;
  QvRunDialogueTypingReset(d.get());
  return d;
}

void SetWaits(QvRunDialogue* d, const std::vector<Wait>& waits) {
  for (size_t k = 0; k < waits.size(); k++) {
    d->waitAt[k] = waits[k].at;
    d->waitSeconds[k] = waits[k].seconds;
  }
  d->waitCount = int32_t(waits.size());
}

struct Poke {
  uint32_t addr;
  uint8_t v;
};

// The typing's own progress, compared whole.
struct Progress {
  int32_t typed, waitNext, breakPending, breakAt, cursorAt, cursorCount;
};

void ExpectProgress(const QvRunDialogue* d, const Progress& want) {
  EXPECT_EQ(d->typed, want.typed);
  EXPECT_EQ(d->waitNext, want.waitNext);
  EXPECT_EQ(d->breakPending, want.breakPending);
  EXPECT_EQ(d->breakAt, want.breakAt);
  EXPECT_EQ(d->cursorAt, want.cursorAt);
  EXPECT_EQ(d->cursorCount, want.cursorCount);
}

// The window as every case finds it: printing on line 1, a stale stop code,
// wait counter and wait seconds, so that each operation shows in the bytes.
const Poke kPrinting[] = {{0x7E0129, 6}, {0x7E0131, 1}, {0x7E0136, 0}, {0x7E0134, 7},
                          {0x7E0135, 0}, {0x7E0215, 4}, {0x7E0216, 9}};

struct CallCase {
  const char* name;
  std::vector<uint8_t> text;
  int32_t chars;
  void (*setup)(QvRunDialogue* d);  // null: the record as built
  std::vector<Poke> after;          // every byte of the image the call changes
  Progress progress;
};

// ---- What one call leaves ----

const CallCase kCalls[] = {
    {"the first character is typed and shown", {'a', 'b'}, 2, nullptr, {{0x7E0136, 1}}, {1, 0, 0, -1, 0, 1}},
    {"the next character widens the cursor", {'a', 'b'}, 2, [](QvRunDialogue* d) { d->typed = 1; },
     {{0x7E0136, 1}}, {2, 0, 0, -1, 0, 2}},
    {"a text that starts with a line break stops once at it", {kBreak, 'a'}, 1, nullptr, {{0x7E0136, 1}},
     {0, 0, 1, 0, -1, 0}},
    {"the pending break moves the printer a line and types the next character", {kBreak, 'a'}, 1,
     [](QvRunDialogue* d) {
       d->breakAt = 0;
       d->breakPending = 1;
       d->cursorAt = 0;
       d->cursorCount = 3;
     },
     {{0x7E0131, 2}, {0x7E0136, 1}}, {1, 0, 0, 0, 1, 1}},
    {"a break already handled is passed without a line code", {'a', kBreak, 'b'}, 2,
     [](QvRunDialogue* d) {
       d->typed = 1;
       d->breakAt = 1;
       d->cursorAt = 0;
       d->cursorCount = 1;
     },
     {{0x7E0136, 1}}, {2, 0, 0, 1, 2, 1}},
    {"a wait at offset 0 comes before the first character", {'a', 'b'}, 2,
     [](QvRunDialogue* d) { SetWaits(d, {{0, 3}}); },
     {{0x7E0129, 7}, {0x7E0215, 3}, {0x7E0216, 3}, {0x7E0134, 45}, {0x7E0136, 1}}, {0, 1, 0, -1, -1, 0}},
    {"a wait behind a line break is served after the line code", {'a', kBreak, 'b'}, 2,
     [](QvRunDialogue* d) {
       SetWaits(d, {{2, 1}, {2, 4}});
       d->typed = 1;
       d->breakAt = 1;
       d->breakPending = 1;
       d->cursorAt = 0;
       d->cursorCount = 1;
     },
     {{0x7E0131, 2}, {0x7E0129, 7}, {0x7E0215, 3}, {0x7E0216, 1}, {0x7E0134, 15}, {0x7E0136, 1}},
     {1, 1, 0, 1, -1, 0}},
    {"spaces of code 2 count neither as typed nor in the cursor", {'a', kSpace, kSpace, 'b'}, 2,
     [](QvRunDialogue* d) { d->typed = 1; }, {{0x7E0136, 1}}, {2, 0, 0, -1, 0, 2}},
    {"a line break behind uncounted spaces still takes its call", {'a', kSpace, kBreak, 'b'}, 2,
     [](QvRunDialogue* d) { d->typed = 1; }, {{0x7E0136, 1}}, {1, 0, 1, 2, -1, 0}},
    {"a line break past the page's end takes no call of its own", {'a', kPageEnd, kBreak, 'b'}, 2,
     [](QvRunDialogue* d) {
       d->typed = 1;
       d->pageEnd = 1;
     },
     {{0x7E0136, 1}}, {2, 0, 0, -1, 3, 1}},
    {"the typing stands no further than the page's end", {'a', 'b', kPageEnd, 'c', 'd'}, 5,
     [](QvRunDialogue* d) {
       d->typed = 3;
       d->pageEnd = 2;
     },
     {{0x7E0136, 1}}, {4, 0, 0, -1, 3, 1}},
    {"the cursor starts after the page code before it", {'a', kPageEnd, 'b', 'c'}, 2,
     [](QvRunDialogue* d) {
       d->pageStart[0] = 0;
       d->typed = 2;
       d->pageChars = 3;
     },
     {{0x7E0136, 1}}, {3, 0, 0, -1, 2, 2}},
    {"the last page without auto-close stops with code 0", {'a', 'b'}, 2, [](QvRunDialogue* d) { d->typed = 2; },
     {{0x7E0129, 7}, {0x7E0136, 0x81}, {0x7E0134, 0xFF}, {0x7E0135, 0xFF}, {0x7E0215, 0}}, {2, 0, 0, -1, -1, 0}},
    {"an auto-closing text ends on a wait without seconds", {'a', 'b'}, 2,
     [](QvRunDialogue* d) {
       d->typed = 2;
       d->autoClose = 1;
     },
     {{0x7E0129, 7}, {0x7E0136, 0x81}, {0x7E0215, 3}, {0x7E0216, 0}}, {2, 0, 0, -1, -1, 0}},
    {"a page that ended at a code 11 stops with code 10", {'a', kPageWait, 'b'}, 1,
     [](QvRunDialogue* d) {
       d->typed = 1;
       d->pageEnd = 2;
       d->morePages = 1;
       d->pageKinds[1] = 2;
       d->pageKind = 1;
     },
     {{0x7E0129, 7}, {0x7E0136, 0x81}, {0x7E0215, 10}}, {1, 0, 0, -1, -1, 0}},
    {"a page that ended at a code 12 stops with code 11", {'a', kPageEnd, 'b'}, 1,
     [](QvRunDialogue* d) {
       d->typed = 1;
       d->pageEnd = 2;
       d->morePages = 1;
       d->pageKinds[1] = 1;
       d->pageKind = 1;
     },
     {{0x7E0129, 7}, {0x7E0136, 0x81}, {0x7E0134, 0xFF}, {0x7E0135, 0xFF}, {0x7E0215, 11}}, {1, 0, 0, -1, -1, 0}},
    {"any other page kind stops with code 11", {'a', 'b'}, 1,
     [](QvRunDialogue* d) {
       d->typed = 1;
       d->pageEnd = 1;
       d->morePages = 1;
       d->pageKinds[200] = 0x80;
       d->pageKind = 200;
     },
     {{0x7E0129, 7}, {0x7E0136, 0x81}, {0x7E0134, 0xFF}, {0x7E0135, 0xFF}, {0x7E0215, 11}}, {1, 0, 0, -1, -1, 0}},
    {"a page that filled its lines stops with code 5", {'a', 'b'}, 1,
     [](QvRunDialogue* d) {
       d->typed = 1;
       d->pageEnd = 1;
       d->morePages = 1;
       d->pageKinds[1] = 0;
       d->pageKinds[0] = 2;  // another page's kind
       d->pageKind = 1;
     },
     {{0x7E0129, 7}, {0x7E0136, 0x81}, {0x7E0215, 5}}, {1, 0, 0, -1, -1, 0}},
    {"a choice box with more pages always stops with code 11", {'a', kPageWait, 'b'}, 1,
     [](QvRunDialogue* d) {
       d->choice = 1;
       d->typed = 1;
       d->choicePageEnd = 2;
       d->pageEnd = 3;  // the plain box's fields are not read
       d->morePages = 1;
       d->pageKinds[1] = 2;
       d->pageKind = 1;
     },
     {{0x7E0129, 7}, {0x7E0136, 0x81}, {0x7E0134, 0xFF}, {0x7E0135, 0xFF}, {0x7E0215, 11}}, {1, 0, 0, -1, -1, 0}},
    {"a choice box types from its own page start", {'x', 'y', kBreak, 'a', 'b'}, 2,
     [](QvRunDialogue* d) {
       d->choice = 1;
       d->page = 0;
       d->choicePage = 1;
       d->choicePageStart[1] = 3;
       d->pageStart[1] = 0;
       d->typed = 1;
     },
     {{0x7E0136, 1}}, {2, 0, 0, -1, 3, 2}},
    {"the page codes behind the last character are passed before a wait is looked for",
     {'a', kPageEnd, 'b'}, 1,
     [](QvRunDialogue* d) {
       SetWaits(d, {{2, 1}});
       d->typed = 1;
       d->pageEnd = 2;
       d->morePages = 1;
     },
     {{0x7E0129, 7}, {0x7E0215, 3}, {0x7E0216, 1}, {0x7E0134, 15}, {0x7E0136, 1}}, {1, 1, 0, -1, -1, 0}},
    {"a wait past the end of the text is never served", {'a', 'b'}, 2,
     [](QvRunDialogue* d) {
       SetWaits(d, {{9, 2}});
       d->typed = 2;
     },
     {{0x7E0129, 7}, {0x7E0136, 0x81}, {0x7E0134, 0xFF}, {0x7E0135, 0xFF}, {0x7E0215, 0}}, {2, 0, 0, -1, -1, 0}},
    {"a text that ends before its count types on past its end", {'a', 'b'}, 4,
     [](QvRunDialogue* d) { d->typed = 2; }, {{0x7E0136, 1}}, {3, 0, 0, -1, 0, 2}},
    {"a text that ends before its count stops once the count is typed", {'a', 'b'}, 4,
     [](QvRunDialogue* d) { d->typed = 4; },
     {{0x7E0129, 7}, {0x7E0136, 0x81}, {0x7E0134, 0xFF}, {0x7E0135, 0xFF}, {0x7E0215, 0}}, {4, 0, 0, -1, -1, 0}},
    {"a typed count past the page's stops the page", {'a', 'b'}, 1, [](QvRunDialogue* d) { d->typed = 5; },
     {{0x7E0129, 7}, {0x7E0136, 0x81}, {0x7E0134, 0xFF}, {0x7E0135, 0xFF}, {0x7E0215, 0}}, {5, 0, 0, -1, -1, 0}},
    {"an empty text ends at once", {}, 0, nullptr,
     {{0x7E0129, 7}, {0x7E0136, 0x81}, {0x7E0134, 0xFF}, {0x7E0135, 0xFF}, {0x7E0215, 0}}, {0, 0, 0, -1, -1, 0}},
    {"an empty text with characters to type shows none", {}, 1, nullptr, {{0x7E0136, 1}}, {1, 0, 0, -1, 0, 0}},
    {"a page that starts at a wrapped word holds the cursor to its start", {'x', ' ', 'a', 'b'}, 2,
     [](QvRunDialogue* d) {
       d->pageStart[0] = 2;
       d->typed = 1;
     },
     {{0x7E0136, 1}}, {2, 0, 0, -1, 2, 2}},
    {"a page as far in as the layout's last line is typed", {'a', kPageEnd, 'b', 'c'}, 2,
     [](QvRunDialogue* d) {
       d->page = 159;  // a page a line: the layout holds 160
       d->pageStart[159] = 2;
       d->typed = 1;
     },
     {{0x7E0136, 1}}, {2, 0, 0, -1, 2, 2}},
    {"page offsets past the text are held to its end", {'a', 'b'}, 1,
     [](QvRunDialogue* d) {
       d->pageStart[0] = 50;
       d->pageEnd = 60;
     },
     {{0x7E0136, 1}}, {1, 0, 0, -1, 2, 0}},
    {"negative page offsets are held to the start", {'a', 'b'}, 2,
     [](QvRunDialogue* d) {
       d->pageStart[0] = -5;
       d->pageEnd = -1;
     },
     {{0x7E0136, 1}}, {1, 0, 0, -1, 0, 1}},
    {"a page kind index outside the layout reads as 0", {'a'}, 1,
     [](QvRunDialogue* d) {
       d->typed = 1;
       d->morePages = 1;
       d->pageKind = kQvDialogueKindsMax;
     },
     {{0x7E0129, 7}, {0x7E0136, 0x81}, {0x7E0215, 5}}, {1, 0, 0, -1, -1, 0}},
    {"a wait index outside the list serves no wait", {'a', 'b'}, 2,
     [](QvRunDialogue* d) {
       SetWaits(d, {{0, 1}});
       d->waitNext = -1;
     },
     {{0x7E0136, 1}}, {1, -1, 0, -1, 0, 1}},
    {"a wait count past the list is held to it", {'a', 'b'}, 2,
     [](QvRunDialogue* d) {
       d->waitCount = 1000;
       d->waitNext = kQvDialogueWaitsMax;
     },
     {{0x7E0136, 1}}, {1, kQvDialogueWaitsMax, 0, -1, 0, 1}},
    {"a negative length is an empty text", {'a', 'b'}, 1,
     [](QvRunDialogue* d) { d->length = -3; }, {{0x7E0136, 1}}, {1, 0, 0, -1, 0, 0}},
    {"a length past the buffer is held to it", {}, 3,
     [](QvRunDialogue* d) {
       d->text[kQvDialogueTextMax - 1] = 'z';
       d->length = 1 << 30;
       d->pageStart[0] = kQvDialogueTextMax - 1;
       d->pageEnd = 1 << 30;
       d->typed = 1;
     },
     {{0x7E0136, 1}}, {2, 0, 0, -1, kQvDialogueTextMax - 1, 1}},
};

TEST_F(DialogueTyping, EachCallChangesExactlyItsBytesAndProgress) {
  for (const CallCase& c : kCalls) {
    SCOPED_TRACE(c.name);
    QvTestOpRun t({0xB2});
    ASSERT_TRUE(t.s);
    for (const Poke& p : kPrinting) t.Set(p.addr, p.v);
    auto d = Record(c.text, c.chars);
    if (c.setup) c.setup(d.get());
    std::vector<uint8_t> want = t.Image();
    for (const Poke& p : c.after) want[p.addr - kQvWramBase] = p.v;
    QvFieldDialogueTypeStep(t.s, d.get());
    const std::vector<uint8_t> got = t.Image();
    for (size_t i = 0; i < want.size(); i++)
      EXPECT_EQ(int(got[i]), int(want[i])) << std::hex << "$" << (kQvWramBase + i);
    ExpectProgress(d.get(), c.progress);
  }
}

// ---- When the step does nothing ----

TEST_F(DialogueTyping, DoesNothingWithoutAPrintingWindow) {
  QvFieldDialogueTypeStep(nullptr, nullptr);
  auto d = Record({'a', 'b'}, 2);
  QvFieldDialogueTypeStep(nullptr, d.get());
  ExpectProgress(d.get(), {0, 0, 0, -1, -1, 0});

  struct Case {
    const char* name;
    uint8_t state;
    void (*setup)(QvTestOpRun& t, QvRunDialogue* d);
  };
  const Case cases[] = {
      {"no record", 6, nullptr},
      {"window idle", 0, nullptr},
      {"window growing", 5, nullptr},
      {"window waiting", 7, nullptr},
      {"window turning the page", 9, nullptr},
      {"window closing", 13, nullptr},
      {"a plain page past the starts", 6, [](QvTestOpRun&, QvRunDialogue* r) { r->page = kQvDialoguePagesMax; }},
      {"a negative plain page", 6, [](QvTestOpRun&, QvRunDialogue* r) { r->page = -1; }},
      {"a choice page past the starts", 6,
       [](QvTestOpRun&, QvRunDialogue* r) {
         r->choice = 1;
         r->choicePage = kQvDialoguePagesMax;
       }},
      {"the call after a timed wait ran out", 7,
       [](QvTestOpRun& t, QvRunDialogue*) {
         t.Set(0x7E0215, 3);
         t.Set(0x7E0216, 2);
         t.Set16(0x7E0134, 0);
         QvFieldDialogueStep(t.s);  // back to printing, continued
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QvTestOpRun t({0xB2});
    ASSERT_TRUE(t.s);
    t.Set(0x7E0129, c.state);
    auto r = Record({'a', 'b'}, 2);
    SetWaits(r.get(), {{0, 1}});
    if (c.setup) c.setup(t, r.get());
    const std::vector<uint8_t> before = t.Image();
    std::vector<uint8_t> record(sizeof(QvRunDialogue));
    memcpy(record.data(), r.get(), record.size());
    QvFieldDialogueTypeStep(t.s, strcmp(c.name, "no record") == 0 ? nullptr : r.get());
    EXPECT_TRUE(t.Image() == before);
    EXPECT_EQ(memcmp(record.data(), r.get(), record.size()), 0);
  }

  // A state without an image.
  QvTestOpRun t({0xB2});
  ASSERT_TRUE(t.s);
  QvWram* w = t.s->wram;
  t.s->wram = nullptr;
  QvFieldDialogueTypeStep(t.s, d.get());
  t.s->wram = w;
  ExpectProgress(d.get(), {0, 0, 0, -1, -1, 0});
}

TEST_F(DialogueTyping, ResetStartsANewTextAndKeepsItsLayout) {
  auto d = Record({'a', kBreak, 'b'}, 2);
  d->pageStart[1] = 2;
  d->typed = 7;
  d->waitNext = 3;
  d->breakPending = 1;
  d->breakAt = 1;
  d->cursorAt = 2;
  d->cursorCount = 4;
  QvRunDialogueTypingReset(d.get());
  ExpectProgress(d.get(), {0, 0, 0, -1, -1, 0});
  EXPECT_EQ(d->length, 3);
  EXPECT_EQ(d->text[1], kBreak);
  EXPECT_EQ(d->pageStart[1], 2);
  EXPECT_EQ(d->pageChars, 2);
  QvRunDialogueTypingReset(nullptr);
}

// ---- A whole box, frame by frame ----

// The window, the script and the typing in one field frame, with a stand-in
// for the run driver: the pad first, the window's step, the speaker's script
// pass, the typing; a window at 8 with its page typed moves the record to the
// next page.
struct Box {
  QvTestOpRun& t;
  QvRunDialogue* d;
  const std::vector<int32_t> starts;  // page starts of the record's kind
  const std::vector<int32_t> chars;   // characters of each page
  int32_t page = 0;
  int scriptResult = -1;

  void NextPage() {
    page++;
    int32_t& current = d->choice ? d->choicePage : d->page;
    int32_t& end = d->choice ? d->choicePageEnd : d->pageEnd;
    current = page;
    end = page + 1 < int32_t(starts.size()) ? starts[size_t(page) + 1] : d->length;
    d->pageChars = chars[size_t(page)];
    d->morePages = page + 1 < int32_t(starts.size()) ? 1 : 0;
    d->pageKind++;
    d->typed = 0;
  }

  void Frame(int confirm = 0, int down = 0) {
    QvFieldDialogueInput(t.s, confirm, 0, down);
    QvFieldDialogueStep(t.s);
    if (t.Ram(0x7E0129) == 8 && d->morePages && d->typed >= d->pageChars) NextPage();
    scriptResult = t.Step();
    QvFieldDialogueTypeStep(t.s, d);
  }

  // Frames until the window reaches `state`, at most `limit`; the frames taken.
  int Until(uint8_t state, int limit) {
    for (int k = 1; k <= limit; k++) {
      Frame();
      if (t.Ram(0x7E0129) == state) return k;
    }
    return -1;
  }
};

TEST_F(DialogueTyping, AChoiceOfTwoPagesTypesFrameByFrameAndHandsTheAnswerToTheScript) {
  // Object 1 asks for choice box 7 with options on lines 0 and 1.
  QvTestOpRun t({0xC0, 0x07, 0x01, 0xB2}, 2, 1);
  ASSERT_TRUE(t.s);
  // "Hi" / "y o" on page 0, then a code 12; "A" / "B" on page 1.
  auto d = Record({'H', 'i', kBreak, 'y', kSpace, 'o', kPageEnd, 'A', kBreak, 'B'}, 4);
  d->choice = 1;
  d->choicePageStart[0] = 0;
  d->choicePageStart[1] = 7;
  d->choicePageEnd = 7;
  d->morePages = 1;
  Box box{t, d.get(), {0, 7}, {4, 2}};

  EXPECT_EQ(t.Step(), 1);  // the request
  ASSERT_EQ(t.Ram(0x7E0129), 1);
  ASSERT_EQ(t.Ram(0x7E0162), 1);

  // Opening: 4 steps, the placing, 10 growing steps; the typing starts in
  // the frame that reaches state 6.
  ASSERT_EQ(box.Until(6, 40), 15);
  ExpectProgress(d.get(), {1, 0, 0, -1, 0, 1});
  EXPECT_EQ(t.Ram(0x7E0136), 1);
  EXPECT_EQ(box.scriptResult, 1);  // the speaker waits on its op
  box.Frame();
  ExpectProgress(d.get(), {2, 0, 0, -1, 0, 2});

  // The line break takes a frame; the next one moves to line 1 and types.
  box.Frame();
  ExpectProgress(d.get(), {2, 0, 1, 2, 0, 2});
  EXPECT_EQ(t.Ram(0x7E0131), 0);
  EXPECT_EQ(t.Ram(0x7E0129), 6);
  box.Frame();
  ExpectProgress(d.get(), {3, 0, 0, 2, 3, 1});
  EXPECT_EQ(t.Ram(0x7E0131), 1);
  box.Frame();
  ExpectProgress(d.get(), {4, 0, 0, 2, 3, 2});  // the code 2 before the "o" is not shown

  // Page 0 is typed: a choice box stops for a key with code 11.
  box.Frame();
  EXPECT_EQ(t.Ram(0x7E0129), 7);
  EXPECT_EQ(t.Ram(0x7E0215), 11);
  EXPECT_EQ(t.Ram16(0x7E0134), 0xFFFF);
  for (int k = 0; k < 5; k++) box.Frame();
  EXPECT_EQ(t.Ram(0x7E0129), 7);
  ExpectProgress(d.get(), {4, 0, 0, 2, 3, 2});

  // The key: the window turns the page and the driver moves to page 1, whose
  // first character is typed in the frame that is back at state 6.
  QvFieldDialogueAdvance(t.s);
  ASSERT_EQ(box.Until(6, 20), 6);
  EXPECT_EQ(box.page, 1);
  EXPECT_EQ(t.Ram(0x7E0131), 0);
  ExpectProgress(d.get(), {1, 0, 0, 2, 7, 1});
  box.Frame();
  ExpectProgress(d.get(), {1, 0, 1, 8, 7, 1});
  box.Frame();
  ExpectProgress(d.get(), {2, 0, 0, 8, 9, 1});
  EXPECT_EQ(t.Ram(0x7E0131), 1);

  // The last page is typed: stop code 0, and the window starts the choice on
  // the first option line.
  box.Frame();
  EXPECT_EQ(t.Ram(0x7E0129), 7);
  EXPECT_EQ(t.Ram(0x7E0215), 0);
  box.Frame();
  EXPECT_EQ(t.Ram(0x7E0162), 2);
  EXPECT_EQ(t.Ram(0x7E0163), 0);

  // The player moves down to "B" and confirms; the box closes and the
  // speaker's script takes answer 1.
  box.Frame(0, 1);
  EXPECT_EQ(t.Ram(0x7E0163), 1);
  box.Frame(1, 0);
  EXPECT_EQ(t.Ram(0x7E0129), 13);
  EXPECT_EQ(box.scriptResult, 1);
  ASSERT_GT(box.Until(0, 20), 0);
  EXPECT_EQ(t.Ram(0x7E0166), 1);
  EXPECT_EQ(box.scriptResult, 0);  // the speaker went on in the frame the box closed
  EXPECT_EQ(t.Ip(), t.at + 3);
  EXPECT_EQ(t.Ram(0x7F0A82), 1);
  EXPECT_EQ(t.s->objects[1].choiceResult, 1);
  ExpectProgress(d.get(), {2, 0, 0, 8, 9, 1});  // nothing typed once the window left state 6
}

TEST_F(DialogueTyping, APlainTextOfTwoPagesWaitsItsSecondsTurnsAtCode11AndClosesItself) {
  // Object 0 asks for text box 3: "ab", a code 11, "c"; a wait of 1 second
  // before the "b".
  QvTestOpRun t({0xBB, 0x03, 0xB2});
  ASSERT_TRUE(t.s);
  auto d = Record({'a', 'b', kPageWait, 'c'}, 2);
  d->pageEnd = 3;
  d->morePages = 1;
  d->autoClose = 1;
  d->pageKinds[1] = 2;  // the line after the code 11
  d->pageKind = 1;
  d->pageStart[1] = 3;
  SetWaits(d.get(), {{1, 1}});
  Box box{t, d.get(), {0, 3}, {2, 1}};
  EXPECT_EQ(t.Step(), 1);

  ASSERT_EQ(box.Until(6, 40), 15);
  ExpectProgress(d.get(), {1, 0, 0, -1, 0, 1});
  box.Frame();
  ExpectProgress(d.get(), {1, 1, 0, -1, 0, 1});
  EXPECT_EQ(t.Ram(0x7E0129), 7);
  EXPECT_EQ(t.Ram16(0x7E0134), 15);

  // 15 frames of counting and one that turns back to printing; nothing is
  // typed in any of them.
  for (int k = 0; k < 16; k++) {
    box.Frame();
    ExpectProgress(d.get(), {1, 1, 0, -1, 0, 1});
    ASSERT_EQ(t.Ram(0x7E0129), k < 15 ? 7 : 6) << k;
    EXPECT_EQ(QvFieldDialogueContinued(t.s), k < 15 ? 0 : 1);
  }
  box.Frame();
  ExpectProgress(d.get(), {2, 1, 0, -1, 0, 2});

  // Page 0 is typed; its code 11 stops without a key wait.
  box.Frame();
  EXPECT_EQ(t.Ram(0x7E0129), 7);
  EXPECT_EQ(t.Ram(0x7E0215), 10);
  EXPECT_EQ(t.Ram16(0x7E0134), 0);

  // The window turns the page by itself: 8, 9, 10, 11, 12 and back to 6.
  ASSERT_EQ(box.Until(6, 20), 6);
  EXPECT_EQ(box.page, 1);
  ExpectProgress(d.get(), {1, 1, 0, -1, 3, 1});

  // The last page: a wait without seconds, and the box closes.
  box.Frame();
  EXPECT_EQ(t.Ram(0x7E0129), 7);
  EXPECT_EQ(t.Ram(0x7E0215), 3);
  EXPECT_EQ(t.Ram(0x7E0216), 0);
  box.Frame();
  EXPECT_EQ(t.Ram(0x7E0129), 13);
  EXPECT_EQ(box.scriptResult, 1);
  ASSERT_GT(box.Until(0, 20), 0);
  EXPECT_EQ(box.scriptResult, 0);
  EXPECT_EQ(t.Ip(), t.at + 2);
  EXPECT_EQ(t.s->dialogueUp, 0);
}

}  // namespace
