/*
 * Stands in for the menus' drawing so that tests can read back which draw and set calls were made,
 * in what order and with which arguments. Table fills a QvMenuDraw with static callbacks and
 * passes the recorder itself as the user pointer; Install hands that table to the menu code. Each
 * callback finds its recorder through that pointer and appends one entry to contexts and one to
 * calls, so the same index in both vectors belongs to the same call. Index and After search the
 * recorded text by prefix, and the destructor resets the menu drawing.
 */
#include "tests/support/menu_draw_recorder.h"

#include "menu/menu_draw.h"

// The cast is valid because Table stores `this` as user with this same type; a table with another
// kind of user pointer must not reach these callbacks.
static QvTestMenuDrawRecorder* Rec(void* user) { return static_cast<QvTestMenuDrawRecorder*>(user); }

// Taking long long lets both int32_t and uint32_t arguments through with their value unchanged: -8
// gives "-8" and 0xFFFFFFFF gives "4294967295".
static std::string Num(long long v) { return std::to_string(v); }
// Reads element 0 alone, since the array's length isn't known here, so a pointer that isn't null
// must have at least one element. {7, 9} gives "[7]", and a change in a later element leaves the
// text the same.
static std::string First(const int32_t* p) { return p ? "[" + Num(p[0]) + "]" : "null"; }
// The byte goes through Num as an integer, so a value of 65 reads "[65]" and not as the letter A.
static std::string First(const uint8_t* p) { return p ? "[" + Num(p[0]) + "]" : "null"; }

// The signature carries no context, yet an empty one is pushed; without it, later entries in
// contexts would sit one place before their calls.
static void R_chromeDraw(void* user, uint8_t* frame, int32_t screen, int32_t option, int32_t flags) {
  Rec(user)->contexts.push_back(QvMenuContext{});
  Rec(user)->calls.push_back(std::string("chromeDraw(") + Num(screen) + "," + Num(option) + "," + Num(flags) + ")");
  // A test can tell from byte 0 that a frame was drawn into. The byte wraps from 255 to 0, so 256
  // drawing calls on one frame look like none, and a null frame is recorded but not touched.
  if (Rec(user)->paint && frame) frame[0] = uint8_t(frame[0] + 1);
}

// The context is copied at the time of the call, so fields the caller changes later don't alter
// the record, though pointers inside it still lead to the caller's data. A null context is stored
// as an empty one and can't be told apart from a call that has no context.
static void R_equipChromeDraw(void* user, const QvMenuContext* c, uint8_t* frame) {
  Rec(user)->contexts.push_back(c ? *c : QvMenuContext{});
  // With no arguments to show, the text is "equipChromeDraw()", so a prefix ending in the open
  // bracket works here as well.
  Rec(user)->calls.push_back(std::string("equipChromeDraw(") + "" + ")");
  if (Rec(user)->paint && frame) frame[0] = uint8_t(frame[0] + 1);
}

static void R_mainDraw(void* user, const QvMenuContext* c, uint8_t* frame, int32_t option) {
  Rec(user)->contexts.push_back(c ? *c : QvMenuContext{});
  Rec(user)->calls.push_back(std::string("mainDraw(") + Num(option) + ")");
  if (Rec(user)->paint && frame) frame[0] = uint8_t(frame[0] + 1);
}

// Values follow the parameter order after the frame: cursorRow 2, rowShown 1, cursorOn 1 and
// timeLatched 0 give "equipMemberDraw(2,1,1,0)". A test that compares the whole text depends on
// that order.
static void R_equipMemberDraw(void* user, const QvMenuContext* c, uint8_t* frame, int32_t cursorRow,
    int32_t rowShown, int32_t cursorOn, int32_t timeLatched) {
  Rec(user)->contexts.push_back(c ? *c : QvMenuContext{});
  Rec(user)->calls.push_back(std::string("equipMemberDraw(") + Num(cursorRow) + "," + Num(rowShown) + "," + Num(cursorOn) + "," + Num(timeLatched) + ")");
  if (Rec(user)->paint && frame) frame[0] = uint8_t(frame[0] + 1);
}

