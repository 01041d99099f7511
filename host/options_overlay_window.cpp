// The options window: its four tabs, the binding table and the two buttons
// under the tabs. Every change goes into the options record at once.
#include <SDL.h>
#include <imgui.h>

#include <cfloat>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "data/wide_data.h"
#include "host/input.h"
#include "host/options.h"
#include "host/options_overlay.h"
#include "host/options_overlay_state.h"

namespace {

// One drawn item: its visible label and two opposite corners of its rectangle, from which a width
// or height is found by subtraction.
struct Widget {
  std::string label;
  ImVec2 min, max;
};
// Emptied at the start of a build and refilled by Track in drawing order, so it describes the
// latest build. Widgets on a tab that isn't shown have no entry, but the tab headers do.
std::vector<Widget> g_widgets;

// Combo stores the position in such an array as the option's number, so reordering entries changes
// what an already stored number means. VideoTab passes the lengths as literals, which have to
// change together with the arrays.
const char* const kScaleItems[] = {"Fit to window", "Integer scale (sharp pixels)", "Stretch",
                                   "Integer, overscan (fills the screen)"};
const char* const kAspectItems[] = {"Square pixels (8:7)", "TV 4:3 (as on the console)"};
const char* const kFilterItems[] = {"Sharp (nearest)", "Smooth (linear)"};
// Entry 0 has to stay the "off" one: VideoTab enables the scene adjustments for every other
// number.
const char* const kWideItems[] = {"Off (256 columns, as on the console)", "16:9", "16:10", "21:9",
                                  "The display's (whole pixels, no border)"};
// Control and a click let a number be typed into a slider: it stays in the
// slider's range, as the settings file would clamp it.
constexpr ImGuiSliderFlags kTyped = ImGuiSliderFlags_AlwaysClamp;
// With entry 0 chosen, VideoTab also shows the list of SDL drivers.
const char* const kBackendItems[] = {"SDL (automatic)", "OpenGL 3.3", "Vulkan"};

const char kTipScale[] =
    "Integer, overscan (a mod): the next integer scale up, so the picture fills the screen's height with\n"
    "sharp, even pixels, and what does not fit is cut, as an old TV's border hid it. Only lines the\n"
    "game keeps empty are cut: up to 13 at the bottom (the strip the field and the fights leave black)\n"
    "and 8 at the top (above the dialogue window's highest place); the sides lose only widescreen\n"
    "columns. When more would go (720p, 800p), it is the plain integer scale. With \"Fill the bottom\n"
    "lines\" the boxes move down only as far as the lines still shown. 1080p and 4K cut 8 lines at the\n"
    "bottom. Nothing else in the game changes.";
const char kTipWide[] =
    "\"The display's\": the picture takes its size from the screen -- the largest whole factor that fits\n"
    "224 lines, then as many columns AND lines as fill the screen at that factor (1080p: 4x, 480 x 270).\n"
    "No border, every pixel square and whole. The lines above and below the game's 224 are black for\n"
    "now; the scale and aspect options above do not apply to it.\n"
    "\n"
    "The field, the world map, battles, the title and the special sequences show more picture at the\n"
    "sides; menus and boxes stay in the middle. Outside the original camera's area the game runs\n"
    "nothing extra: an object seen only in the extra strip is animated in the picture only. The\n"
    "original picture always stays in the middle, so past a room's edge the sides are black, or the\n"
    "wide margins (below); only a background (a sky, the stars) goes on there. A backdrop that never\n"
    "moves on the screen is painted for 256 columns: the sides mirror it, not repeat it.";
const char kTipMargins[] =
    "A mod: past a room's edge the sides show a strip drawn for the wide picture, with the room's own\n"
    "tiles. Its data come from the widescreen data file (qv_wide.dat next to the game's data); the\n"
    "setup writes it when it finds the data it needs. Without that file the option stays off. Rooms\n"
    "without margins keep the sides as above. Nothing else in the game changes.";
const char kTipScene[] =
    "A mod, with the widescreen: art direction for the wide picture, scene by scene (a sky drawn a few\n"
    "lines higher, a planet mirrored past the original 256 columns instead of repeated, the world\n"
    "map's sides filled with fitting geography). Nothing else in the game changes.";
const char kTipFill[] =
    "A mod: the field and the fights draw their last 13 lines (211-223), which the original game\n"
    "leaves black -- it turns the screen off there to copy graphics, hidden by old TVs' borders.\n"
    "The dialogue window and the fights' HUD and message window move down in proportion to the\n"
    "taller picture: a box at the bottom keeps its margin to the new bottom edge, one at the top\n"
    "stays (a line at most). Off: the black strip at the bottom and the boxes where the console has\n"
    "them. Nothing else in the game changes.";
const char kTipBetween[] =
    "The game still runs at 60 frames per second; the screen is drawn at the monitor's rate, with the\n"
    "camera and the field's objects between two frames (one frame of delay, ~16 ms). It only has an\n"
    "effect on a monitor above 60 Hz (or without VSync).";
const char kTipFollow[] =
    "With VSync on a screen of about 60 Hz: one game frame for each refresh of the screen, in place of\n"
    "the game's own 60 Hz clock -- a screen a little faster or slower than 60 Hz otherwise repeats or\n"
    "drops a frame now and then (a judder while the camera scrolls). The game and its sound then run\n"
    "at the screen's exact rate (59.94 Hz: 0.1% slower). No effect without VSync or on a screen more\n"
    "than 1.25% from 60 Hz. Off: the game's own clock.";
const char kTipInstant[] =
    "A new song (or a battle's sound set) goes to the sound processor at once: the game does not\n"
    "stand still while it uploads, as it did on the console. Scenes after a song change start up to\n"
    "~0.6 s earlier, and the new song starts with them. Off (the default): the console's timing.\n"
    "Free sync has it always.";

}  // namespace

