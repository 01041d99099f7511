// The menu shell's record, the menu part of the run record: the menu state
// and its counters, the saved pictures, the game state kept over the menu,
// the modes that the gates set, and the state the screens keep between
// frames. The run driver embeds it, zeroes it at start and points its two
// picture buffers at buffers it owns.
#pragma once

#include <cstdint>

#include "menu/menu_desc.h"
#include "menu/menu_pad.h"
#include "menu/menu_services.h"

inline constexpr int32_t kQvMenuPictureBytes = 256 * 224 * 3;  // 172,032
inline constexpr uint32_t kQvMenuStashFirst = 0x7E0920;          // work RAM $0920-$1DFF
inline constexpr int32_t kQvMenuStashBytes = 0x1E00 - 0x0920;    // 5,344: the field stash
inline constexpr int32_t kQvMenuWorldStashBytes = 24824;         // the world stash (its ranges below)
inline constexpr int32_t kQvMenuPartyObjects = 3;                // the party objects' positions kept

// Stash kinds.
enum : int32_t {
  kQvMenuStashNone = -1,
  kQvMenuStashField = 0,
  kQvMenuStashWorld = 1,
};

// Menu states.
enum : int32_t {
  kQvMenuClosed = 0,
  kQvMenuFadingOut = 1,  // the field picture fades out
  kQvMenuOpen = 2,
  kQvMenuFadingIn = 3,   // the field picture fades back in
  kQvMenuClosing = 4,
  kQvMenuBlack = 5,      // the reload's black frames
};

// Menu screens.
enum : int32_t {
  kQvScreenRibbon = 0,
  kQvScreenEquip = 1,
  kQvScreenItems = 2,
  kQvScreenTechs = 3,
  kQvScreenConfig = 4,
  kQvScreenForm = 5,
  kQvScreenSave = 6,
  kQvScreenExchange = 7,
  kQvScreenSavePoint = 11,
  kQvScreenShop = 12,
  kQvScreenNaming = 13,
  kQvScreenLoader = 14,
};

// The naming screen's sub-states (the record's namingSub).
enum : int32_t {
  kQvNamingOpening = 0,
  kQvNamingGrid = 1,
  kQvNamingModePage = 2,   // the battle-mode page of the first naming
  kQvNamingModeLeave = 3,  // the page has faded: the opening runs again
  kQvNamingPrompt = 4,
};

// The menu's input of one frame. Screens read the Pressed helpers below.
struct QvMenuPad {
  int32_t up, down, left, right;  // held (pad bits 4, 5, 6, 7)
  int32_t aHeld, bHeld;           // really held this frame (bits 8 and 0)
  int32_t a, b;                   // held as the screens see them (off on a confirm-suppressed frame)
  QvMenuRepeat repeat[4];         // Up, Down, Left, Right
  int32_t upSuppressed, downSuppressed, leftSuppressed, rightSuppressed;  // held, repeat not fired
  int32_t aLatch, bLatch;         // A and B held on the previous input frame
};

inline int QvMenuUpPressed(const QvMenuPad* p) { return p->up && !p->upSuppressed; }
inline int QvMenuDownPressed(const QvMenuPad* p) { return p->down && !p->downSuppressed; }
inline int QvMenuLeftPressed(const QvMenuPad* p) { return p->left && !p->leftSuppressed; }
inline int QvMenuRightPressed(const QvMenuPad* p) { return p->right && !p->rightSuppressed; }
inline int QvMenuAPressed(const QvMenuPad* p) { return p->a && !p->aLatch; }
inline int QvMenuBPressed(const QvMenuPad* p) { return p->b && !p->bLatch; }

// The naming screen's edit: the name being edited and the screen's cursors.
struct QvMenuNaming {
  int32_t column, row;  // the grid cursor, 0-9 and 0-7
  int32_t length;       // 0-5
  uint8_t codes[6];     // the name in text codes, $FF in the empty places
  char text[8];         // the same as ASCII, blanks in the empty places, zero-terminated
  int32_t promptTimer;  // handed to the drawing
  int32_t modeRow;      // the battle-mode page's row, 0 or 1
  int32_t revealStep;   // the text reveal step of that row
};

