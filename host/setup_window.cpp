// The setup window itself: its states, the look and the frame loop over the
// SDL renderer, drawn with Dear ImGui.
#include <SDL.h>
#include <imgui.h>
#include <backends/imgui_impl_sdl.h>
#include <backends/imgui_impl_sdlrenderer.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/note.h"
#include "data/rom_image.h"
#include "host/setup_launcher.h"
#include "host/video_driver.h"
#include "platform/shell_open.h"

namespace {

// Holds the caller's pointer, not a copy, so the struct has to outlive the window. While it is
// set, QvLauncherRun also goes on under a video driver that shows nothing.
const QvLauncherTestPress* g_testPress = nullptr;

// How long a button that has just taken another's place stays disabled.
constexpr Uint64 kSettleMs = 600;

// Everything one run of the window knows. It lives on QvLauncherRun's stack and is passed to each
// step of the frame, so state changed by one button is what the next frame draws.
struct QvLauncher {
  int state = kQvLauncherNoRom;
  // In the no-ROM state a non-empty text is drawn as an error, and an empty one gives way to the
  // line about the supported dump.
  char message[512] = {};
  char romShown[1100] = {};
  // Owned here. QvSetupStop frees it, so each stop inside the loop is followed by setting it to
  // null; otherwise ChildStep would read freed memory on the next frame.
  QvSetupChild* child = nullptr;
  // Outlives the child: the failed state still shows lastLine from here after the child is freed.
  QvSetupProgress snap = {};
  Uint64 startMs = 0;
  int result = 0;
  int done = 0;
  int pathField = 0;  // no dialog program: the ROM field takes a typed path
  // Lies over state rather than being one of its values: while it is set, the question and its
  // buttons are drawn in place of what state would show.
  int askReplace = 0;  // the folder's data boots: making it again waits for the player's yes
  int logWritten = 0;  // a child ran and wrote setup.log
  Uint64 shownMs = 0;  // when the bottom buttons last changed
  // -1 matches no state, so the first frame counts as a change and starts the settling time too.
  int shownState = -1;
  std::string folder;
  QvLauncherReadyFn ready = nullptr;
  // Pixels per layout unit, 1 at 96 dpi and kept between 1 and 3. Sizes in the drawing code are
  // multiplied by it.
  float u = 1;
  ImFont* bold = nullptr;
  ImFont* title = nullptr;
};

// Asks the callback anew on each call, since the folder's contents change while the window is
// open. Without a callback the data counts as not ready.
int Ready(const QvLauncher& l) { return l.ready && l.ready(l.folder.c_str()); }

// Plain joining works because QvLauncherRun makes sure that folder ends with '/'.
std::string RomCopy(const QvLauncher& l) { return l.folder + kQvRomDefaultName; }

// Takes any path source (dialog, drop, typed text, command line, stored copy) and moves to
// verified or no-ROM from whatever state it was in. It does nothing during a run, when the child
// is working from the stored copy. path must not point into l->romShown, which is overwritten
// below.
void QvLauncherVerifyRom(QvLauncher* l, const char* path) {
  if (l->state == kQvLauncherRunning || !path) return;
  // Equal length is refused as well, because the terminator needs a byte: 1099 characters fit in
  // the 1100-byte field, 1100 do not.
  if (strlen(path) >= sizeof l->romShown) {
    snprintf(l->message, sizeof l->message, "The path is too long to use (%zu characters).", strlen(path));
    l->romShown[0] = 0;
    l->state = kQvLauncherNoRom;
    return;
  }
  snprintf(l->romShown, sizeof l->romShown, "%s", path);
  l->state = QvRomCopyVerify(l->folder.c_str(), path, l->message, sizeof l->message) ? kQvLauncherRomVerified
                                                                                      : kQvLauncherNoRom;
}

// Without replaceAgreed, a folder that is ready only raises the question and leaves state alone.
// The "Replace it" button then calls again with 1, which skips the check.
void QvLauncherStartSetup(QvLauncher* l, int replaceAgreed = 0) {
  // Data that boots is never replaced unasked.
  if (!replaceAgreed && Ready(*l)) {
    l->askReplace = 1;
    return;
  }
  l->askReplace = 0;
  l->child = QvSetupStart(l->folder.c_str(), l->message, sizeof l->message);
  // QvSetupStart has put its reason in message, which the failed state shows. logWritten stays as
  // it was, so a first start that fails does not point to a log.
  if (!l->child) {
    l->state = kQvLauncherFailed;
    return;
  }
  l->message[0] = 0;
  l->logWritten = 1;
  // Drops the step count and last line of an earlier run, so a second try does not begin with the
  // old progress.
  memset(&l->snap, 0, sizeof l->snap);
  l->snap.running = 1;
  l->state = kQvLauncherRunning;
  l->startMs = SDL_GetTicks64();
}

void QvLauncherBrowse(QvLauncher* l) {
  char path[1024];
  int r = QvFileDialog("Choose your Velmora Lanthorn (USA) dump", "ROM (*.sfc, *.smc)", "*.sfc *.smc", path,
                       sizeof path);
  // A negative result switches the ROM field to typed input for the rest of the run. Results other
  // than 1 leave the present ROM and state untouched.
  if (r < 0) l->pathField = 1;
  if (r == 1) QvLauncherVerifyRom(l, path);
}

void QvLauncherOpenFolder(const QvLauncher& l) { QvShellOpen(l.folder.c_str()); }

ImU32 QvLauncherColor(int r, int g, int b) { return IM_COL32(r, g, b, 255); }

void QvLauncherStyle(float u) {
  ImGui::StyleColorsLight();
  ImGuiStyle& s = ImGui::GetStyle();
  s.WindowPadding = ImVec2(0, 0);
  s.WindowRounding = 0;
  s.WindowBorderSize = 0;
  s.ChildRounding = 0;
  s.PopupRounding = 0;
  s.ChildBorderSize = 0;
  s.FrameRounding = 2;
  s.FrameBorderSize = 1;
  s.FramePadding = ImVec2(10, 5);
  s.ItemSpacing = ImVec2(8, 7);
  s.GrabRounding = 2;
  ImVec4* c = s.Colors;
  auto grey = [](float v) { return ImVec4(v, v, v, 1); };
  c[ImGuiCol_Text] = ImVec4(0, 0, 0, 1);
  c[ImGuiCol_TextDisabled] = grey(0.38f);
  // 0.941 of 255 is about 240, the grey used by the renderer's clear and by the patch behind the
  // group captions. Change all three together or the patches become visible.
  c[ImGuiCol_WindowBg] = grey(0.941f);
  c[ImGuiCol_Border] = grey(0.678f);
  c[ImGuiCol_FrameBg] = c[ImGuiCol_FrameBgHovered] = c[ImGuiCol_FrameBgActive] = ImVec4(1, 1, 1, 1);
  c[ImGuiCol_Button] = grey(0.882f);
  c[ImGuiCol_ButtonHovered] = ImVec4(0.898f, 0.945f, 0.984f, 1);
  c[ImGuiCol_ButtonActive] = ImVec4(0.8f, 0.894f, 0.969f, 1);
  c[ImGuiCol_Separator] = grey(0.874f);
  c[ImGuiCol_PlotHistogram] = ImVec4(0.024f, 0.69f, 0.145f, 1);
  // The sizes above are for scale 1 and are multiplied here, so this comes last: a FramePadding of
  // 10 by 5 becomes 20 by 10 at u = 2. Border widths are not touched by this call.
  s.ScaleAllSizes(u);
}

ImFont* LoadFirst(const char* const* files, int count, float size) {
  ImFontConfig cfg;
  cfg.OversampleH = 2;
  cfg.OversampleV = 2;
  for (int i = 0; i < count; i++) {
    // ImGui asserts when a font file cannot be opened, so each file is tried with fopen first. A
    // file that opens but does not load just moves the search on.
    FILE* f = fopen(files[i], "rb");
    if (!f) continue;
    fclose(f);
    if (ImFont* font = ImGui::GetIO().Fonts->AddFontFromFileTTF(files[i], size, &cfg)) return font;
  }
  return nullptr;
}

// Needs the ImGui context, and has to run before the first frame, when the font atlas is built.
// Each missing font falls back to another: title to bold, bold to regular, regular to ImGui's
// built-in one, so l->bold and l->title end up set.
void QvLauncherFontLoad(QvLauncher* l) {
  // The fonts this system may have, first found first.
  static const char* const kRegular[] = {
      "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
      "/usr/share/fonts/TTF/DejaVuSans.ttf",
      "/usr/share/fonts/dejavu/DejaVuSans.ttf",
      "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
  };
  static const char* const kBold[] = {
      "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
      "/usr/share/fonts/TTF/DejaVuSans-Bold.ttf",
      "/usr/share/fonts/dejavu/DejaVuSans-Bold.ttf",
      "/usr/share/fonts/truetype/noto/NotoSans-Bold.ttf",
  };
  float u = l->u;
  ImFont* regular = LoadFirst(kRegular, 4, 15 * u);
  if (!regular) {
    ImFontConfig cfg;
    cfg.SizePixels = 13 * u;
    regular = ImGui::GetIO().Fonts->AddFontDefault(&cfg);
  }
  ImFont* bold = LoadFirst(kBold, 4, 15 * u);
  l->bold = bold ? bold : regular;
  ImFont* title = LoadFirst(kBold, 4, 21 * u);
  l->title = title ? title : l->bold;
  ImGui::GetIO().FontDefault = regular;
}

// Reports a press from the pointer, from Enter when the button is primary, or from the test hook.
// Draw at most one enabled primary button in a frame, or a single Enter presses them all.
int QvLauncherButton(const char* label, int primary, int enabled, float u) {
  float w = std::max(88 * u, ImGui::CalcTextSize(label).x + 28 * u);
  if (!enabled) ImGui::BeginDisabled();
  if (primary) {
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 2 * u);
    ImGui::PushStyleColor(ImGuiCol_Border, ImVec4(0, 0.471f, 0.843f, 1));
  }
  bool hit = ImGui::Button(label, ImVec2(w, 0));
  if (primary) {
    ImGui::PopStyleColor();
    ImGui::PopStyleVar();
    // ImGui 1.86 names keys through the backend's key map.
    if (enabled && (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
                    ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false)))
      hit = true;
  }
  if (!enabled) ImGui::EndDisabled();
  if (enabled && g_testPress && g_testPress->press && g_testPress->press(g_testPress->user, label)) hit = true;
  return hit;
}