void QvOverlayWidgetsClear() { g_widgets.clear(); }

// Notes the last item's rectangle under its label (the text before "##").
static void Track(const char* label) {
  // "Name##x" is noted as "Name"; a label without the mark, such as "Volume", is noted whole.
  const char* cut = strstr(label, "##");
  std::string name = cut ? std::string(label, size_t(cut - label)) : std::string(label);
  // ImGui answers for the item submitted last, so Track has to follow its widget before another
  // one is submitted.
  g_widgets.push_back({name, ImGui::GetItemRectMin(), ImGui::GetItemRectMax()});
}

// Looks up a widget of the latest build by the name Track noted and returns 1 with its position
// and size. The first entry with that name wins, and each output pointer may be null. For an
// unknown or null label it returns 0 and leaves the outputs untouched.
int QvOverlayTestWidget(const char* label, float* x, float* y, float* width, float* height) {
  for (const Widget& w : g_widgets) {
    if (!label || w.label != label) continue;
    if (x) *x = w.min.x;
    if (y) *y = w.min.y;
    if (width) *width = w.max.x - w.min.x;
    if (height) *height = w.max.y - w.min.y;
    return 1;
  }
  return 0;
}

// Works on the last submitted item, so it belongs right after its widget; Track submits nothing
// and may stand between them. ImGui doesn't report a disabled item as hovered unless asked, hence
// whenDisabled. The text goes through "%s" because some tips contain percent signs, which would
// otherwise be read as formats.
static void Tip(const char* text, int whenDisabled = 0) {
  if (ImGui::IsItemHovered(whenDisabled ? ImGuiHoveredFlags_AllowWhenDisabled : 0)) ImGui::SetTooltip("%s", text);
}

// ImGui wants a bool while the options hold int32_t, so the value passes through a local. Any
// non-zero number shows as ticked, and the option is written only on a click, then as 0 or 1.
static bool Check(const char* label, int32_t* value) {
  bool on = *value != 0;
  bool changed = ImGui::Checkbox(label, &on);
  Track(label);
  if (changed) *value = on ? 1 : 0;
  return changed;
}

// The stored number is the index into items. The return value tells the caller whether to raise a
// flag for the change.
static bool Combo(const char* label, int32_t* value, const char* const* items, int count) {
  int current = *value;
  bool changed = ImGui::Combo(label, &current, items, count);
  Track(label);
  if (changed) *value = current;
  return changed;
}

// A checkbox that is disabled and shown off while its condition is missing.
static void CheckWhen(const char* label, int32_t* value, bool allowed, const char* tip) {
  // The box works on a copy, so a missing condition shows it unticked without touching the stored
  // choice: an option set to 1 reads as off while disallowed and comes back ticked once the
  // condition holds again.
  ImGui::BeginDisabled(!allowed);
  int32_t shown = allowed ? *value : 0;
  if (Check(label, &shown) && allowed) *value = shown;
  ImGui::EndDisabled();
  Tip(tip, 1);
}