struct QvMenuShellState {
  // ---- States and counters (the menu frame) ----
  int32_t state;         // kQvMenuClosed...
  int32_t fade;          // frames in the state; state 1 starts at QvMenuFadeStart; state 2 counts input frames
  int32_t openCounter;   // frames since QvMenuShellEnter
  int32_t openFrame;     // QvMenuShellOpenStep runs while openCounter <= openFrame
  int32_t readyFrame;    // the menu's clocks run from here (end of the NMI-off stretch)
  int32_t brightness;    // 0-15, the menu picture's
  int32_t fadeFlag;      // a menu fade runs
  int32_t fadeDirection; // 0 up, 1 down
  int32_t blackFrames, blackCounter;
  uint8_t* savedField;   // the field picture taken at the gate (the run's buffer; null: no gate opens)
  uint8_t* savedMenu;    // the menu picture taken when the close is asked (the run's buffer)
  // The game state kept over the menu: the field stash ($0920-$1DFF, its
  // first 5,344 bytes) or the world stash (the overworld's ranges).
  uint8_t wramStash[kQvMenuWorldStashBytes];
  int32_t stashKind;     // kQvMenuStashNone, kQvMenuStashField, kQvMenuStashWorld
  double objectStash[kQvMenuPartyObjects][2];  // the party objects' positions at QvMenuShellEnter
  double leadStash[2];   // the lead's position at entry
  int32_t leadLocation, leadFacing;  // the lead's location and facing at entry
  uint8_t partyAtEntry[3];  // $2980-$2982 at entry
  int32_t objectStashed[kQvMenuPartyObjects];  // the party slot's object (n) whose position is kept, -1 none
  int32_t stashed;       // snapshot pending: the close reloads the location only when set
  int32_t screen;        // kQvScreen...
  int32_t pendingScreen; // entered at the start of the next input frame, 0 none
  int32_t ribbonOption;  // 0-5
  int32_t memberCursor;  // the party entry (0-8) under the member cursor
  int32_t memberRowShown;  // the member cursor shown, a row 0-2
  int32_t timeFreeze;    // the main menu shows the play time latched at its last draw
  int32_t confirmSuppress;
  int32_t closeRequest;  // a screen asked for the close in this frame
  QvMenuPad pad;
  uint8_t frameByte;     // copied to $0D00 each counted frame
  int32_t bagStashed;    // the bag is stashed at $9B96
  int32_t itemCursorVisible;  // this frame ($0D9B was 0)
  int32_t scrollBar;     // scroll bar state (0 off, 1 shown, 2 hidden by a target)

  // ---- Modes (set by the gates) ----
  int32_t shop, savePoint, naming, loadScreen;  // 0/1 each
  int32_t shopNumber;    // the shop to open (request & $3F, QV_SHOPNO overrides)
  int32_t exchangeKind;  // 0 none, 1 field Y, 2 script op $C8 $00, 3 overworld
  int32_t exchangeSub;
  int32_t exchangeSongPhase;  // 0 none, 3 due, 1 plays, 2 the field song's return posted
  uint8_t exchangeSong;       // the song to restore at the close
  int32_t exchangeCloseCountdown;  // the sound wait after the close posts
  int32_t exchangeWaveStart;  // the frame the exchange screen opened, -1 none
  int32_t namingMember;       // 0-63
  int32_t namingSub, namingFlag;
  QvMenuNaming namingEdit;    // the naming screen's name and cursors
  int32_t chosenStyle;        // $2991 low 3 bits
  int32_t shownColourSet;     // -1 at the opening
  // The menu test: the field as the menu opened, and whether it came back
  // unchanged after the close's reload (the script may resume).
  QvMenuFieldSnap openSnap;
  int32_t menuTestResume;
  // The load screen.
  int32_t loadActive;
  int32_t loadResult;         // -2 none pending, -3 blank cartridge, else the slot chosen
  int32_t loadChosen;         // -1 none
  int32_t loadClosingWait;
  int32_t loadFadeOutFrames;
  int32_t loadRow;
  int32_t loadCursor[2];
  // The gates' latches and parked-request notes.
  int32_t xLatch, yLatch;
  int32_t namingWasPending, loaderWasPending;

  // ---- Ribbon (screen 0) ----
  int32_t tabCountdown;
  int32_t previousOption;
  uint8_t savedCursors[8];  // $0412-$0419 before the last ribbon move
  uint8_t savedCursor041A;
  int32_t savedMemberRow;
  int32_t savedDetailSlot;  // the save preview's slot (-1 at a move)
  int32_t detailSlot;

  // ---- Descriptions (screens 1-3) ----
  QvMenuDescReveal desc;