// Must stay the same formula as in QvLauncherButton, since the right alignment is worked out from
// it before the button is drawn. At u = 1 a 50-pixel label gives the minimum of 88, a 70-pixel one
// gives 98.
float ButtonWidth(const char* label, float u) { return std::max(88 * u, ImGui::CalcTextSize(label).x + 28 * u); }

// Two buttons 8u apart against the right edge; bit 0 the first was pressed, bit 1 the second.
int QvLauncherButtonPair(const char* a, int aPrimary, int aEnabled, const char* b, float u) {
  float right = ImGui::GetWindowWidth() - 18 * u;
  // In a 720-wide window at u = 1 with two 88-wide buttons, right is 702 and x is 702 - 88 - 96 =
  // 518. The first ends at 606 and the second runs from 614 to 702.
  float x = right - ButtonWidth(b, u) - (a ? ButtonWidth(a, u) + 8 * u : 0);
  ImGui::SetCursorPosX(x);
  int hit = 0;
  if (a) {
    if (QvLauncherButton(a, aPrimary, aEnabled, u)) hit |= 1;
    ImGui::SameLine(0, 8 * u);
  }
  // The second button takes the primary look, and with it Enter, only when it stands alone and the
  // caller asked for it. It is always enabled.
  if (QvLauncherButton(b, !a && aPrimary, 1, u)) hit |= 2;
  return hit;
}

