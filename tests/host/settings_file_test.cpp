/*
 * Saves the option record to an ini file, loads it back, and checks both directions down to single
 * words and bytes. The fixture points QV_SETTINGS into a temporary folder and resets the record
 * and the remembered path around each test, since both outlive a test. A table of short texts
 * fixes the rules for reading lines, while other tests compare the saved file with an exact text.
 * The rest deals with where the file lives and with saves that fail, after which the old file must
 * be unchanged. Code that changes QV_SETTINGS has to reset the path before the change is seen.
 */
#include "host/settings_file.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "host/options.h"
#include "support/temp_files.h"

namespace {

std::string ReadText(const std::string& path) {
  std::vector<uint8_t> b = QvTestReadFile(path);
  return std::string(b.begin(), b.end());
}

void WriteText(const std::string& path, const std::string& text) {
  QvTestWriteFile(path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// Views the record as a row of 32-bit words, so that tables and loops can name a field by number:
// 22 is the volume, 24 + 2 * button + slot a key, 48 + button a pad button. Moving a field in
// QvOptions shifts these numbers. The index must stay within the record, as nothing checks it
// here.
int32_t Word(const QvOptions* o, int i) {
  int32_t v;
  memcpy(&v, reinterpret_cast<const char*>(o) + 4 * i, 4);
  return v;
}

// lstat does not follow links, so even a link that leads nowhere counts as existing.
bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The names in a folder, sorted.
std::vector<std::string> Names(const std::string& folder) {
  // A directory is listed in no particular order, hence the sort: callers compare the result with
  // a fixed list.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class SettingsFile : public ::testing::Test {
 protected:
  // The order of these three members matters: path is built from dir, and env takes its value from
  // path.
  QvTestDir dir;
  std::string path = dir.File("qv_settings.ini");
  QvTestEnv env{"QV_SETTINGS", path.c_str()};

  // The members are built before this runs, so QV_SETTINGS is already set. Without the second
  // reset a path remembered from an earlier test would lead to that test's folder.
  void SetUp() override {
    QvOptionsTestReset();
    QvOptionsPathTestReset();
  }
  void TearDown() override {
    QvOptionsTestReset();
    QvOptionsPathTestReset();
  }
  // The record after reading text from the defaults.
  const QvOptions* Read(const std::string& text) {
    // The record is reset between writing and loading, so whatever differs from the defaults came
    // from the text. The pointer returned is to the live record, which a later load or reset
    // changes.
    WriteText(path, text);
    QvOptionsTestReset();
    EXPECT_EQ(QvOptionsLoad(1), 1);
    return QvOptionsGet();
  }
};

// The whole file as a save of the defaults writes it, compared byte for byte. A new option,
// another default or another order of keys has to be entered here too.
const char kDefaultsText[] =
    "; Orrindale -- options. Edited by the F1 overlay; safe to edit by hand.\n"
    "\n"
    "[video]\n"
    "backend=sdl\nfullscreen=0\nwindow_scale=2\nscale=fit\naspect=pixel\nfilter=nearest\nwidescreen=off\n"
    "steam_margins=0\nfill_bottom_lines=0\nscene_adjustments=0\nrender_scale=1\ninterpolation=0\nvsync=1\n"
    "display_sync=0\nrender_driver=\n"
    "\n"
    "[sound]\nvolume=100\nmute=0\n"
    "\n"
    "[controls]\npad_stick=1\n"
    "key_up=Up\nkey2_up=\npad_up=dpup\n"
    "key_down=Down\nkey2_down=\npad_down=dpdown\n"
    "key_left=Left\nkey2_left=\npad_left=dpleft\n"
    "key_right=Right\nkey2_right=\npad_right=dpright\n"
    "key_a=Z\nkey2_a=\npad_a=b\n"
    "key_b=X\nkey2_b=\npad_b=a\n"
    "key_x=A\nkey2_x=\npad_x=y\n"
    "key_y=S\nkey2_y=\npad_y=x\n"
    "key_l=D\nkey2_l=\npad_l=leftshoulder\n"
    "key_r=C\nkey2_r=\npad_r=rightshoulder\n"
    "key_select=Backspace\nkey2_select=\npad_select=back\n"
    "key_start=Return\nkey2_start=Keypad Enter\npad_start=start\n"
    "\n"
    "[touch]\nvirtual_pad=0\nopacity=45\nsize=100\n"
    "\n"
    "[timing]\nsync=frame_perfect\ninstant_sound_uploads=0\n";

// Saving and loading are checked in turn: first the text and the folder's contents, then the
// record read back from it.
TEST_F(SettingsFile, SavingTheDefaultsWritesEveryKeyInTheFilesOrder) {
  ASSERT_EQ(QvOptionsSave(), 1);
  EXPECT_EQ(ReadText(path), kDefaultsText);
  EXPECT_EQ(Names(dir.path), std::vector<std::string>{"qv_settings.ini"});  // no temporary left
  QvOptions d;
  QvOptionsDefaults(&d);
  // Moves the record away from the defaults, so a load that returned 1 without reading anything
  // would fail the comparison below.
  QvOptionsGet()->volume = 3;
  ASSERT_EQ(QvOptionsLoad(1), 1);
  EXPECT_EQ(memcmp(QvOptionsGet(), &d, sizeof d), 0);
}

// Gives each of the record's 66 words a value other than its default, saves, resets and loads. An
// option missing from the writer or the reader shows up by its word number.
TEST_F(SettingsFile, EveryWordRoundTrips) {
  QvOptions* o = QvOptionsGet();
  o->fullscreen = 1;
  o->window_scale = 7;
  o->scale = 3;
  o->aspect = 1;
  o->filter = 1;
  o->render_scale = 4;
  o->interpolation = 1;
  o->widescreen = 4;
  o->steam_margins = 1;
  o->fill_bottom_lines = 1;
  o->scene_adjustments = 1;
  o->vsync = 0;
  o->display_sync = 1;
  o->backend = 2;
  // 31 characters and the terminator fill all 32 bytes of the field, which are eight words of the
  // record.
  memcpy(o->render_driver, "abcdefghijklmnopqrstuvwxyz01234", 32);
  o->volume = 37;
  o->mute = 1;
  for (int i = 0; i < kQvButtons; i++) {
    o->keys[i][0] = 30 + i;  // 1 ... 0, Return, Escape
    o->keys[i][1] = 58 + i;  // F1 ... F12
    // Stays within 0 to 14: button 0 gets 5, button 9 gets 14, and the last two wrap round to 0
    // and 1.
    o->pad[i] = (i + 5) % 15;
  }
  o->pad_stick = 0;
  o->virtual_pad = 1;
  o->opacity = 10;
  o->size = 150;
  o->sync = 1;
  o->instant_sound_uploads = 1;
  QvOptions want = *o;
  QvOptions d;
  QvOptionsDefaults(&d);
  // Guards the test itself: a word left at its default would pass the round trip even if it were
  // never saved.
  for (int i = 0; i < 66; i++) EXPECT_NE(Word(&want, i), Word(&d, i)) << "word " << i;

  ASSERT_EQ(QvOptionsSave(), 1);
  // Back to the defaults, so the values compared below can only come from the file.
  QvOptionsTestReset();
  ASSERT_EQ(QvOptionsLoad(1), 1);
  for (int i = 0; i < 66; i++) EXPECT_EQ(Word(QvOptionsGet(), i), Word(&want, i)) << "word " << i;
}

// Mixes both line endings, blanks around the equals sign, comments and an order of sections that a
// save never writes.
TEST_F(SettingsFile, AFileWrittenByHandInAnotherOrder) {
  const QvOptions* o = Read(
      "# by hand\r\n"
      "[timing]\r\n"
      "instant_sound_uploads = 1\r\n"
      "sync=free\r\n"
      "\r\n"
      "[controls]\n"
      "\tpad_start = a\n"
      "key2_a=Space\n"
      "key_up = w\n"
      "[touch]\n"
      "size=120\n"
      "virtual_pad=1\n"
      "[video]\n"
      "render_driver = opengles2   \n"
      "widescreen=21:9\n"
      "vsync=0\n"
      "backend=vulkan\n"
      "; the end\n"
      "[sound]\n"
      "mute=1\n");
  EXPECT_EQ(o->instant_sound_uploads, 1);
  EXPECT_EQ(o->sync, 1);
  // Index 11 is the start button, and the pad name "a" is SDL's button 0.
  EXPECT_EQ(o->pad[11], 0);
  EXPECT_EQ(o->keys[4][1], 44);  // Space
  EXPECT_EQ(o->keys[0][0], 26);  // W
  EXPECT_EQ(o->size, 120);
  EXPECT_EQ(o->virtual_pad, 1);
  EXPECT_STREQ(o->render_driver, "opengles2");
  EXPECT_EQ(o->widescreen, 3);
  EXPECT_EQ(o->vsync, 0);
  EXPECT_EQ(o->backend, 2);
  EXPECT_EQ(o->mute, 1);
  // Keys the file does not hold keep their defaults.
  EXPECT_EQ(o->volume, 100);
  // The second key of start is still Keypad Enter, scancode 88, although the file has a controls
  // section.
  EXPECT_EQ(o->keys[11][1], 88);
  EXPECT_EQ(o->window_scale, 2);
}

// One text and the single word it should change. The text is a std::string because some cases are
// assembled with lines of 5,000 characters.
struct LineCase {
  const char* name;
  std::string text;
  int word;  // -1: the whole record keeps its defaults
  int32_t value;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

// Takes only the parameter interface, because SettingsFile already derives from Test and
// TestWithParam would bring in a second copy of it.
class SettingsLines : public SettingsFile, public ::testing::WithParamInterface<LineCase> {};

TEST_P(SettingsLines, ReadsAsTheRulesSay) {
  const LineCase& c = GetParam();
  const QvOptions* o = Read(c.text);
  if (c.word < 0) {
    QvOptions d;
    QvOptionsDefaults(&d);
    // Comparing the whole record also catches an ignored line whose value ended up in some other
    // field.
    EXPECT_EQ(memcmp(o, &d, sizeof d), 0);
  } else {
    EXPECT_EQ(Word(o, c.word), c.value);
  }
}

// Some cases set a key twice: "integer" and then "Integer" must end at 0, which shows that the
// unknown word was stored as the first one and not skipped. A number without digits reads as 0 and
// is then clamped, so an empty size becomes 50. 4294967346 is 2^32 + 50 and would wrap to 50 in 32
// bits, where the clamp to 100 is expected; the negative one would wrap to 50 as well and must
// give 0.
const LineCase kLineCases[] = {
    // Sections, comments and key lines.
    {"KeyBeforeAnySection", "window_scale=5\n[video]\n", -1, 0},
    {"UnknownSection", "[nosuch]\nvolume=5\n", -1, 0},
    {"KeyOfAnotherSection", "[video]\nvolume=5\n", -1, 0},
    {"UnknownKey", "[video]\nwindowscale=5\n", -1, 0},
    {"WideRoomWrapIsAcceptedAndIgnored", "[video]\nwide_room_wrap=1\n", -1, 0},
    {"SectionNameIsCaseSensitive", "[Video]\nwindow_scale=5\n", -1, 0},
    {"KeyNameIsCaseSensitive", "[video]\nWindow_Scale=5\n", -1, 0},
    {"SectionNameIsNotTrimmed", "[ video ]\nwindow_scale=5\n", -1, 0},
    {"EmptySectionIgnoresKeys", "[video]\n[]\nwindow_scale=5\n", -1, 0},
    {"OpenBracketWithoutCloseKeepsTheSection", "[sound]\n[video\nvolume=5\n", 22, 5},
    {"OpenBracketWithEqualsIsNoKeyLine", "[sound]\n[volume=5\n", 22, 100},
    {"TextAfterTheCloseBracketIsIgnored", "[video] old\nwindow_scale=5\n", 1, 5},
    {"LineWithoutEquals", "[video]\nwindow_scale 5\n", 1, 2},
    {"HashComment", "[video]\n#window_scale=5\n", 1, 2},
    {"SemicolonCommentAfterBlanks", "[video]\n \t;window_scale=5\n", 1, 2},
    {"EmptyKey", "[video]\n=5\n", -1, 0},
    {"KeyAndValueTrimmed", "[video]\n  window_scale \t=\t 5 \t\r\n", 1, 5},
    {"ValueAfterTheFirstEquals", "[video]\nwindow_scale=5=6\n", 1, 5},
    {"LastLineWithoutNewline", "[video]\nwindow_scale=6", 1, 6},
    {"LaterLineWins", "[video]\nwindow_scale=6\nwindow_scale=3\n", 1, 3},
    // Read in pieces, the comment's tail would be a key line of its own.
    {"ALongCommentDoesNotSpill", "[video]\n#" + std::string(5000, ' ') + "window_scale=5\n", 1, 2},
    {"TheLineAfterALongLineReads", "[video]\nrender_driver=" + std::string(5000, 'x') + "\nrender_scale=3\n", 5, 3},
    {"ALongSectionLineIsCut", "[" + std::string(5000, 's') + "]\n[sound]\nvolume=5\n", 22, 5},
    // Integers: a decimal prefix, clamped where the table says.
    {"WindowScaleClampedHigh", "[video]\nwindow_scale=12\n", 1, 8},
    {"RenderScaleClampedLow", "[video]\nrender_scale=0\n", 5, 1},
    {"RenderScaleClampedHigh", "[video]\nrender_scale=9\n", 5, 4},
    {"OpacityClampedLow", "[touch]\nopacity=5\n", 62, 10},
    {"SizeClampedHigh", "[touch]\nsize=400\n", 63, 150},
    {"VolumeClampedLow", "[sound]\nvolume=-3\n", 22, 0},
    {"VolumePlusSign", "[sound]\nvolume=+40\n", 22, 40},
    {"DecimalPrefixOnly", "[sound]\nvolume=42abc\n", 22, 42},
    {"NoDecimalPrefixReadsZero", "[video]\nwindow_scale=abc\n", 1, 1},
    {"EmptyNumberReadsZero", "[touch]\nsize=\n", 63, 50},
    {"HugeNumberDoesNotWrap", "[sound]\nvolume=4294967346\n", 22, 100},
    {"HugeNegativeNumberDoesNotWrap", "[sound]\nvolume=-4294967246\n", 22, 0},
    {"ManyDigitsDoNotWrap", "[video]\nwindow_scale=" + std::string(40, '9') + "\n", 1, 8},
    // On/off words.
    {"FlagWordYesReadsZero", "[video]\nvsync=yes\n", 11, 0},
    {"FlagHexReadsZero", "[video]\nvsync=0x1\n", 11, 0},
    {"FlagNonzeroSetsOne", "[video]\nfullscreen=5\n", 0, 1},
    {"FlagNegativeSetsOne", "[sound]\nmute=-2\n", 23, 1},
    {"PadStickZero", "[controls]\npad_stick=0\n", 60, 0},
    // Words.
    {"ScaleInteger", "[video]\nscale=integer\n", 2, 1},
    {"ScaleCapitalReadsFit", "[video]\nscale=integer\nscale=Integer\n", 2, 0},
    {"ScaleOverscan", "[video]\nscale=overscan\n", 2, 3},
    {"AspectFourThree", "[video]\naspect=4:3\n", 3, 1},
    {"FilterLinear", "[video]\nfilter=linear\n", 4, 1},
    {"FilterOtherReadsNearest", "[video]\nfilter=linear\nfilter=bilinear\n", 4, 0},
    {"WidescreenSixteenTen", "[video]\nwidescreen=16:10\n", 7, 2},
    {"WidescreenDisplay", "[video]\nwidescreen=display\n", 7, 4},
    {"BackendOpengl", "[video]\nbackend=opengl\n", 13, 1},
    {"SyncFreeCapitalReadsFramePerfect", "[timing]\nsync=free\nsync=Free\n", 64, 0},
    // Bindings.
    {"EmptyKeyUnbinds", "[controls]\nkey_a=\n", 24 + 2 * 4, 0},
    {"EmptyKey2Unbinds", "[controls]\nkey2_start=\n", 25 + 2 * 11, 0},
    {"UnknownKeyNameReadsNone", "[controls]\nkey_a=NoSuchKey\n", 24 + 2 * 4, 0},
    {"KeyNameOfSdl", "[controls]\nkey_a=Q\n", 24 + 2 * 4, 20},
    {"ButtonWordIsCaseSensitive", "[controls]\nkey_A=Q\n", 24 + 2 * 4, 29},
    {"EmptyPadUnbinds", "[controls]\npad_start=\n", 48 + 11, -1},
    {"UnknownPadNameReadsNone", "[controls]\npad_a=nosuchbutton\n", 48 + 4, -1},
    {"PadName", "[controls]\npad_a=guide\n", 48 + 4, 5},
};

// GoogleTest refuses two cases of the same name, so a new row needs a name of its own.
INSTANTIATE_TEST_SUITE_P(Lines, SettingsLines, ::testing::ValuesIn(kLineCases),
                         [](const ::testing::TestParamInfo<LineCase>& i) { return std::string(i.param.name); });

TEST_F(SettingsFile, RenderDriverIsCutTo31Characters) {
  // The field has 32 bytes, so 31 characters and the terminator fit out of the 40 given.
  const QvOptions* o = Read("[video]\nrender_driver=" + std::string(40, 'r') + "\n");
  EXPECT_EQ(std::string(o->render_driver), std::string(31, 'r'));
  EXPECT_EQ(o->volume, 100);  // the word after it is untouched
}

// The reader trims the blanks at a value's end, so a cut that ends on blanks
// would hold a name the saved file no longer gives back.
TEST_F(SettingsFile, ARenderDriverCutOnBlanksDropsThemAndReadsBackAsSaved) {
  // 29 letters, a blank and a tab make 31 characters, so the cut falls just before "tail" and
  // leaves blanks at the end.
  const QvOptions* o = Read("[video]\nrender_driver=" + std::string(29, 'r') + " \t" + "tail\n");
  EXPECT_EQ(std::string(o->render_driver), std::string(29, 'r'));
  ASSERT_EQ(QvOptionsSave(), 1);
  QvOptionsTestReset();
  // The argument 0 stands for a run without a window. The file is read all the same because
  // QV_SETTINGS names it.
  ASSERT_EQ(QvOptionsLoad(0), 1);
  EXPECT_EQ(std::string(QvOptionsGet()->render_driver), std::string(29, 'r'));
}

// Puts values into the record that the reader would not produce and looks at what a save makes of
// them. Word lists fall back to their first word, except that any filter other than zero writes
// "linear". Numbers are written as they stand, without a clamp, and bindings that have no name are
// written empty.
TEST_F(SettingsFile, StoredValuesOutsideTheWordListsWriteTheWordOfZero) {
  struct Case {
    void (*set)(QvOptions*);
    // The newline in front ties the key to the start of a line. Without it "scale=" would also be
    // found inside "window_scale=" and "render_scale=".
    const char* line;
  };
  // The last row fills all 32 bytes and leaves no terminator, so the writer has to stop at the
  // field's end by itself and not run on into the volume.
  const Case cases[] = {
      {[](QvOptions* o) { o->backend = 7; }, "\nbackend=sdl\n"},
      {[](QvOptions* o) { o->scale = -1; }, "\nscale=fit\n"},
      {[](QvOptions* o) { o->aspect = 2; }, "\naspect=pixel\n"},
      {[](QvOptions* o) { o->filter = 5; }, "\nfilter=linear\n"},
      {[](QvOptions* o) { o->widescreen = 5; }, "\nwidescreen=off\n"},
      {[](QvOptions* o) { o->sync = 2; }, "\nsync=frame_perfect\n"},
      {[](QvOptions* o) { o->fullscreen = 5; }, "\nfullscreen=5\n"},
      {[](QvOptions* o) { o->window_scale = -40; }, "\nwindow_scale=-40\n"},
      {[](QvOptions* o) { o->keys[4][0] = 600; }, "\nkey_a=\n"},   // beyond SDL's scancodes
      {[](QvOptions* o) { o->keys[4][0] = -1; }, "\nkey_a=\n"},
      {[](QvOptions* o) { o->keys[4][0] = 3; }, "\nkey_a=\n"},     // a scancode without a name
      {[](QvOptions* o) { o->pad[4] = 99; }, "\npad_a=\n"},
      {[](QvOptions* o) { o->pad[4] = -5; }, "\npad_a=\n"},
      {[](QvOptions* o) { memset(o->render_driver, 'r', 32); }, "\nrender_driver=rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr\n\n"},
  };
  for (const Case& c : cases) {
    // Each case starts from the defaults, so no value set by an earlier row is left in the file.
    QvOptionsTestReset();
    c.set(QvOptionsGet());
    ASSERT_EQ(QvOptionsSave(), 1);
    std::string text = ReadText(path);
    EXPECT_NE(text.find(c.line), std::string::npos) << c.line;
  }
}

TEST_F(SettingsFile, AMissingOrUnreadableFileKeepsTheDefaults) {
  QvOptions d;
  QvOptionsDefaults(&d);
  // Nothing has written the file yet, so this is the missing one.
  EXPECT_EQ(QvOptionsLoad(1), 0);
  EXPECT_EQ(memcmp(QvOptionsGet(), &d, sizeof d), 0);
  // On Linux a folder can be opened for reading and fails only at the first read, so a successful
  // open does not prove that there is a file.
  ASSERT_EQ(mkdir(path.c_str(), 0755), 0);  // a folder where the file should be
  EXPECT_EQ(QvOptionsLoad(1), 0);
  EXPECT_EQ(memcmp(QvOptionsGet(), &d, sizeof d), 0);
}

TEST_F(SettingsFile, QvSettingsIsReadEvenWithoutAWindow) {
  WriteText(path, "[sound]\nvolume=5\n");
  EXPECT_EQ(QvOptionsLoad(0), 1);
  EXPECT_EQ(QvOptionsGet()->volume, 5);
}

TEST_F(SettingsFile, TheStartHookReadsTheFile) {
  WriteText(path, "[sound]\nvolume=6\n");
  // Goes through the hook instead of calling the load directly. The 1 has the same place as the
  // load's own argument, and the null must be accepted.
  QvOptionsLoadHook(nullptr, 1);
  EXPECT_EQ(QvOptionsGet()->volume, 6);
}

TEST_F(SettingsFile, ThePathIsWorkedOutOnceAndKept) {
  EXPECT_EQ(std::string(QvOptionsPath()), path);
  // Changed behind the remembered path, and so without effect. This is why other tests call
  // QvOptionsPathTestReset after setting the variable.
  setenv("QV_SETTINGS", dir.File("other.ini").c_str(), 1);
  EXPECT_EQ(std::string(QvOptionsPath()), path);
}

TEST_F(SettingsFile, WithoutQvSettingsThePathIsTheProgramsFolder) {
  // Both values have to lead to the same default path, so the path is reset in each round.
  for (const char* value : {(const char*)nullptr, ""}) {
    QvTestEnv unset("QV_SETTINGS", value);
    QvOptionsPathTestReset();
    // SDL ends the folder with a separator, so the name is simply appended. It may also return
    // null, which leaves the bare file name. The caller has to free the string.
    char* base = SDL_GetBasePath();
    std::string want = std::string(base ? base : "") + "qv_settings.ini";
    SDL_free(base);
    EXPECT_EQ(std::string(QvOptionsPath()), want);
  }
}

// A run without a window and without QV_SETTINGS keeps the defaults even with
// a file in the program's folder.
TEST_F(SettingsFile, WithoutAWindowOrQvSettingsNothingIsRead) {
  QvTestEnv unset("QV_SETTINGS", nullptr);
  QvOptionsPathTestReset();
  std::string there = QvOptionsPath();
  // This path lies outside the temporary folder. Stopping here keeps the test from overwriting,
  // and later deleting, a settings file that somebody keeps there.
  ASSERT_FALSE(Exists(there)) << there;
  // Removes the file however the test ends, so nothing is left beside the program for later runs
  // to read.
  struct Remove {
    std::string p;
    ~Remove() { unlink(p.c_str()); }
  } remove{there};
  WriteText(there, "[sound]\nvolume=5\n");
  // The same file is passed over without a window and read with one; only the argument differs.
  EXPECT_EQ(QvOptionsLoad(0), 0);
  EXPECT_EQ(QvOptionsGet()->volume, 100);
  EXPECT_EQ(QvOptionsLoad(1), 1);
  EXPECT_EQ(QvOptionsGet()->volume, 5);
}

// A path of exactly n characters under root, naming a file in nested folders.
std::string PathOfLength(const std::string& root, size_t n) {
  // Adds folders of 151 characters, slash included, until at most 200 remain for the file name.
  // With a root of 20 and n = 1023, 1002 remain; six folders bring that down to 96. The loop runs
  // only above 200, so at least 50 are left and the name is never empty. The root must be shorter
  // than n - 1, or the unsigned subtraction wraps.
  std::string folder = root;
  while (n - folder.size() - 1 > 200) {
    folder += "/" + std::string(150, 'd');
    mkdir(folder.c_str(), 0755);
  }
  return folder + "/" + std::string(n - folder.size() - 1, 'f');
}

TEST_F(SettingsFile, APathOfTheLongestLengthIsKept) {
  std::string longest = PathOfLength(dir.path, kQvSettingsPathMax);
  ASSERT_EQ(longest.size(), size_t(kQvSettingsPathMax));
  QvTestEnv e("QV_SETTINGS", longest.c_str());
  QvOptionsPathTestReset();
  EXPECT_EQ(std::string(QvOptionsPath()), longest);
  // The temporary's name is four characters longer than the path, so a path of the greatest length
  // also has to leave room for ".tmp".
  EXPECT_EQ(QvOptionsSave(), 1);
  EXPECT_EQ(QvOptionsLoad(1), 1);
}

// Cut to fit, the path would name the file that holds the first 1,023
// characters: that file must stay as it is.
TEST_F(SettingsFile, ATooLongPathIsRefusedNotCut) {
  std::string cut = PathOfLength(dir.path, kQvSettingsPathMax);
  // Holds a volume of its own, 9, so that reading this file by mistake would show in the record.
  WriteText(cut, "[sound]\nvolume=9\n");
  std::string tooLong = cut + "x";
  QvTestEnv e("QV_SETTINGS", tooLong.c_str());
  QvOptionsPathTestReset();
  // An empty path marks the refusal, and both the load and the save below return 0 for it.
  EXPECT_STREQ(QvOptionsPath(), "");
  EXPECT_EQ(QvOptionsLoad(1), 0);
  // Still the default 100, not the 9 stored under the shortened name.
  EXPECT_EQ(QvOptionsGet()->volume, 100);
  EXPECT_EQ(QvOptionsSave(), 0);
  EXPECT_EQ(ReadText(cut), "[sound]\nvolume=9\n");
  EXPECT_FALSE(Exists(tooLong));
  EXPECT_FALSE(Exists(tooLong + ".tmp"));
  EXPECT_FALSE(Exists(cut + ".tmp"));
}

// Volume 9 is neither the default nor a value these tests save, so a file written anew cannot be
// taken for the old one.
const char kOld[] = "; old\n[sound]\nvolume=9\n";

TEST_F(SettingsFile, AFailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
  WriteText(path, kOld);
  // The file size limit is set in a child process, so it ends with the child and does not hamper
  // the tests that follow.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Past the limit a write fails instead of ending the process.
    signal(SIGXFSZ, SIG_IGN);
    // 64 bytes are far less than a full settings file, so the save starts writing and then runs
    // into the limit.
    struct rlimit lim = {64, 64};
    setrlimit(RLIMIT_FSIZE, &lim);
    QvOptionsGet()->volume = 7;
    // _exit leaves without running destructors, so the child does not clean up the folder its
    // parent still needs. Code 20 means the save reported its failure, and 10 that it claimed
    // success.
    _exit(QvOptionsSave() == 0 ? 20 : 10);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A child ended by a signal would have no exit code to read.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 20);
  EXPECT_EQ(ReadText(path), kOld);
  EXPECT_EQ(Names(dir.path), std::vector<std::string>{"qv_settings.ini"});
}

TEST_F(SettingsFile, AFolderInTheWayFailsTheSaveAndLeavesNoTemporary) {
  // A file cannot be renamed onto a folder, so here the save fails at its last step, with the
  // temporary already written. The file inside shows that the folder was not emptied to make way.
  ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
  WriteText(path + "/inside", kOld);
  EXPECT_EQ(QvOptionsSave(), 0);
  EXPECT_EQ(ReadText(path + "/inside"), kOld);
  EXPECT_EQ(Names(dir.path), std::vector<std::string>{"qv_settings.ini"});
}

TEST_F(SettingsFile, AFolderAtTheTemporarysNameKeepsTheOldFile) {
  WriteText(path, kOld);
  // Here the temporary itself cannot be opened, so the save fails before it has touched the old
  // file.
  ASSERT_EQ(mkdir((path + ".tmp").c_str(), 0755), 0);
  EXPECT_EQ(QvOptionsSave(), 0);
  EXPECT_EQ(ReadText(path), kOld);
}

TEST_F(SettingsFile, AMissingFolderFailsTheSave) {
  // The folder is never made. The empty listing below shows that a failed save does not create it
  // either.
  QvTestEnv e("QV_SETTINGS", dir.File("nosuch/qv_settings.ini").c_str());
  QvOptionsPathTestReset();
  EXPECT_EQ(QvOptionsSave(), 0);
  EXPECT_EQ(Names(dir.path), std::vector<std::string>{});
}

// A change the disk did not take is said once, naming the file and why.
TEST_F(SettingsFile, AFailedSaveSaysSoInOneLine) {
  const std::string missing = dir.File("nosuch/qv_settings.ini");
  // The reasons are the system's own texts for ENOENT and EISDIR, so each case also fixes which
  // error is reported.
  const struct {
    std::string path;
    bool folderInTheWay;
    const char* reason;
  } cases[] = {{missing, false, "No such file or directory"}, {path, true, "Is a directory"}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.path);
    if (k.folderInTheWay) {
      ASSERT_EQ(mkdir(k.path.c_str(), 0755), 0);
    }
    QvTestEnv e("QV_SETTINGS", k.path.c_str());
    QvOptionsPathTestReset();
    // Collects afresh in each pass, so the comparison with the full text also proves that the
    // message came only once.
    QvTestNotes notes;
    EXPECT_EQ(QvOptionsSave(), 0);
    EXPECT_EQ(notes.text, "[options] cannot save the settings to " + k.path + " (" + k.reason +
                              "): the old file stays, the change lasts until the program ends\n");
  }
  QvOptionsPathTestReset();
  QvTestNotes quiet;
  // Takes away the folder made in the second pass. The save can now succeed, and a save that
  // succeeds says nothing.
  rmdir(path.c_str());
  EXPECT_EQ(QvOptionsSave(), 1);
  EXPECT_EQ(quiet.text, "");
}

TEST_F(SettingsFile, ASaveReplacesALeftoverTemporary) {
  // The record was not loaded from this file, so the save writes the defaults and the old volume
  // of 9 is gone. The shorter leftover must not show up in the result.
  WriteText(path, kOld);
  WriteText(path + ".tmp", "half a save");
  ASSERT_EQ(QvOptionsSave(), 1);
  EXPECT_EQ(ReadText(path), kDefaultsText);
  EXPECT_EQ(Names(dir.path), std::vector<std::string>{"qv_settings.ini"});
}

TEST(SettingsTrim, CutsTheRightCharactersAtEachEnd) {
  struct Case {
    const char* in;
    const char* out;
  };
  // The two ends differ: blanks and tabs are cut on both sides, line ends only at the back. So
  // "\r\nx" stays whole, while " \t\r\n" first loses its blanks and then the rest.
  const Case cases[] = {{"", ""},           {" \t a b \t\r\n", "a b"}, {"\r\nx", "\r\nx"},
                        {"x\n\r \t", "x"},  {" \t\r\n", ""},      {"\n", ""}};
  for (const Case& c : cases) {
    // The trim works on a buffer it may change, so each case gets a copy of its literal. The
    // result is compared while that copy is alive.
    std::string buf = c.in;
    EXPECT_STREQ(QvOptionsTrim(buf.data()), c.out) << '"' << c.in << '"';
  }
  EXPECT_EQ(QvOptionsTrim(nullptr), nullptr);
}

// Leaves out each of the four pointers in turn. Every such call must return 0 and leave the record
// as it was.
TEST(SettingsSetKey, NullTextChangesNothing) {
  QvOptions o, d;
  QvOptionsDefaults(&o);
  QvOptionsDefaults(&d);
  EXPECT_EQ(QvOptionsSetKey(&o, nullptr, "volume", "5"), 0);
  EXPECT_EQ(QvOptionsSetKey(&o, "sound", nullptr, "5"), 0);
  EXPECT_EQ(QvOptionsSetKey(&o, "sound", "volume", nullptr), 0);
  EXPECT_EQ(QvOptionsSetKey(nullptr, "sound", "volume", "5"), 0);
  EXPECT_EQ(memcmp(&o, &d, sizeof o), 0);
  // The same arguments with nothing left out are taken, so the refusals above were due to the
  // nulls alone.
  EXPECT_EQ(QvOptionsSetKey(&o, "sound", "volume", "5"), 1);
  EXPECT_EQ(o.volume, 5);
}

}  // namespace