// An empty render_driver stands for the automatic choice. Returns kQvOverlayNextStart when the
// choice changed in this build and 0 otherwise.
static int DriverCombo(QvOptions* o) {
  int flags = 0;
  const char* preview = o->render_driver[0] ? o->render_driver : "Automatic";
  bool opened = ImGui::BeginCombo("SDL driver", preview);
  // Noted before the early return, so that the closed list has its rectangle recorded too.
  Track("SDL driver");
  // EndCombo may be called only after a BeginCombo that returned true.
  if (!opened) return 0;
  // Choosing the entry that is already active doesn't count as a change, so no flag is raised for
  // it.
  if (ImGui::Selectable("Automatic", o->render_driver[0] == 0) && o->render_driver[0]) {
    o->render_driver[0] = 0;
    flags |= kQvOverlayNextStart;
  }
  int n = SDL_GetNumRenderDrivers();
  for (int i = 0; i < n; ++i) {
    SDL_RendererInfo info;
    // Leaving the pass here, before PushID, keeps the ID stack balanced.
    if (SDL_GetRenderDriverInfo(i, &info) != 0 || !info.name) continue;
    // The index is part of the row's ID, so rows stay distinct even if two drivers had the same
    // name.
    ImGui::PushID(i);
    bool chosen = strcmp(o->render_driver, info.name) == 0;
    if (ImGui::Selectable(info.name, chosen) && !chosen) {
      // Copied into the record's own buffer and bounded by its size, so the choice doesn't depend
      // on SDL's string afterwards.
      snprintf(o->render_driver, sizeof o->render_driver, "%s", info.name);
      flags |= kQvOverlayNextStart;
    }
    ImGui::PopID();
  }
  ImGui::EndCombo();
  return flags;
}

// Returns the flags of the changes made in this build. Some settings raise none and are just
// written to the record; display_sync, for one, is read from there by the pacing code at every
// step.
static int VideoTab(QvOptions* o, const QvOverlayState* s) {
  int flags = 0;
  if (Check("Fullscreen", &o->fullscreen)) flags |= kQvOverlayApplyWindow;
  if (Combo("Scale", &o->scale, kScaleItems, 4)) flags |= kQvOverlayApplyWindow;
  Tip(kTipScale);
  if (Combo("Aspect ratio", &o->aspect, kAspectItems, 2)) flags |= kQvOverlayApplyWindow;
  if (Combo("Filter", &o->filter, kFilterItems, 2)) flags |= kQvOverlayApplyWindow;
  if (Combo("Widescreen", &o->widescreen, kWideItems, 5)) flags |= kQvOverlayApplyWindow;
  Tip(kTipWide);
  CheckWhen("Wide margins (needs the widescreen data file)", &o->steam_margins, QvWideDataPresent() != 0,
            kTipMargins);
  // Tested after the Widescreen list has run, so switching that to "Off" disables this box in the
  // same build.
  CheckWhen("Scene adjustments", &o->scene_adjustments, o->widescreen != 0, kTipScene);
  Check("Fill the bottom lines", &o->fill_bottom_lines);
  Tip(kTipFill);
  Check("Frames between (60+ fps)", &o->interpolation);
  Tip(kTipBetween);
  // Typed values are clamped as well, so render_scale stays within 1 to 4 after an edit.
  ImGui::SliderInt("Internal resolution", &o->render_scale, 1, 4, "%dx", kTyped);
  Track("Internal resolution");
  // Tip takes a fixed text, but this one has numbers worked out from the slider: at 4x it names
  // 1024x896, which is 256 * 4 by 224 * 4.
  if (ImGui::IsItemHovered())
    ImGui::SetTooltip(
        "The field's picture drawn at %dx%d: objects and the camera get positions between the console's\n"
        "pixels. With frames between, 1x uses 4x.",
        256 * o->render_scale, 224 * o->render_scale);
  if (Check("VSync", &o->vsync)) flags |= kQvOverlayApplyWindow;
  Check("Follow the screen's refresh (60 Hz)", &o->display_sync);
  Tip(kTipFollow);
  // The slider is left out in fullscreen, but window_scale keeps its value for the return to a
  // window.
  if (!o->fullscreen) {
    if (ImGui::SliderInt("Window size", &o->window_scale, 1, 8, "%dx", kTyped)) flags |= kQvOverlayApplyWindow;
    Track("Window size");
  }
  if (Combo("Video backend", &o->backend, kBackendItems, 3)) flags |= kQvOverlayNextStart;
  // Reads the backend after its list has run, so the driver list appears or goes in the build that
  // changed it. Both raise kQvOverlayNextStart rather than the window flag.
  if (o->backend == 0) flags |= DriverCombo(o);
  ImGui::TextDisabled("In use: %s", s->description);
  ImGui::TextDisabled("The backend and the driver take effect the next time the game starts.");
  return flags;
}