// The prefix "equipMember" matches this call as well as equipMemberDraw, so a search for either
// one alone needs the longer name.
static void R_equipMemberScrollDraw(void* user, const QvMenuContext* c, uint8_t* frame, int32_t top,
    int32_t direction, int32_t offset, int32_t rowShown, int32_t cursorRow, int32_t member) {
  Rec(user)->contexts.push_back(c ? *c : QvMenuContext{});
  Rec(user)->calls.push_back(std::string("equipMemberScrollDraw(") + Num(top) + "," + Num(direction) + "," + Num(offset) + "," + Num(rowShown) + "," + Num(cursorRow) + "," + Num(member) + ")");
  if (Rec(user)->paint && frame) frame[0] = uint8_t(frame[0] + 1);
}

// Calls are not merged: the same cursorRow, rowShown and counter sent twice leave two equal
// entries, so a test can count repeats.
static void R_equipSlideInDraw(void* user, const QvMenuContext* c, uint8_t* frame, int32_t cursorRow,
    int32_t rowShown, int32_t counter) {
  Rec(user)->contexts.push_back(c ? *c : QvMenuContext{});
  Rec(user)->calls.push_back(std::string("equipSlideInDraw(") + Num(cursorRow) + "," + Num(rowShown) + "," + Num(counter) + ")");
  if (Rec(user)->paint && frame) frame[0] = uint8_t(frame[0] + 1);
}

static void R_equipSlideBackDraw(void* user, const QvMenuContext* c, uint8_t* frame, int32_t member, int32_t slot,
    int32_t cursorRow, int32_t step) {
  Rec(user)->contexts.push_back(c ? *c : QvMenuContext{});
  Rec(user)->calls.push_back(std::string("equipSlideBackDraw(") + Num(member) + "," + Num(slot) + "," + Num(cursorRow) + "," + Num(step) + ")");
  if (Rec(user)->paint && frame) frame[0] = uint8_t(frame[0] + 1);
}

// The arrays are cut to their first element while count is written in full: member 0, slot 1,
// stage 2, ids {5, 6}, counts {1, 3} and count 2 give "equipGearDraw(0,1,2,[5],[1],2)". With a
// count of 0 the arrays must still be null or hold one readable element.
static void R_equipGearDraw(void* user, const QvMenuContext* c, uint8_t* frame, int32_t member, int32_t slot,
    int32_t stage, const int32_t* ids, const int32_t* counts, int32_t count) {
  Rec(user)->contexts.push_back(c ? *c : QvMenuContext{});
  Rec(user)->calls.push_back(std::string("equipGearDraw(") + Num(member) + "," + Num(slot) + "," + Num(stage) + "," + First(ids) + "," + First(counts) + "," + Num(count) + ")");
  if (Rec(user)->paint && frame) frame[0] = uint8_t(frame[0] + 1);
}

// The flag is written as its number and not reduced to 0 or 1, so 1 and 2 give different texts.
static void R_equipListSlideDraw(void* user, const QvMenuContext* c, uint8_t* frame, int32_t member, int32_t slot,
    int32_t value, int32_t flag) {
  Rec(user)->contexts.push_back(c ? *c : QvMenuContext{});
  Rec(user)->calls.push_back(std::string("equipListSlideDraw(") + Num(member) + "," + Num(slot) + "," + Num(value) + "," + Num(flag) + ")");
  if (Rec(user)->paint && frame) frame[0] = uint8_t(frame[0] + 1);
}

// The arrays take the third and fourth places in the text and count the fifth, so the cursor is
// the sixth value.
static void R_equipListDraw(void* user, const QvMenuContext* c, uint8_t* frame, int32_t member, int32_t slot,
    const int32_t* ids, const int32_t* counts, int32_t count, int32_t cursor, int32_t first, int32_t cursorOn,
        int32_t descOn, int32_t letters, int32_t candidateShown, int32_t scrollOffset) {
  Rec(user)->contexts.push_back(c ? *c : QvMenuContext{});
  Rec(user)->calls.push_back(std::string("equipListDraw(") + Num(member) + "," + Num(slot) + "," + First(ids) + "," + First(counts) + "," + Num(count) + "," + Num(cursor) + "," + Num(first) + "," + Num(cursorOn) + "," + Num(descOn) + "," + Num(letters) + "," + Num(candidateShown) + "," + Num(scrollOffset) + ")");
  if (Rec(user)->paint && frame) frame[0] = uint8_t(frame[0] + 1);
}