struct Group {
  ImVec2 start;
  float width;
  const char* caption;
};

// Leaves an indent, a wrap position and an ImGui group open, which QvLauncherGroupEnd closes, so
// the two must be paired. Only the caption's line is reserved here; the caption is drawn at the
// end, over the frame.
Group QvLauncherGroupBegin(const char* caption, float width, float u) {
  ImGui::Dummy(ImVec2(0, 4 * u));
  Group g{ImGui::GetCursorScreenPos(), width, caption};
  ImGui::Dummy(ImVec2(0, ImGui::GetTextLineHeight()));
  ImGui::Indent(14 * u);
  // The indent takes 14u on the left and this leaves 14u on the right: a 684-wide box at u = 1
  // wraps its text at 656 pixels.
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width - 28 * u);
  ImGui::BeginGroup();
  return g;
}

// Draws the frame after the content, because its height is known only then.
void QvLauncherGroupEnd(const Group& g, float u) {
  ImGui::EndGroup();
  ImGui::PopTextWrapPos();
  // Reads the rectangle of the group just closed. It must come before the next Dummy, which would
  // become the last item in its place.
  float bottom = ImGui::GetItemRectMax().y + 12 * u;
  ImGui::Unindent(14 * u);
  ImGui::Dummy(ImVec2(0, 12 * u));
  ImDrawList* dl = ImGui::GetWindowDrawList();
  float lh = ImGui::GetTextLineHeight();
  // The top edge runs through the middle of the caption's line. The filled patch then breaks the
  // edge and the caption goes on top, so the three draw calls must keep this order.
  ImVec2 a(g.start.x, g.start.y + lh * 0.5f);
  dl->AddRect(a, ImVec2(g.start.x + g.width, bottom), QvLauncherColor(220, 220, 220), 0, 0, u);
  ImVec2 cap = ImGui::CalcTextSize(g.caption);
  ImVec2 at(g.start.x + 9 * u, g.start.y);
  dl->AddRectFilled(ImVec2(at.x - 3 * u, at.y), ImVec2(at.x + cap.x + 3 * u, at.y + lh),
                    QvLauncherColor(240, 240, 240));
  dl->AddText(at, QvLauncherColor(0, 51, 153), g.caption);
  ImGui::Dummy(ImVec2(0, 6 * u));
}

