/*
 * Turns the program's arguments into fields of the run's command-line block, driven by a table.
 * QvRunOptionsParse moves through argv from left to right, looks each argument up in kRows and
 * hands the matched act with its arguments to Apply, which writes the block. A row whose act is
 * kCheck bypasses Apply: its check runs on the spot and parsing ends there. Options act in line
 * order, so a later one replaces what an earlier one stored in the same field.
 */
#include "run/run_options.h"

#include <cstdlib>
#include <cstring>

#include "base/file_read.h"
#include "base/note.h"
#include "field/location_load.h"
#include "run/arg_number.h"
#include "run/run_checks.h"

namespace {
// What an option does to the block.
enum Act {
  kCheck,  // a run-and-exit check
  kWalkTest, kAssets, kSkip, kScene, kItemDemo, kBoot, kNewGame, kFlagFile, kWalkScript, kWalkPipe,
  kWalkFile, kPlay, kTalk, kFrames, kPage, kChoose, kSelect, kAt, kLoadWram, kLoadState, kShowPrio,
  kGoToExit, kWorldTest, kWramLife, kReenterTest, kBattleTest, kMenuTest, kSelfTest, kSpriteTest, kDescTest,
};

struct OptionRow {
  const char* name;
  const char* alt;  // a second spelling, or null
  // These are taken whatever they begin with, so a negative number can follow; only the optional
  // argument is tested for '-'.
  int needs;        // arguments that must follow for the option to act
  int optional;     // takes one more argument when it does not begin with '-'
  Act act;
  // Rows of other acts hold -1 here, and the parse does not read it for them.
  int check;  // kCheck: the check's slot
};
}  // namespace

// In the order that the parse tries them; the first that matches and has its
// arguments acts.
static const OptionRow kRows[] = {
    {"--menucost", nullptr, 1, 0, kCheck, kQvRunCheckMenuCost},
    {"--passcost", nullptr, 2, 0, kCheck, kQvRunCheckPassCost},
    {"--reloadcost", nullptr, 2, 0, kCheck, kQvRunCheckReloadCost},
    {"--asccensus", nullptr, 0, 0, kCheck, kQvRunCheckAscCensus},
    {"--walktest", nullptr, 1, 0, kWalkTest, -1},
    {"--assets", "--datonly", 1, 0, kAssets, -1},
    {"--tables", nullptr, 1, 0, kSkip, -1},
    {"--scene", nullptr, 1, 0, kScene, -1},
    {"--itemdemo", nullptr, 0, 0, kItemDemo, -1},
    {"--boot", nullptr, 0, 0, kBoot, -1},
    {"--newgame", nullptr, 0, 0, kNewGame, -1},
    {"--sramcheck", nullptr, 1, 0, kCheck, kQvRunCheckSram},
    {"--loadcheck", nullptr, 1, 0, kCheck, kQvRunCheckLoad},
    {"--loadflags", nullptr, 1, 0, kFlagFile, -1},
    {"--walkscript", nullptr, 1, 0, kWalkScript, -1},
    {"--walkpipe", nullptr, 0, 0, kWalkPipe, -1},
    {"--walkfile", nullptr, 1, 0, kWalkFile, -1},
    {"--play", nullptr, 1, 0, kPlay, -1},
    {"--talk", nullptr, 1, 0, kTalk, -1},
    {"--tframes", "--frames", 1, 0, kFrames, -1},
    {"--page", nullptr, 1, 0, kPage, -1},
    {"--choose", nullptr, 1, 0, kChoose, -1},
    {"--select", nullptr, 0, 0, kSelect, -1},
    {"--at", nullptr, 2, 0, kAt, -1},
    {"--loadwram", nullptr, 1, 0, kLoadWram, -1},
    {"--loadstate", nullptr, 1, 0, kLoadState, -1},
    {"--showprio", nullptr, 0, 0, kShowPrio, -1},
    {"--gotoexit", nullptr, 0, 0, kGoToExit, -1},
    {"--worldtest", nullptr, 0, 0, kWorldTest, -1},
    {"--wramlife", nullptr, 0, 0, kWramLife, -1},
    {"--reentertest", nullptr, 1, 0, kReenterTest, -1},
    {"--battletest", nullptr, 0, 1, kBattleTest, -1},
    {"--menutest", nullptr, 0, 1, kMenuTest, -1},
    {"--selftest", nullptr, 0, 1, kSelfTest, -1},
    {"--seqstage", nullptr, 0, 0, kCheck, kQvRunCheckSeqStage},
    {"--owop05", nullptr, 0, 0, kCheck, kQvRunCheckOwOp05},
    {"--wipecall", nullptr, 2, 0, kCheck, kQvRunCheckWipeCall},
    {"--owwincall", nullptr, 3, 0, kCheck, kQvRunCheckOwWinCall},
    {"--owwinmask", nullptr, 4, 0, kCheck, kQvRunCheckOwWinMask},
    {"--wipemask", nullptr, 1, 0, kCheck, kQvRunCheckWipeMask},
    {"--seqhdma", nullptr, 0, 0, kCheck, kQvRunCheckSeqHdma},
    {"--seqtimeline", nullptr, 0, 0, kCheck, kQvRunCheckSeqTimeline},
    {"--sprtest", nullptr, 0, 0, kSpriteTest, -1},
    {"--desctest", nullptr, 0, 0, kDescTest, -1},
    {"--wingradtest", nullptr, 0, 0, kCheck, kQvRunCheckWinGrad},
    {"--techtest", nullptr, 0, 0, kCheck, kQvRunCheckTech},
    {"--equiptest", nullptr, 1, 0, kCheck, kQvRunCheckEquip},
    {"--itemtest", nullptr, 2, 0, kCheck, kQvRunCheckItem},
};