static void R_scrollBarDraw(void* user, const QvMenuContext* c, uint8_t* frame, int32_t state) {
  Rec(user)->contexts.push_back(c ? *c : QvMenuContext{});
  Rec(user)->calls.push_back(std::string("scrollBarDraw(") + Num(state) + ")");
  if (Rec(user)->paint && frame) frame[0] = uint8_t(frame[0] + 1);
}

// Ten values go into the text without their names, so each is known by its place alone; descId,
// for one, is the eighth.
static void R_itemsDraw(void* user, const QvMenuContext* c, uint8_t* frame, int32_t row, int32_t first,
    int32_t picked, int32_t targeting, int32_t members, int32_t blink, int32_t cursorVisible, int32_t descId,
        int32_t letters, int32_t scrollOffset) {
  Rec(user)->contexts.push_back(c ? *c : QvMenuContext{});
  Rec(user)->calls.push_back(std::string("itemsDraw(") + Num(row) + "," + Num(first) + "," + Num(picked) + "," + Num(targeting) + "," + Num(members) + "," + Num(blink) + "," + Num(cursorVisible) + "," + Num(descId) + "," + Num(letters) + "," + Num(scrollOffset) + ")");
  if (Rec(user)->paint && frame) frame[0] = uint8_t(frame[0] + 1);
}

static void R_itemInfoDraw(void* user, const QvMenuContext* c, uint8_t* frame, int32_t item) {
  Rec(user)->contexts.push_back(c ? *c : QvMenuContext{});
  Rec(user)->calls.push_back(std::string("itemInfoDraw(") + Num(item) + ")");
  if (Rec(user)->paint && frame) frame[0] = uint8_t(frame[0] + 1);
}

// The sizes in the signature check nothing: in C++ these array parameters are plain pointers, so
// null can arrive and reads "null". An hp of {50, 60, 70} reads "[50]", and the other two values
// are not recorded.
static void R_itemTargetDraw(void* user, const QvMenuContext* c, uint8_t* frame, int32_t target,
    const int32_t hp[3], const int32_t mp[3], int32_t healIndex, int32_t healPhase, const int32_t amounts[6],
        uint32_t countTable, int32_t blink) {
  Rec(user)->contexts.push_back(c ? *c : QvMenuContext{});
  // countTable is written in decimal like the rest, so 0x10 appears as 16.
  Rec(user)->calls.push_back(std::string("itemTargetDraw(") + Num(target) + "," + First(hp) + "," + First(mp) + "," + Num(healIndex) + "," + Num(healPhase) + "," + First(amounts) + "," + Num(countTable) + "," + Num(blink) + ")");
  if (Rec(user)->paint && frame) frame[0] = uint8_t(frame[0] + 1);
}

// A bare "tech" prefix also finds the member scroll, target, cursor, panel and caster calls, so a
// search for this one needs "techsDraw(".
static void R_techsDraw(void* user, const QvMenuContext* c, uint8_t* frame, int32_t member, int32_t tab,
    int32_t row, int32_t first, int32_t memberRow, int32_t entryFlag, int32_t descId, int32_t width,
        int32_t letters) {
  Rec(user)->contexts.push_back(c ? *c : QvMenuContext{});
  Rec(user)->calls.push_back(std::string("techsDraw(") + Num(member) + "," + Num(tab) + "," + Num(row) + "," + Num(first) + "," + Num(memberRow) + "," + Num(entryFlag) + "," + Num(descId) + "," + Num(width) + "," + Num(letters) + ")");
  if (Rec(user)->paint && frame) frame[0] = uint8_t(frame[0] + 1);
}

static void R_techMemberScrollDraw(void* user, const QvMenuContext* c, uint8_t* frame, int32_t top,
    int32_t direction, int32_t offset, int32_t memberRow) {
  Rec(user)->contexts.push_back(c ? *c : QvMenuContext{});
  Rec(user)->calls.push_back(std::string("techMemberScrollDraw(") + Num(top) + "," + Num(direction) + "," + Num(offset) + "," + Num(memberRow) + ")");
  if (Rec(user)->paint && frame) frame[0] = uint8_t(frame[0] + 1);
}