enum { kIconOk, kIconError, kIconInfo };

void QvLauncherStatus(int icon, const char* text, float u) {
  float lh = ImGui::GetTextLineHeight();
  float r = 0.42f * lh;
  ImVec2 p = ImGui::GetCursorScreenPos();
  ImVec2 c(p.x + r, p.y + lh * 0.5f);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  ImU32 white = QvLauncherColor(255, 255, 255);
  float t = 1.6f * u;
  ImVec4 ink(0, 0, 0, 1);
  if (icon == kIconOk) {
    dl->AddCircleFilled(c, r, QvLauncherColor(16, 124, 16));
    dl->AddLine(ImVec2(c.x - r * 0.5f, c.y), ImVec2(c.x - r * 0.1f, c.y + r * 0.4f), white, t);
    dl->AddLine(ImVec2(c.x - r * 0.1f, c.y + r * 0.4f), ImVec2(c.x + r * 0.5f, c.y - r * 0.4f), white, t);
    ink = ImVec4(0.06f, 0.49f, 0.06f, 1);
  } else if (icon == kIconError) {
    dl->AddCircleFilled(c, r, QvLauncherColor(196, 43, 28));
    float k = r * 0.4f;
    dl->AddLine(ImVec2(c.x - k, c.y - k), ImVec2(c.x + k, c.y + k), white, t);
    dl->AddLine(ImVec2(c.x - k, c.y + k), ImVec2(c.x + k, c.y - k), white, t);
    ink = ImVec4(0.77f, 0.11f, 0.11f, 1);
  } else {
    dl->AddCircleFilled(c, r, QvLauncherColor(0, 103, 192));
    dl->AddLine(ImVec2(c.x, c.y - r * 0.1f), ImVec2(c.x, c.y + r * 0.55f), white, t);
    dl->AddCircleFilled(ImVec2(c.x, c.y - r * 0.45f), t * 0.7f, white);
  }
  // Shapes on the draw list do not move the cursor, so this reserves the icon's place; without it
  // the text would lie over the icon.
  ImGui::Dummy(ImVec2(2 * r, lh));
  ImGui::SameLine(0, 8 * u);
  ImGui::PushStyleColor(ImGuiCol_Text, ink);
  // The text goes through "%s" because messages can hold a percent sign, which must not be read as
  // a format.
  ImGui::TextWrapped("%s", text);
  ImGui::PopStyleColor();
}

float MeasureText(const char* text, void*) { return ImGui::CalcTextSize(text).x; }

void QvLauncherPathLabel(const char* text, float width) {
  char shown[1200];
  QvLauncherPathLabelText(text, width, MeasureText, nullptr, shown, sizeof shown);
  ImGui::TextUnformatted(shown);
}

void QvLauncherSteps(const QvLauncher& l) {
  // A failed run stays on step 2, since trying again happens there. No ROM and a verified ROM both
  // count as step 1.
  int current = l.state == kQvLauncherReady                                       ? 3
                : (l.state == kQvLauncherRunning || l.state == kQvLauncherFailed) ? 2
                                                                                  : 1;
  static const char* const kSteps[] = {"1  Your ROM", "2  The game's data", "3  Play"};
  for (int i = 0; i < 3; i++) {
    if (i) {
      ImGui::SameLine(0, 10 * l.u);
      ImGui::TextDisabled(">");
      ImGui::SameLine(0, 10 * l.u);
    }
    if (i + 1 == current) {
      ImGui::PushFont(l.bold);
      ImGui::TextUnformatted(kSteps[i]);
      ImGui::PopFont();
    } else {
      ImGui::TextDisabled("%s", kSteps[i]);
    }
  }
}