static int32_t Decimal(const char* text) { return QvRunNumber(text, 10); }

// The walk file's text is held NUL-terminated: the walk script is read as text.
static int WalkFileRead(QvRunCommandLine* cl, const char* path) {
  long len = 0;
  uint8_t* bytes = QvFileRead(path, kQvRunWalkFileMax, &len);
  // One byte more makes room for the terminator. When realloc fails the old block is still held by
  // bytes, so the failure path frees that; after an unreadable file bytes is null and the free
  // does nothing.
  char* text = bytes ? static_cast<char*>(realloc(bytes, size_t(len) + 1)) : nullptr;
  if (!text) {
    free(bytes);
    QvNote("--walkfile: cannot read %s\n", path ? path : "");
    return 1;
  }
  text[len] = '\0';
  // A repeated "--walkfile" releases the earlier text. walkScript may still point into that block,
  // so it has to be set again before anyone reads it. It only borrows the buffer, and walkFileText
  // stays the owner.
  free(cl->walkFileText);
  cl->walkFileText = text;
  cl->walkScript = text;
  return 0;
}

// Sets the block from the option's arguments a[0..given-1]; 0 to go on, else
// the exit code that ends the program.
static int Apply(QvRunCommandLine* cl, Act act, char** a, int given) {
  switch (act) {
    case kCheck: break;
    case kWalkTest: cl->walkDirection = a[0] ? a[0][0] : '\0'; break;
    case kAssets: cl->assetPath = a[0]; break;
    // The row still exists so that the path after "--tables" is stepped over and not looked up as
    // an option.
    case kSkip: break;  // the table pack finds its own argument
    case kScene:
      cl->startScene = Decimal(a[0]);
      cl->sceneGiven = 1;
      break;
    case kItemDemo:
      cl->itemDemo = 1;
      // The field code gets its own switch during the parse, apart from the block, so it is
      // already set if a later argument ends the program.
      QvFieldItemDemoSet(1);
      break;
    case kBoot: cl->boot = 1; break;
    case kNewGame: cl->newGame = 1; break;
    case kFlagFile: cl->flagPath = a[0]; break;
    case kWalkScript: cl->walkScript = a[0]; break;
    case kWalkPipe:
      cl->walkPipe = 1;
      cl->walkScript = "";
      break;
    case kWalkFile: return WalkFileRead(cl, a[0]);
    case kPlay: cl->playPath = a[0]; break;
    case kTalk: cl->talkObject = Decimal(a[0]); break;
    case kFrames: cl->frameLimit = Decimal(a[0]); break;
    case kPage: cl->page = Decimal(a[0]); break;
    case kChoose: cl->choice = Decimal(a[0]); break;
    case kSelect: cl->select = 1; break;
    case kAt:
      cl->startX = Decimal(a[0]);
      cl->startY = Decimal(a[1]);
      break;
    case kLoadWram: cl->wramCapturePath = a[0]; break;
    case kLoadState: cl->statePath = a[0]; break;
    case kShowPrio: cl->showPriority = 1; break;
    case kGoToExit: cl->goToExit = 1; break;
    case kWorldTest: cl->worldTest = 1; break;
    case kWramLife:
      cl->wramLife = 1;
      QvFieldWramLifeSet(1);
      break;
    case kReenterTest:
      cl->reenterLocation = Decimal(a[0]);
      cl->headless = 1;
      break;
    case kBattleTest:
      cl->battleTest = 1;
      cl->headless = 1;
      // With given at 0, a[0] is the next option or the end of argv, so it must not be taken as a
      // path.
      if (given) cl->testCapturePath = a[0];
      break;
    case kMenuTest:
      cl->menuTest = 1;
      cl->headless = 1;
      if (given) cl->testCapturePath = a[0];
      break;
    case kSelfTest:
      cl->headless = 1;
      if (given) cl->selftestPath = a[0];
      break;
    case kSpriteTest: cl->spriteTest = 1; break;
    case kDescTest: cl->descTest = 1; break;
  }
  return 0;
}