// casterMp comes before casterHp here, although the hp array comes before mp. The text keeps that
// order: a casterMp of 12 and a casterHp of 80 appear as "12,80".
static void R_techTargetDraw(void* user, const QvMenuContext* c, uint8_t* frame, int32_t member, int32_t tab,
    int32_t row, int32_t target, const int32_t hp[3], const int32_t mp[3], int32_t casterMp, int32_t casterHp,
        int32_t castPose, int32_t healIndex, int32_t healPhase, const int32_t amounts[6], int32_t descId,
            int32_t width, int32_t letters) {
  Rec(user)->contexts.push_back(c ? *c : QvMenuContext{});
  Rec(user)->calls.push_back(std::string("techTargetDraw(") + Num(member) + "," + Num(tab) + "," + Num(row) + "," + Num(target) + "," + First(hp) + "," + First(mp) + "," + Num(casterMp) + "," + Num(casterHp) + "," + Num(castPose) + "," + Num(healIndex) + "," + Num(healPhase) + "," + First(amounts) + "," + Num(descId) + "," + Num(width) + "," + Num(letters) + ")");
  if (Rec(user)->paint && frame) frame[0] = uint8_t(frame[0] + 1);
}

static void R_configDraw(void* user, const QvMenuContext* c, uint8_t* frame, int32_t cell, int32_t padState,
    int32_t lineTable, int32_t labelCount, int32_t valueCount) {
  Rec(user)->contexts.push_back(c ? *c : QvMenuContext{});
  Rec(user)->calls.push_back(std::string("configDraw(") + Num(cell) + "," + Num(padState) + "," + Num(lineTable) + "," + Num(labelCount) + "," + Num(valueCount) + ")");
  if (Rec(user)->paint && frame) frame[0] = uint8_t(frame[0] + 1);
}

// Two slot arrays that differ after their first byte are recorded alike, so a test of the later
// slots must look at them some other way.
static void R_formDraw(void* user, const QvMenuContext* c, uint8_t* frame, int32_t slot, int32_t pick,
    const uint8_t slots[9], int32_t blink) {
  Rec(user)->contexts.push_back(c ? *c : QvMenuContext{});
  Rec(user)->calls.push_back(std::string("formDraw(") + Num(slot) + "," + Num(pick) + "," + First(slots) + "," + Num(blink) + ")");
  if (Rec(user)->paint && frame) frame[0] = uint8_t(frame[0] + 1);
}

static void R_saveDraw(void* user, const QvMenuContext* c, uint8_t* frame, int32_t slot) {
  Rec(user)->contexts.push_back(c ? *c : QvMenuContext{});
  Rec(user)->calls.push_back(std::string("saveDraw(") + Num(slot) + ")");
  if (Rec(user)->paint && frame) frame[0] = uint8_t(frame[0] + 1);
}

// "savePrompt" as a prefix matches both this draw and savePromptSet; adding "Draw(" or "Set("
// picks one of them.
static void R_savePromptDraw(void* user, const QvMenuContext* c, uint8_t* frame, int32_t prompt) {
  Rec(user)->contexts.push_back(c ? *c : QvMenuContext{});
  Rec(user)->calls.push_back(std::string("savePromptDraw(") + Num(prompt) + ")");
  if (Rec(user)->paint && frame) frame[0] = uint8_t(frame[0] + 1);
}

static void R_exchangeDraw(void* user, const QvMenuContext* c, uint8_t* frame, int32_t blink) {
  Rec(user)->contexts.push_back(c ? *c : QvMenuContext{});
  Rec(user)->calls.push_back(std::string("exchangeDraw(") + Num(blink) + ")");
  if (Rec(user)->paint && frame) frame[0] = uint8_t(frame[0] + 1);
}