  // ---- Items (screen 2) ----
  int32_t itemRow, itemFirst;  // 0-9, 0-232
  int32_t labelsRow;           // -1 the list, 0 "Use/Move", 1 "Organize"
  int32_t itemMode;            // 1 labels row, 2 list, 3 picked, 4 organizing
  int32_t rememberedMode;      // 255 at entry
  int32_t pickedSlot;          // -1 none
  int32_t infoItem;            // -1 none
  int32_t itemTarget;          // 0-2, -1 none
  int32_t targetPhase;         // 1 just opened, 2 set up, 0 choosing
  int32_t organizeState;
  int32_t healIndex;           // -1 none
  int32_t healPhase;           // 1 HP, 2 MP
  int32_t applyResult;
  int32_t amounts[6];
  int32_t tabKindPending;
  uint32_t countTable;         // ROM offset for the target drawing
  int32_t healFinished, partyBlink, pickBlink, redrawOldBag;
  int32_t listScrollStep, listScrollOffset, listScrollDirection;
  uint8_t bagCopy[512];        // the bag as it was before a move (shown once)
  int32_t bagCopyValid;
  int32_t notedHp[3], notedMp[3], notedCasterHp, notedCasterMp;  // noted for the panel

  // ---- Techs (screen 3) and the member choice (screens 1 and 3) ----
  int32_t techTab;             // 0-2, mirrored in $0418
  int32_t techRow, techFirst;
  int32_t subState;            // 0 member choice, 1 list (or gear panel), 2 target (or candidates)
  int32_t chosenMember;        // 0-7
  int32_t memberScrollStep, memberScrollDirection;
  int32_t techTarget, castCountdown;
  int32_t techHealIndex, techHealPhase;
  int32_t techAmounts[6];
  int32_t techSetupPending, techSetupFromList, techHealFinished;
  int32_t techEntryFlag, techPanelValue;
  int32_t techCount;
  int32_t techIds[kQvMenuTechListMax], techCosts[kQvMenuTechListMax];
  int32_t techPositions[kQvMenuTechListMax], techUsable[kQvMenuTechListMax];

  // ---- Equipment (screen 1) ----
  int32_t equipSlot;           // 0-3, mirrored in $0FC5
  int32_t slideIn;             // -1 none, 0-25
  int32_t slideBack;           // -1 none, 0-26
  int32_t memberChange, relist;
  int32_t lastListedKey;       // -1 none
  int32_t candCount;
  int32_t candIds[kQvMenuCandidatesMax], candCounts[kQvMenuCandidatesMax];
  int32_t prevCandCount;
  int32_t prevCandIds[kQvMenuCandidatesMax], prevCandCounts[kQvMenuCandidatesMax];
  uint16_t prevListWords[4];   // the list's descriptor words ($0D92-$0D95) when it closed
  int32_t candCursor, candFirst;
  int32_t listSlide;           // -1 none
  int32_t listClose;           // 0 none; 32 down to 0
  int32_t candScrollStep, candScrollOffset, candScrollDirection;
  int32_t candShown;
  int32_t panelRedraw, listDrawn;

  // ---- Configuration (screen 4) ----
  int32_t configCell, configPadState;
  int32_t lineTable;           // rebuild the line table on the next draw
  int32_t revealState;         // 0 idle, 1 label, 2 value
  int32_t labelCount, valueCount;

  // ---- Exchange (7), form (5) ----
  int32_t exchangePhase;       // 1 cursor, 2 picked
  int32_t spriteMark;          // 1 mark, -1 clear, 0 nothing
  int32_t formPickBlink;       // the form's or exchange's pick blinks
  int32_t formSlot, formPick;  // 0-2; -1 none

  // ---- Save (6, 11) ----
  int32_t saveSlot;            // 0-2
  int32_t savePrompt;          // 0 none, 3 "yes", 4 "no"
  int32_t saveAnswer;
  int32_t writePending;
  int32_t stagedImageFrames, stagedCopyFrames;
  uint8_t stagedCopy[8192];    // the battery-save image before the last write
  int32_t promptKeepFrames, promptShown;
  int32_t saveFailed;          // the last write did not reach the file
};

static_assert(kQvMenuStashBytes == 5344);

// Sets the record's starting values (the -1 and -2 ones) and points its
// picture buffers at the run's; called at start-up and by tests.
void QvMenuShellReset(QvMenuShellState* m, uint8_t* savedField, uint8_t* savedMenu);

// The menu pad of an input frame from the host's pad word (QvInputPadRead:
// Up bit 4, Down 5, Left 6, Right 7, A 8, B 0): the held directions through their
// repeats, the latches taken from the held buttons on the first input frame,
// and a confirm-suppressed frame's A and B dropped (the flag is cleared).
void QvMenuPadFill(QvMenuPad* p, uint16_t pad, int firstInputFrame, int32_t* confirmSuppress);
// The tail of an input frame: the latches take this frame's real A and B.
void QvMenuPadLatch(QvMenuPad* p);