// Draws the whole window and acts on its buttons in the same pass. The ROM field and Browse come
// first, so what they change already shows in the status below them; the bottom buttons come last,
// so their effect is seen in the next frame.
void DrawForm(QvLauncher* l) {
  float u = l->u;
  ImGuiIO& io = ImGui::GetIO();
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(io.DisplaySize);
  ImGui::Begin("form", nullptr,
               ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoScrollbar |
                   ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoBringToFrontOnFocus |
                   ImGuiWindowFlags_NoSavedSettings);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  float W = ImGui::GetWindowWidth(), H = ImGui::GetWindowHeight();
  dl->AddRectFilled(ImVec2(0, 0), ImVec2(W, 70 * u), QvLauncherColor(255, 255, 255));
  dl->AddLine(ImVec2(0, 70 * u), ImVec2(W, 70 * u), QvLauncherColor(223, 223, 223), u);
  ImGui::SetCursorPos(ImVec2(18 * u, 13 * u));
  ImGui::PushFont(l->title);
  ImGui::TextUnformatted("Orrindale Setup");
  ImGui::PopFont();
  ImGui::SetCursorPosX(18 * u);
  ImGui::TextDisabled("Makes the game's data from your own Velmora Lanthorn (USA) cartridge dump. Nothing is downloaded.");

  ImGui::SetCursorPos(ImVec2(18 * u, 84 * u));
  ImGui::BeginGroup();
  QvLauncherSteps(*l);
  float w = W - 36 * u;
  // Read once, so that BeginDisabled and EndDisabled around the ROM field stay paired whatever the
  // handlers between them do to state.
  int running = l->state == kQvLauncherRunning;

  Group rom = QvLauncherGroupBegin("ROM file", w, u);
  float browseW = ButtonWidth("Browse...", u);
  ImGui::SetNextItemWidth(w - 28 * u - browseW - 8 * u);
  if (running) ImGui::BeginDisabled();
  ImGuiInputTextFlags flags = l->pathField ? ImGuiInputTextFlags_EnterReturnsTrue : ImGuiInputTextFlags_ReadOnly;
  if (ImGui::InputTextWithHint("##rom", "Drag your .sfc file onto this window, or click Browse...", l->romShown,
                               sizeof l->romShown, flags) &&
      l->pathField) {
    // A copy is needed: QvLauncherVerifyRom prints the path into romShown, and snprintf may not
    // read from the buffer it writes.
    std::string typed = l->romShown;
    QvLauncherVerifyRom(l, typed.c_str());
  }
  ImGui::SameLine(0, 8 * u);
  if (QvLauncherButton("Browse...", 0, !running, u)) QvLauncherBrowse(l);
  if (running) ImGui::EndDisabled();
  if (l->state != kQvLauncherNoRom) {
    QvLauncherStatus(kIconOk, "Verified: Velmora Lanthorn (USA). Orrindale ships none of the game; this file stays yours.", u);
  } else if (l->message[0]) {
    QvLauncherStatus(kIconError, l->message, u);
  } else {
    char info[200];
    long n = kQvRomDumpSize;
    // An empty digest means that no dump can be accepted, so the line says that instead. The size
    // is split by thousands, 4194304 giving 4,194,304, and %03ld keeps the zeros inside a group.
    if (QvRomExpectedDigest()[0])
      snprintf(info, sizeof info, "Supported dump: Velmora Lanthorn (USA), %ld,%03ld,%03ld bytes, SHA-1 %.12s...",
               n / 1000000, n / 1000 % 1000, n % 1000, QvRomExpectedDigest());
    else
      snprintf(info, sizeof info, "This build takes no dump until its digest is set (-DQV_ROM_SHA1).");
    QvLauncherStatus(kIconInfo, info, u);
  }
  QvLauncherGroupEnd(rom, u);

  Group data = QvLauncherGroupBegin("Game data", w, u);
  ImGui::TextUnformatted("Folder:");
  ImGui::SameLine();
  float openW = ButtonWidth("Open folder", u);
  QvLauncherPathLabel(l->folder.c_str(), w - 28 * u - openW - ImGui::CalcTextSize("Folder:").x - 24 * u);
  ImGui::SameLine(w - 14 * u - openW);
  if (QvLauncherButton("Open folder", 0, 1, u)) QvLauncherOpenFolder(*l);
  if (l->askReplace) {
    QvLauncherStatus(kIconInfo,
                     "The game's data in this folder is ready and boots. Making it again from this ROM replaces it "
                     "(what the setup cannot make is kept from it). Replace it?",
                     u);
  } else {
    switch (l->state) {
      case kQvLauncherNoRom:
      case kQvLauncherRomVerified:
        ImGui::TextWrapped(
            "The data is made on this computer from the ROM, once (about 15-20 minutes). After that the game reads "
            "only its own data: the ROM is not needed to play.");
        break;
      case kQvLauncherRunning: {
        const QvSetupProgress& s = l->snap;
        // Until the child reports its step count, steps is below 1 and the division is skipped.
        // After that, step 23 of 56 gives 0.41 and the label "41 %"; the clamp keeps odd counts
        // inside the bar.
        float frac = s.steps < 1 ? 0.f : std::clamp(float(s.step) / float(s.steps), 0.f, 1.f);
        char label[32];
        if (s.steps < 1)
          snprintf(label, sizeof label, "starting");
        else
          snprintf(label, sizeof label, "%d %%", int(lround(frac * 100)));
        ImGui::ProgressBar(frac, ImVec2(w - 28 * u, 22 * u), label);
        unsigned secs = unsigned((SDL_GetTicks64() - l->startMs) / 1000);
        ImGui::TextDisabled("Step %d of %d  -  %u:%02u elapsed", s.step, s.steps, secs / 60, secs % 60);
        ImGui::TextWrapped("%s", s.lastLine[0] ? s.lastLine : "Starting the setup...");
        break;
      }
      case kQvLauncherFailed:
        QvLauncherStatus(kIconError, l->message[0] ? l->message : "The setup stopped.", u);
        if (l->snap.lastLine[0]) ImGui::TextWrapped("%s", l->snap.lastLine);
        if (l->logWritten) ImGui::TextDisabled("The whole output is in setup.log in the folder above.");
        break;
      default:
        QvLauncherStatus(kIconOk,
                         "The game's data is ready. You can play now -- and keep your ROM wherever you like.", u);
        break;
    }
  }
  QvLauncherGroupEnd(data, u);
  ImGui::EndGroup();

  dl->AddLine(ImVec2(0, H - 54 * u), ImVec2(W, H - 54 * u), QvLauncherColor(223, 223, 223), u);
  ImGui::SetCursorPosY(H - 54 * u + 13 * u);
  // Buttons that take the place of others wait a moment, so a click meant for
  // the ones before (the kit may have started by itself) does not press them.
  int shown = l->askReplace ? -2 : l->state;
  if (shown != l->shownState) {
    l->shownState = shown;
    l->shownMs = SDL_GetTicks64();
  }
  // Holds back "Replace it" and "Play" only. While it is 0 they ignore Enter and the test hook as
  // well as the pointer.
  const int settled = SDL_GetTicks64() - l->shownMs >= kSettleMs;
  int hit;
  if (l->askReplace) {
    // Neither button is primary, so Enter cannot answer the question by accident.
    hit = QvLauncherButtonPair("Replace it", 0, settled, "Keep it", u);
    if (hit & 1) QvLauncherStartSetup(l, 1);
    if (hit & 2) {
      l->askReplace = 0;
      // The question is raised only after the folder was found ready, so keeping the data leads
      // straight to Play.
      l->state = kQvLauncherReady;
    }
  } else {
    switch (l->state) {
      case kQvLauncherNoRom:
      case kQvLauncherRomVerified:
        hit = QvLauncherButtonPair("Make the game data", 1, l->state == kQvLauncherRomVerified, "Quit", u);
        if (hit & 1) QvLauncherStartSetup(l);
        if (hit & 2) l->done = 1;
        break;
      case kQvLauncherRunning:
        // Not primary, so Enter does not cancel a run. The lone button is the pair's second one,
        // hence bit 1.
        if (QvLauncherButtonPair(nullptr, 0, 1, "Cancel", u) & 2) {
          QvSetupStop(l->child);
          l->child = nullptr;
          l->state = kQvLauncherFailed;
          snprintf(l->message, sizeof l->message, "The setup was cancelled.");
        }
        break;
      case kQvLauncherFailed:
        hit = QvLauncherButtonPair("Try again", 1, 1, "Quit", u);
        if (hit & 1) {
          // Works from the copy in the data folder, so the player's own file may have been moved
          // since. If the copy no longer verifies, the window drops back to the no-ROM state with
          // the reason.
          std::string copy = RomCopy(*l);
          QvLauncherVerifyRom(l, copy.c_str());
          if (l->state == kQvLauncherRomVerified) QvLauncherStartSetup(l);
        }
        if (hit & 2) l->done = 1;
        break;
      default:
        hit = QvLauncherButtonPair("Play", 1, settled, "Close", u);
        if (hit & 1) {
          l->result = 1;
          l->done = 1;
        }
        if (hit & 2) l->done = 1;
        break;
    }
  }
  ImGui::End();
}

