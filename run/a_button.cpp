/*
 * Turns one press of A into a field action chosen from work RAM. The gates in QvRunAButton come
 * first, then an FF pair at $0134/$0135 is zeroed outside battle, then $0162, $0129 and $011F
 * decide between BoxAnswer and Talk. The zeroing stands before the $0162 test, so a press can
 * clear the pair and go no further. BoxAnswer moves the run's text box and the field's dialogue on
 * together; Talk works on the field's objects and the scene's chests.
 */
#include "run/a_button.h"

#include "base/note.h"
#include "field/chest_open.h"
#include "field/dialogue_window.h"
#include "field/field_scene.h"
#include "field/host_field.h"
#include "field/host_objects.h"
#include "field/object_access.h"
#include "field/wram.h"
#include "run/debug_switches.h"
#include "run/frame_loop.h"
#include "run/run_record.h"
#include "run/text_box_host.h"

static void StateNote(const QvRun* run, const QvWram* w) {
  const QvRunTextBox* tb = &run->textBox;
  const QvFieldState* s = run->field;
  QvNote("[act f%d] A pressed: vm=%d tb=%d nopt=%d choice=%d name=%d atb=%d over=%d | waiting=%d anim=%d "
         "reveal=%d limit=%d strlen=%d more=%d tbl=%d idx=%d ctl=%02X lock=%02X tbObj=%d\n",
         int(int32_t(run->frame)), QvFieldDialogueRequest(s, nullptr, nullptr), int(tb->open), int(tb->optionCount),
         int(tb->choice), int(tb->hostMessage), int(QvWramRead8(w, 0x7E2990) >> 6 & 1), QvRunGameOverPending(run),
         QvWramRead8(w, 0x7E0129) == 7 ? 1 : 0, int(tb->typeCounters[0]), int(tb->typeCounters[1]),
         int(tb->revealLimit), int(tb->length), int(tb->morePages), int(tb->table), int(tb->index),
         unsigned(QvWramRead8(w, 0x7E011F)), unsigned(QvWramRead8(w, 0x7E0162)), QvFieldDialogueObject(s));
}

// The box that waits for a key moves on.
static void BoxAnswer(QvRun* run) {
  QvRunTextBox* tb = &run->textBox;
  QvFieldState* s = run->field;
  // A choice box is tested first, so its pages are counted by segments and morePages is not looked
  // at. With two segments, segment 0 gives 0 + 1 < 2 and turns the page; segment 1 fails the test
  // and the press dismisses the box.
  if (tb->choice) {
    if (tb->segment + 1 < tb->segmentCount) {
      QvRunTextPageNext(tb);
      QvFieldDialogueAdvance(s);
    } else {
      QvFieldDialogueDismiss(s);
    }
  } else if (tb->morePages) {
    QvRunTextPageNext(tb);
    QvFieldDialogueAdvance(s);
  } else if (tb->hostMessage) {
    QvFieldDialogueClose(s);
  } else {
    QvFieldDialogueDismiss(s);
  }
}

// The player object talks to the object it faces, then the lead tries the
// chest in front of it.
static void Talk(QvRun* run, QvFrameLoop* loop, int trace) {
  QvFieldState* s = run->field;
  const int player = loop->playerObject;
  // Cut to 0-3 once, so the search, the player's turn and the chest all use the same direction.
  const int32_t facing = run->leadStepFacing & 3;
  const int hit = QvFieldObjFacingFind(s, player, facing);
  if (trace) {
    int32_t px = 0, py = 0;
    QvFieldObjDrawInfo(s, player, nullptr, nullptr, &px, &py, nullptr);
    QvNote("[act f%d] player(%d,%d) face=%d -> hit=%d. candidates:\n", int(int32_t(run->frame)), int(px), int(py),
           int(facing), hit);
    for (int n = 0; n < QvFieldObjCount(s); n++) {
      if (n == player || !QvFieldObjCanTalk(s, n)) continue;
      int32_t sprite = 0, x = 0, y = 0;
      QvFieldObjDrawInfo(s, n, nullptr, &sprite, &x, &y, nullptr);
      QvNote("   obj%d at(%d,%d) spr=%d\n", n, int(x), int(y), int(sprite));
    }
  }
  if (hit >= 0) {
    QvFieldObjFaceSet(s, player, facing);
    QvFieldObjTalk(s, hit);
  }
  // Tried whether or not an object was hit; only a missing scene skips it.
  if (run->drawScene)
    QvFieldChestOpen(run->drawScene, run->drawScene->location, run->leadX, run->leadY, facing);
}

void QvRunAButton(QvRun* run, QvFrameLoop* loop) {
  if (!run || !loop || !loop->edges.a || !run->field) return;
  if (QvRunGameOverPending(run) || !run->lead.leadInputAllowed) return;
  QvRunDebugEnvRead();
  const int trace = QvRunDebugEnvGet()->actDbg ? 1 : 0;
  QvWram* w = QvFieldWram(run->field);
  if (trace) StateNote(run, w);

  // Sampled before the pair is zeroed, because the box test further down needs its state at the
  // press. Read again after the writes it would be false, and a waiting box would not be answered.
  const bool bothFF = QvWramRead8(w, 0x7E0134) == 0xFF && QvWramRead8(w, 0x7E0135) == 0xFF;
  int used = 0;
  if (!loop->battle && bothFF) {
    QvWramWrite8(w, 0x7E0134, 0);
    QvWramWrite8(w, 0x7E0135, 0);
    used = 1;
  }
  if (QvWramRead8(w, 0x7E0162) == 2) return;
  if (QvWramRead8(w, 0x7E0129) == 7 && bothFF && run->textBox.open) {
    BoxAnswer(run);
  } else if (QvWramRead8(w, 0x7E011F) != 0 && !used) {
    Talk(run, loop, trace);
  }
}