// Just the presence of the shop state is noted. Its contents are neither read nor copied, so a
// test that needs them must inspect its own QvShopState.
static void R_shopDraw(void* user, const QvMenuContext* c, uint8_t* frame, const QvShopState* shop) {
  Rec(user)->contexts.push_back(c ? *c : QvMenuContext{});
  Rec(user)->calls.push_back(std::string("shopDraw(") + std::string(shop ? "set" : "null") + ")");
  if (Rec(user)->paint && frame) frame[0] = uint8_t(frame[0] + 1);
}

static void R_loaderDraw(void* user, const QvMenuContext* c, uint8_t* frame, int32_t row) {
  Rec(user)->contexts.push_back(c ? *c : QvMenuContext{});
  Rec(user)->calls.push_back(std::string("loaderDraw(") + Num(row) + ")");
  if (Rec(user)->paint && frame) frame[0] = uint8_t(frame[0] + 1);
}

static void R_unimplementedDraw(void* user, const QvMenuContext* c, uint8_t* frame, int32_t screen) {
  Rec(user)->contexts.push_back(c ? *c : QvMenuContext{});
  Rec(user)->calls.push_back(std::string("unimplementedDraw(") + Num(screen) + ")");
  if (Rec(user)->paint && frame) frame[0] = uint8_t(frame[0] + 1);
}

// This one takes a frame but no context: paint still bumps the frame, while the entry in contexts
// is an empty one.
static void R_atbSelectDraw(void* user, uint8_t* frame, int32_t row, int32_t brightness, int32_t step) {
  Rec(user)->contexts.push_back(QvMenuContext{});
  Rec(user)->calls.push_back(std::string("atbSelectDraw(") + Num(row) + "," + Num(brightness) + "," + Num(step) + ")");
  if (Rec(user)->paint && frame) frame[0] = uint8_t(frame[0] + 1);
}

// This callback and those after it take no frame, so paint has no effect on them. They go into the
// same list as the draws, which lets a test check that a setter came before or after a given draw.
static void R_itemCursorShowSet(void* user, int32_t on) {
  Rec(user)->contexts.push_back(QvMenuContext{});
  Rec(user)->calls.push_back(std::string("itemCursorShowSet(") + Num(on) + ")");
}

// A null slots pointer is a recordable argument here and reads "chromeFormSet(null)", apart from
// an array that starts with 0, which reads "chromeFormSet([0])".
static void R_chromeFormSet(void* user, const uint8_t* slots) {
  Rec(user)->contexts.push_back(QvMenuContext{});
  Rec(user)->calls.push_back(std::string("chromeFormSet(") + First(slots) + ")");
}

static void R_memberTopSet(void* user, int32_t row) {
  Rec(user)->contexts.push_back(QvMenuContext{});
  Rec(user)->calls.push_back(std::string("memberTopSet(") + Num(row) + ")");
}

// The member is written to the log and kept nowhere else, so this call doesn't change how later
// draws are recorded.
static void R_chromeMemberSet(void* user, int32_t member) {
  Rec(user)->contexts.push_back(QvMenuContext{});
  Rec(user)->calls.push_back(std::string("chromeMemberSet(") + Num(member) + ")");
}

static void R_saveDetailSlotSet(void* user, int32_t slot) {
  Rec(user)->contexts.push_back(QvMenuContext{});
  Rec(user)->calls.push_back(std::string("saveDetailSlotSet(") + Num(slot) + ")");
}

static void R_timeFreezeSet(void* user, int32_t on) {
  Rec(user)->contexts.push_back(QvMenuContext{});
  Rec(user)->calls.push_back(std::string("timeFreezeSet(") + Num(on) + ")");
}

static void R_savePromptSet(void* user, int32_t on) {
  Rec(user)->contexts.push_back(QvMenuContext{});
  Rec(user)->calls.push_back(std::string("savePromptSet(") + Num(on) + ")");
}

static void R_techCursorSet(void* user, int32_t cell) {
  Rec(user)->contexts.push_back(QvMenuContext{});
  Rec(user)->calls.push_back(std::string("techCursorSet(") + Num(cell) + ")");
}

static void R_techPanelSet(void* user, int32_t value) {
  Rec(user)->contexts.push_back(QvMenuContext{});
  Rec(user)->calls.push_back(std::string("techPanelSet(") + Num(value) + ")");
}