// The demonstration states for pictures of the window: nothing read or started.
void Demo(QvLauncher* l, const char* demo) {
  // A name that matches none of these leaves the fresh no-ROM window. With no child set, ChildStep
  // returns at once and does not disturb the state chosen here.
  if (!strcmp(demo, "verified")) {
    l->state = kQvLauncherRomVerified;
    snprintf(l->romShown, sizeof l->romShown, "D:\\Games\\Velmora Lanthorn (USA).sfc");
    snprintf(l->message, sizeof l->message, "ROM verified: Velmora Lanthorn (USA), SHA-1 %s.", QvRomExpectedDigest());
  } else if (!strcmp(demo, "running")) {
    l->state = kQvLauncherRunning;
    l->snap.running = 1;
    l->snap.step = 23;
    l->snap.steps = 56;
    // Shows as 6:12 elapsed. Soon after start this wraps below zero, which is harmless: the later
    // unsigned subtraction wraps back to 372000.
    l->startMs = SDL_GetTicks64() - 372000;
    snprintf(l->snap.lastLine, sizeof l->snap.lastLine,
             "setup: tools/gen/lz_pack.py -- the LZ streams the game decompresses");
  } else if (!strcmp(demo, "failed")) {
    l->state = kQvLauncherFailed;
    l->logWritten = 1;
    snprintf(l->message, sizeof l->message, "The setup stopped (exit code 1).");
    snprintf(l->snap.lastLine, sizeof l->snap.lastLine, "setup: assets/extract_assets.py failed");
  } else if (!strcmp(demo, "done")) {
    l->state = kQvLauncherReady;
  } else if (!strcmp(demo, "bad")) {
    // State stays at no-ROM, where a message alone makes the error line appear.
    snprintf(l->message, sizeof l->message,
             "This file is not the supported dump: Velmora Lanthorn (USA), 4194304 bytes (got 3145728 bytes).");
  }
}