// Returns no flags: volume and mute are written to the options record and nothing more is asked of
// the caller.
static void AudioTab(QvOptions* o) {
  ImGui::SliderInt("Volume", &o->volume, 0, 100, "%d%%", kTyped);
  Track("Volume");
  Check("Mute", &o->mute);
}

// One cell of the binding table.
static void BindButton(QvOptions* o, QvOverlayState* s, int button, int column) {
  // One pointer covers both stores: a button has a single pad binding but a key binding per key
  // column. The code below can then read and clear the cell without caring which it is.
  int32_t* slot = column == kQvBindPad ? &o->pad[button] : &o->keys[button][column];
  bool capturing = s->captureButton == button && s->captureColumn == column;
  const char* label =
      capturing ? "...press..." : column == kQvBindPad ? QvOverlayPadName(*slot) : QvOverlayKeyName(*slot);
  char id[96];
  // The part after "##" isn't displayed but counts for ImGui's ID. Two cells with the same text,
  // such as two unbound keys, therefore remain separate buttons: "##b3_0" and "##b3_1".
  snprintf(id, sizeof id, "%s##b%d_%d", label, button, column);
  // A width of -FLT_MIN stretches the button to the cell's right edge. The click merely records
  // which cell waits for a press; the binding itself is left alone here. As there is one pair of
  // capture fields, clicking another cell moves the capture there.
  if (ImGui::Button(id, ImVec2(-FLT_MIN, 0))) {
    s->captureButton = button;
    s->captureColumn = column;
  }
  char name[16];
  // The shown text changes with the binding, so the cell is noted under a fixed name: "b3_1" is
  // button 3, column 1, whatever is bound to it.
  snprintf(name, sizeof name, "b%d_%d", button, column);
  Track(name);
  // Still refers to the button above, since Track submits no item. An empty pad slot is -1 and an
  // empty key slot is 0, so the two can't share one value.
  if (ImGui::IsItemClicked(ImGuiMouseButton_Right)) {
    *slot = column == kQvBindPad ? -1 : 0;
    // Without this the cell just cleared would go on waiting for a press.
    if (capturing) s->captureButton = -1;
  }
}

static void ControlsTab(QvOptions* o, QvOverlayState* s) {
  // A name in the overlay state takes precedence over the one the input code reports. The latter
  // may be null or empty, and both cases are shown as "none connected".
  const char* name = s->controllerName[0] ? s->controllerName : QvInputControllerName();
  ImGui::Text("Controller: %s", name && name[0] ? name : "none connected");
  Check("Left stick moves like the d-pad", &o->pad_stick);
  ImGui::TextDisabled("Click to change (Esc cancels); right click clears.");
  if (ImGui::BeginTable("binds", 4, ImGuiTableFlags_BordersInnerV | ImGuiTableFlags_RowBg)) {
    ImGui::TableSetupColumn("Console button", ImGuiTableColumnFlags_WidthFixed, 110.0f);
    ImGui::TableSetupColumn("Key");
    ImGui::TableSetupColumn("Key 2");
    ImGui::TableSetupColumn("Controller");
    ImGui::TableHeadersRow();
    for (int i = 0; i < kQvButtons; ++i) {
      ImGui::TableNextRow();
      ImGui::TableSetColumnIndex(0);
      ImGui::TextUnformatted(QvOptionsButtonName(i));
      // Table column 0 holds the button's name, so binding column 0 lands in table column 1, and
      // so on.
      for (int c = 0; c < 3; ++c) {
        ImGui::TableSetColumnIndex(c + 1);
        BindButton(o, s, i, c);
      }
    }
    ImGui::EndTable();
  }
  bool restore = ImGui::Button("Restore defaults");
  Track("Restore defaults");
  if (restore) {
    // The defaults go into a temporary record and only the bindings and the stick option are
    // copied out, so video, audio and sync settings survive the button.
    QvOptions d;
    QvOptionsDefaults(&d);
    memcpy(o->keys, d.keys, sizeof o->keys);
    memcpy(o->pad, d.pad, sizeof o->pad);
    o->pad_stick = d.pad_stick;
  }
}