static void R_exchangeWaveAheadSet(void* user, int32_t on) {
  Rec(user)->contexts.push_back(QvMenuContext{});
  Rec(user)->calls.push_back(std::string("exchangeWaveAheadSet(") + Num(on) + ")");
}

static void R_skinLoad(void* user, const QvMenuContext* c, int32_t style, int32_t colourSet) {
  Rec(user)->contexts.push_back(c ? *c : QvMenuContext{});
  Rec(user)->calls.push_back(std::string("skinLoad(") + Num(style) + "," + Num(colourSet) + ")");
}

// styles is noted as "set" or "null" instead of going through First, so no element is read and the
// styles themselves don't appear in the text.
static void R_saveSlotStylesLoad(void* user, const QvMenuContext* c, const int32_t* styles) {
  Rec(user)->contexts.push_back(c ? *c : QvMenuContext{});
  Rec(user)->calls.push_back(std::string("saveSlotStylesLoad(") + std::string(styles ? "set" : "null") + ")");
}

// The context arrives writable, but the recorder copies it as it stands and writes nothing back. A
// test must therefore fill in beforehand whatever fields the code it runs will read.
static void R_contextInit(void* user, QvMenuContext* c) {
  Rec(user)->contexts.push_back(c ? *c : QvMenuContext{});
  Rec(user)->calls.push_back(std::string("contextInit(") + "" + ")");
}

static void R_configLineTableBuild(void* user, const QvMenuContext* c, int32_t on) {
  Rec(user)->contexts.push_back(c ? *c : QvMenuContext{});
  Rec(user)->calls.push_back(std::string("configLineTableBuild(") + Num(on) + ")");
}

static const int8_t* R_gradientGet(void* user, int32_t style) {
  Rec(user)->contexts.push_back(QvMenuContext{});
  Rec(user)->calls.push_back(std::string("gradientGet(") + Num(style) + ")");
  // The recorder holds no gradient data, so the caller gets null whatever the style. This is the
  // one callback with a result.
  return nullptr;
}

static void R_spritesInit(void* user, const QvMenuContext* c) {
  Rec(user)->contexts.push_back(c ? *c : QvMenuContext{});
  Rec(user)->calls.push_back(std::string("spritesInit(") + "" + ")");
}

static void R_spritesAnimate(void* user, const QvMenuContext* c) {
  Rec(user)->contexts.push_back(c ? *c : QvMenuContext{});
  Rec(user)->calls.push_back(std::string("spritesAnimate(") + "" + ")");
}

static void R_weaponColorsLoad(void* user, const QvMenuContext* c, int32_t on) {
  Rec(user)->contexts.push_back(c ? *c : QvMenuContext{});
  Rec(user)->calls.push_back(std::string("weaponColorsLoad(") + Num(on) + ")");
}

static void R_techCasterSet(void* user, const QvMenuContext* c, int32_t member) {
  Rec(user)->contexts.push_back(c ? *c : QvMenuContext{});
  Rec(user)->calls.push_back(std::string("techCasterSet(") + Num(member) + ")");
}

static void R_partySpritesMark(void* user, const QvMenuContext* c, int32_t cursor, int32_t pick) {
  Rec(user)->contexts.push_back(c ? *c : QvMenuContext{});
  Rec(user)->calls.push_back(std::string("partySpritesMark(") + Num(cursor) + "," + Num(pick) + ")");
}

// Member and sequence appear in the text alone; with no context passed, the matching entry in
// contexts says nothing about the call.
static void R_spriteWant(void* user, int32_t member, int32_t sequence) {
  Rec(user)->contexts.push_back(QvMenuContext{});
  Rec(user)->calls.push_back(std::string("spriteWant(") + Num(member) + "," + Num(sequence) + ")");
}