void InitialState(QvLauncher* l, const char* romPath) {
  // A ROM from the command line goes before everything else, even data that is ready, in which
  // case the start turns into the replace question. If it does not verify, the window stays on its
  // error.
  if (romPath) {
    QvLauncherVerifyRom(l, romPath);
    if (l->state == kQvLauncherRomVerified) QvLauncherStartSetup(l);
    return;
  }
  if (Ready(*l)) {
    l->state = kQvLauncherReady;
    return;
  }
  std::string copy = RomCopy(*l);
  // Looks for the copy first, so that a new folder opens on the plain hint and not on an error
  // about a file the player never chose.
  if (FILE* f = fopen(copy.c_str(), "rb")) {
    fclose(f);
    QvLauncherVerifyRom(l, copy.c_str());
    if (l->state == kQvLauncherRomVerified) QvLauncherStartSetup(l);
  }
}

// The child's end, seen in the frame's snapshot.
void ChildStep(QvLauncher* l) {
  if (!l->child) return;
  QvSetupSnapshot(l->child, &l->snap);
  if (l->snap.running) return;
  // Exit code 0 is not enough: the folder must also pass the readiness check. A child that ends
  // with 0 but leaves incomplete data is shown as stopped with exit code 0.
  if (l->snap.exitCode != 0 || !Ready(*l)) {
    l->state = kQvLauncherFailed;
    snprintf(l->message, sizeof l->message, "The setup stopped (exit code %d).", l->snap.exitCode);
  } else {
    l->state = kQvLauncherReady;
  }
  // A child that has ended still needs this call, which joins its reader and frees it.
  QvSetupStop(l->child);
  l->child = nullptr;
}

// Saves the current render target as a BMP, at the renderer's size in pixels, which on a high-dpi
// display can differ from the window's. Returns 1 only when both reading and saving worked.
int QvLauncherShot(SDL_Renderer* r, const char* path) {
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(r, &w, &h) != 0) return 0;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return 0;
  int ok = SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) == 0 &&
           SDL_SaveBMP(s, path) == 0;
  SDL_FreeSurface(s);
  return ok;
}

}  // namespace