// The two radio buttons write 0 or 1 straight into the record; no flag is returned for them.
static void SyncTab(QvOptions* o) {
  if (ImGui::RadioButton("Frame-perfect", o->sync == 0)) o->sync = 0;
  Track("Frame-perfect");
  ImGui::TextWrapped(
      "Reproduces the console's timing frame by frame: the pauses while music loads, the load and menu waits, "
      "the frames the console spent for being slow.");
  if (ImGui::RadioButton("Free", o->sync == 1)) o->sync = 1;
  Track("Free");
  ImGui::TextWrapped(
      "Without the waits that only existed because of the hardware's limits, when they do not change the game.");
  ImGui::TextWrapped(
      "In Free: location loads and the reload after the menu are not black; scripts do not stop while music "
      "loads; a battle starts and ends without waiting for the sound upload.");
  // TextDisabled doesn't wrap by itself. A wrap position of 0 means the window's right edge, and
  // the push has to be matched by the pop below.
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextDisabled("Takes effect at once. The play clock counts fewer frames, as on a faster console.");
  ImGui::PopTextWrapPos();
  ImGui::Separator();
  Check("Instant sound uploads", &o->instant_sound_uploads);
  Tip(kTipInstant);
}

// Builds the whole window for one ImGui frame and returns the flags raised by the widgets, joined
// with OR. It has to run between ImGui's NewFrame and Render. Options are already changed when it
// returns; the flags tell the caller what else to do.
int QvOverlayWindowBuild() {
  QvOverlayState* s = QvOverlayStateGet();
  QvOptions* o = QvOptionsGet();
  QvOverlayWidgetsClear();
  int flags = 0;
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  // The window takes 80% by 85% of the viewport, and each side falls back to the full size when
  // too small. At 512x448 the width would be 409.6, under 420, so it becomes 512, while the height
  // of 380.8 stays.
  float w = vp->Size.x * 0.80f, h = vp->Size.y * 0.85f;
  if (w < 420.0f) w = vp->Size.x;
  if (h < 320.0f) h = vp->Size.y;
  // The pivot of 0.5, 0.5 puts the window's centre on the viewport's. Set in every build, position
  // and size follow a change of the viewport.
  ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x * 0.5f, vp->Pos.y + vp->Size.y * 0.5f), ImGuiCond_Always,
                          ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(ImVec2(w, h), ImGuiCond_Always);
  bool open = true;
  if (ImGui::Begin("Options  (F1 / Esc closes)", &open,
                   ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse)) {
    if (ImGui::BeginTabBar("tabs")) {
      static const char* const kTabs[kQvOverlayTabs] = {"Video", "Audio", "Controls", "Sync"};
      for (int t = 0; t < kQvOverlayTabs; ++t) {
        // Selects a tab from code. The value -1 matches no tab and leaves the choice to the user.
        ImGuiTabItemFlags sel = s->tabRequest == t ? ImGuiTabItemFlags_SetSelected : 0;
        bool shown = ImGui::BeginTabItem(kTabs[t], nullptr, sel);
        // Headers are noted before the test, so that hidden tabs can be found by name as well.
        Track(kTabs[t]);
        if (!shown) continue;
        // The page scrolls; the two buttons under the tabs stay in view.
        float footer = ImGui::GetFrameHeightWithSpacing() + ImGui::GetStyle().ItemSpacing.y * 2.0f;
        // A negative height leaves that much room below the child. EndChild is due whatever
        // BeginChild returns, unlike EndTabItem, which needs a true BeginTabItem.
        ImGui::BeginChild("page", ImVec2(0.0f, -footer));
        if (t == 0) flags |= VideoTab(o, s);
        if (t == 1) AudioTab(o);
        if (t == 2) ControlsTab(o, s);
        if (t == 3) SyncTab(o);
        ImGui::EndChild();
        ImGui::EndTabItem();
      }
      ImGui::EndTabBar();
    }
    // The request is used up after one pass; left in place, it would force the same tab in every
    // build and the user couldn't leave it. If Begin returned false, it waits for a later build.
    s->tabRequest = -1;
    ImGui::Separator();
    if (ImGui::Button("Back to the game")) flags |= kQvOverlayClose;
    Track("Back to the game");
    ImGui::SameLine();
    if (ImGui::Button("Quit the game")) flags |= kQvOverlayQuit;
    Track("Quit the game");
  }
  // ImGui wants End after every Begin, even one that returned false.
  ImGui::End();
  // Begin clears open when the title bar's close button is clicked, which then counts the same as
  // "Back to the game".
  if (!open) flags |= kQvOverlayClose;
  return flags;
}