// The whole argument must be equal, case included: "--scene 3" matches, "--scene=3" does not.
static int Matches(const OptionRow& row, const char* arg) {
  return strcmp(arg, row.name) == 0 || (row.alt && strcmp(arg, row.alt) == 0);
}

int QvRunOptionsParse(QvRunCommandLine* cl, int argc, char** argv, int* exitCode) {
  if (exitCode) *exitCode = 0;
  if (!cl || !argv) return 0;
  int i = 1;
  while (i < argc) {
    const char* arg = argv[i];
    const OptionRow* row = nullptr;
    if (arg) {
      for (const OptionRow& r : kRows) {
        // argc - 1 - i is the number of arguments left after this one. For "prog --at 5", argc is
        // 3 and i is 1, so 1 is left where 2 are needed: the row is passed over, and "5" is then
        // looked up as an argument of its own. This test is what lets Apply index a[] up to needs
        // - 1 without checking.
        if (Matches(r, arg) && argc - 1 - i >= r.needs) {
          row = &r;
          break;
        }
      }
    }
    if (!row) {
      i++;  // not an option, or one without its arguments: skipped
      continue;
    }
    if (row->act == kCheck) {
      // A check takes the place of the game: the rest of the line is its own.
      int code = QvRunCheckRun(row->check, argc, argv, i);
      // Options before the check have already been applied; those after it are not parsed. The
      // check gets the full argv and its own position i to find its arguments.
      if (exitCode) *exitCode = code;
      return 1;
    }
    int given = row->needs;
    // In "--battletest --frames 60" the next argument begins with '-', so given stays 0 and
    // "--frames" is parsed in its turn. In "--battletest cap.bin" given becomes 1 and the path is
    // consumed.
    if (row->optional && i + 1 < argc && argv[i + 1] && argv[i + 1][0] != '-') given++;
    int code = Apply(cl, row->act, argv + i + 1, given);
    // Only a failed "--walkfile" gives a nonzero code here.
    if (code) {
      if (exitCode) *exitCode = code;
      return 1;
    }
    i += 1 + given;
  }
  return 0;
}