void QvLauncherTestPressSet(const QvLauncherTestPress* press) { g_testPress = press; }

int QvLauncherRun(const char* folder, const char* romPath, QvLauncherReadyFn ready) {
  if (!folder) return 0;
  const char* shot = getenv("QV_LAUNCHER_SHOT");  // read once: the window runs once
  if (shot && !shot[0]) shot = nullptr;
  // A window that cannot be made is not the player closing it.
  const int noWindow = shot ? 0 : -1;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return noWindow;
  // No display: its window could be neither seen nor closed, and the loop
  // would never end. A picture or a test's presses need no one to see it.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!shot && !g_testPress && QvVideoDriverShowsNothing(driver)) {
    QvNote("[launcher] no display to show the setup window on (SDL video driver \"%s\")\n", driver ? driver : "none");
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return -1;
  }
  QvLauncher l;
  l.folder = folder;
  // The empty check comes first because back() on an empty string is undefined.
  if (l.folder.empty() || l.folder.back() != '/') l.folder += '/';
  l.ready = ready;
  float ddpi = 0;
  // 144 dpi gives 1.5, 72 is raised to 1 and 384 is cut to 3. If the query fails, the scale stays
  // at 1.
  if (SDL_GetDisplayDPI(0, &ddpi, nullptr, nullptr) == 0 && ddpi > 0) l.u = std::clamp(ddpi / 96.f, 1.f, 3.f);
  float u = l.u;
  Uint32 wflags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | (shot ? SDL_WINDOW_HIDDEN : 0);
  SDL_Window* win = SDL_CreateWindow("Orrindale Setup", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, int(720 * u),
                                     int(520 * u), wflags);
  if (!win) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return noWindow;
  }
  SDL_SetWindowMinimumSize(win, int(560 * u), int(460 * u));
  // With vsync, SDL_RenderPresent waits for the display and so paces the loop below, which has no
  // sleep of its own.
  SDL_Renderer* ren = SDL_CreateRenderer(win, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (!ren) ren = SDL_CreateRenderer(win, -1, SDL_RENDERER_SOFTWARE);
  if (!ren) {
    SDL_DestroyWindow(win);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return noWindow;
  }
  SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
  IMGUI_CHECKVERSION();
  ImGuiContext* ctx = ImGui::CreateContext();
  // Stops ImGui from writing its imgui.ini into the working directory.
  ImGui::GetIO().IniFilename = nullptr;
  QvLauncherStyle(u);
  QvLauncherFontLoad(&l);
  ImGui_ImplSDL2_InitForSDLRenderer(win);
  ImGui_ImplSDLRenderer_Init(ren);

  const char* demo = getenv("QV_LAUNCHER_DEMO");
  // The demo is honoured only together with a picture, so a window the player uses starts from the
  // real folder.
  if (shot && demo)
    Demo(&l, demo);
  else
    InitialState(&l, romPath);

  int frame = 0;
  while (!l.done) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      ImGui_ImplSDL2_ProcessEvent(&e);
      if (e.type == SDL_QUIT) l.done = 1;
      if (e.type == SDL_DROPFILE) {
        if (l.state != kQvLauncherRunning) QvLauncherVerifyRom(&l, e.drop.file);
        // SDL hands over this string with the event, so it is freed even when the drop is ignored
        // during a run.
        SDL_free(e.drop.file);
      }
    }
    if (l.done) break;
    // Runs before drawing, so the frame shows this moment's progress, and a finished child has
    // already become ready or failed.
    ChildStep(&l);
    ImGui_ImplSDLRenderer_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    DrawForm(&l);
    ImGui::Render();
    SDL_SetRenderDrawColor(ren, 240, 240, 240, 255);
    SDL_RenderClear(ren);
    ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
    // The picture is taken on the fourth frame, before SDL_RenderPresent, since the back buffer's
    // contents cannot be relied on after it.
    if (shot && ++frame == 4) {
      QvLauncherShot(ren, shot);
      break;
    }
    SDL_RenderPresent(ren);
  }
  // Reached with a live child when the window is closed during a run; without this the kit would
  // go on with no window.
  if (l.child) QvSetupStop(l.child);
  // The backends go before the context they are attached to, and the renderer backend before the
  // SDL renderer that owns its font texture.
  ImGui_ImplSDLRenderer_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext(ctx);
  SDL_DestroyRenderer(ren);
  SDL_DestroyWindow(win);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return shot ? 0 : l.result;
}
