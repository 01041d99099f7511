// What the overlay lends the input, the present and the touch pad: whether F1
// may open it, whether it is on the screen, and its Dear ImGui context for
// drawing the touch pad over the game's frame.
#include <imgui.h>

#include <cfloat>

#include "host/input.h"
#include "host/options_overlay.h"
#include "host/options_overlay_state.h"
#include "host/touch_pad.h"
#include "host/video_redraw.h"

static int Ready(void*) { return QvOverlayReady(); }
static int Open(void*) { return QvOverlayOpen(); }

void QvOverlayInputHooksFill(QvHostInputHooks* h) {
  if (h) h->overlayReady = Ready;
}

void QvOverlayRedrawHooksFill(QvVideoRedrawHooks* h) {
  if (h) h->overlayOpen = Open;
}

// A frame without the options window; the display size for the shapes.
static int TouchFrameBegin(void*, QvPresenter*, float* width, float* height) {
  if (!QvOverlayReady()) return 0;
  QvOverlayFrameBegin();
  const ImVec2 size = ImGui::GetIO().DisplaySize;
  if (width) *width = size.x;
  if (height) *height = size.y;
  return 1;
}

static void TouchShape(void*, const QvTouchShape* s) {
  if (!s) return;
  ImDrawList* d = ImGui::GetForegroundDrawList();
  const ImU32 col = IM_COL32(s->r, s->g, s->b, s->a);
  switch (s->kind) {
    case kQvTouchShapeCircleFill: d->AddCircleFilled(ImVec2(s->x0, s->y0), s->radius, col, s->segments); break;
    case kQvTouchShapeCircleLine:
      d->AddCircle(ImVec2(s->x0, s->y0), s->radius, col, s->segments, s->thickness);
      break;
    case kQvTouchShapeRectFill: d->AddRectFilled(ImVec2(s->x0, s->y0), ImVec2(s->x1, s->y1), col, s->rounding); break;
    case kQvTouchShapeRectLine:
      d->AddRect(ImVec2(s->x0, s->y0), ImVec2(s->x1, s->y1), col, s->rounding, 0, s->thickness);
      break;
    case kQvTouchShapeText: {
      if (!s->text) break;
      ImFont* font = ImGui::GetFont();
      const float size = s->fontSize > 0 ? s->fontSize : ImGui::GetFontSize();
      const ImVec2 extent = font->CalcTextSizeA(size, FLT_MAX, 0.0f, s->text);
      d->AddText(font, size, ImVec2(s->x0 - extent.x / 2, s->y0 - extent.y / 2), col, s->text);
      break;
    }
    default: break;
  }
}

static void TouchFrameEnd(void*, QvPresenter*) {
  ImGui::Render();
  QvOverlayRender();
}

void QvOverlayTouchDrawHooksFill(QvTouchDrawHooks* h) {
  if (!h) return;
  h->ready = Ready;
  h->frameBegin = TouchFrameBegin;
  h->shape = TouchShape;
  h->frameEnd = TouchFrameEnd;
}