// The table holds this object's address, so the recorder must outlive its use and stay where it
// is. Calls made through the table of a recorder that was then copied still go to the first one.
QvMenuDraw QvTestMenuDrawRecorder::Table() {
  // The braces clear the whole table first, so an entry that isn't assigned below is a null
  // function pointer and not garbage. A new entry in QvMenuDraw needs both a callback above and a
  // line here before it can be recorded.
  QvMenuDraw d{};
  d.user = this;
  d.chromeDraw = R_chromeDraw;
  d.equipChromeDraw = R_equipChromeDraw;
  d.mainDraw = R_mainDraw;
  d.equipMemberDraw = R_equipMemberDraw;
  d.equipMemberScrollDraw = R_equipMemberScrollDraw;
  d.equipSlideInDraw = R_equipSlideInDraw;
  d.equipSlideBackDraw = R_equipSlideBackDraw;
  d.equipGearDraw = R_equipGearDraw;
  d.equipListSlideDraw = R_equipListSlideDraw;
  d.equipListDraw = R_equipListDraw;
  d.scrollBarDraw = R_scrollBarDraw;
  d.itemsDraw = R_itemsDraw;
  d.itemInfoDraw = R_itemInfoDraw;
  d.itemTargetDraw = R_itemTargetDraw;
  d.techsDraw = R_techsDraw;
  d.techMemberScrollDraw = R_techMemberScrollDraw;
  d.techTargetDraw = R_techTargetDraw;
  d.configDraw = R_configDraw;
  d.formDraw = R_formDraw;
  d.saveDraw = R_saveDraw;
  d.savePromptDraw = R_savePromptDraw;
  d.exchangeDraw = R_exchangeDraw;
  d.shopDraw = R_shopDraw;
  d.loaderDraw = R_loaderDraw;
  d.unimplementedDraw = R_unimplementedDraw;
  d.atbSelectDraw = R_atbSelectDraw;
  d.itemCursorShowSet = R_itemCursorShowSet;
  d.chromeFormSet = R_chromeFormSet;
  d.memberTopSet = R_memberTopSet;
  d.chromeMemberSet = R_chromeMemberSet;
  d.saveDetailSlotSet = R_saveDetailSlotSet;
  d.timeFreezeSet = R_timeFreezeSet;
  d.savePromptSet = R_savePromptSet;
  d.techCursorSet = R_techCursorSet;
  d.techPanelSet = R_techPanelSet;
  d.exchangeWaveAheadSet = R_exchangeWaveAheadSet;
  d.skinLoad = R_skinLoad;
  d.saveSlotStylesLoad = R_saveSlotStylesLoad;
  d.contextInit = R_contextInit;
  d.configLineTableBuild = R_configLineTableBuild;
  d.gradientGet = R_gradientGet;
  d.spritesInit = R_spritesInit;
  d.spritesAnimate = R_spritesAnimate;
  d.weaponColorsLoad = R_weaponColorsLoad;
  d.techCasterSet = R_techCasterSet;
  d.partySpritesMark = R_partySpritesMark;
  d.spriteWant = R_spriteWant;
  return d;
}

// Neither calls nor contexts is cleared here, so installing the same recorder again goes on with
// the list it already has.
void QvTestMenuDrawRecorder::Install() {
  const QvMenuDraw d = Table();
  QvMenuDrawSet(&d);
}

// The reset takes no argument and runs even if Install was never called, so it isn't tied to this
// recorder's own table. Recorders with overlapping lifetimes would disturb each other.
QvTestMenuDrawRecorder::~QvTestMenuDrawRecorder() { QvMenuDrawTestReset(); }

std::vector<std::string> QvTestMenuDrawRecorder::After(const std::string& prefix) const {
  // rfind with position 0 can match at the start of the text only, which makes it a starts-with
  // test. With the calls "a(1)", "b(2)", "a(3)", the prefix "a(" stops at the first entry and
  // gives "b(2)", "a(3)": the match is left out, but a later one like it stays in.
  for (size_t i = 0; i < calls.size(); i++)
    if (calls[i].rfind(prefix, 0) == 0) return std::vector<std::string>(calls.begin() + long(i) + 1, calls.end());
  // An empty result has two meanings: no call matched, or the match was the last call. Index tells
  // them apart.
  return {};
}

// The result can also be used as an index into contexts to get the context of that call. Check for
// -1 first, and compare two results to test the order of two calls. An empty prefix matches the
// first call, if there is one.
int QvTestMenuDrawRecorder::Index(const std::string& prefix) const {
  for (size_t i = 0; i < calls.size(); i++)
    if (calls[i].rfind(prefix, 0) == 0) return int(i);
  return -1;
}
