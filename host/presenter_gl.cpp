// The presenter's OpenGL 3.3 core backend. The frame is a texture attached to
// a read framebuffer and blitted into the window's framebuffer, so no shader
// is needed; the entry points come from SDL_GL_GetProcAddress.
#include "host/presenter_gl.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/note.h"

namespace {

// The entry points the backend calls; filled by QvGlLoad.
struct QvGlTable {
  // APIENTRY gives each pointer the calling convention of the GL library, which on 32-bit Windows
  // is not the compiler's default.
  void(APIENTRY* GenTextures)(GLsizei, GLuint*);
  void(APIENTRY* DeleteTextures)(GLsizei, const GLuint*);
  void(APIENTRY* BindTexture)(GLenum, GLuint);
  void(APIENTRY* TexParameteri)(GLenum, GLenum, GLint);
  void(APIENTRY* TexImage2D)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*);
  void(APIENTRY* TexSubImage2D)(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*);
  void(APIENTRY* PixelStorei)(GLenum, GLint);
  void(APIENTRY* GenFramebuffers)(GLsizei, GLuint*);
  void(APIENTRY* DeleteFramebuffers)(GLsizei, const GLuint*);
  void(APIENTRY* BindFramebuffer)(GLenum, GLuint);
  void(APIENTRY* FramebufferTexture2D)(GLenum, GLenum, GLenum, GLuint, GLint);
  GLenum(APIENTRY* CheckFramebufferStatus)(GLenum);
  void(APIENTRY* BlitFramebuffer)(GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLbitfield, GLenum);
  void(APIENTRY* ClearColor)(GLfloat, GLfloat, GLfloat, GLfloat);
  void(APIENTRY* Clear)(GLbitfield);
  void(APIENTRY* Viewport)(GLint, GLint, GLsizei, GLsizei);
  void(APIENTRY* Disable)(GLenum);
  void(APIENTRY* ReadBuffer)(GLenum);
  void(APIENTRY* ReadPixels)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);
  const GLubyte*(APIENTRY* GetString)(GLenum);
};

// One table serves the whole process. After QvGlLoad it is either complete or all null, and
// QvGlDestroy tests it for that reason.
QvGlTable gl;

// Pairs a name with the address of its table slot, so that one loop can fill pointers of different
// function types.
struct QvGlEntry {
  const char* name;  // after "gl"
  void** slot;
};

}  // namespace

// Call it with a context current, since on some platforms the addresses SDL returns belong to that
// context.
int QvGlLoad(void) {
  const QvGlEntry entries[] = {
      {"GenTextures", (void**)&gl.GenTextures},
      {"DeleteTextures", (void**)&gl.DeleteTextures},
      {"BindTexture", (void**)&gl.BindTexture},
      {"TexParameteri", (void**)&gl.TexParameteri},
      {"TexImage2D", (void**)&gl.TexImage2D},
      {"TexSubImage2D", (void**)&gl.TexSubImage2D},
      {"PixelStorei", (void**)&gl.PixelStorei},
      {"GenFramebuffers", (void**)&gl.GenFramebuffers},
      {"DeleteFramebuffers", (void**)&gl.DeleteFramebuffers},
      {"BindFramebuffer", (void**)&gl.BindFramebuffer},
      {"FramebufferTexture2D", (void**)&gl.FramebufferTexture2D},
      {"CheckFramebufferStatus", (void**)&gl.CheckFramebufferStatus},
      {"BlitFramebuffer", (void**)&gl.BlitFramebuffer},
      {"ClearColor", (void**)&gl.ClearColor},
      {"Clear", (void**)&gl.Clear},
      {"Viewport", (void**)&gl.Viewport},
      {"Disable", (void**)&gl.Disable},
      {"ReadBuffer", (void**)&gl.ReadBuffer},
      {"ReadPixels", (void**)&gl.ReadPixels},
      {"GetString", (void**)&gl.GetString},
  };
  for (const QvGlEntry& e : entries) {
    char full[64];
    // The entry "GenTextures" is looked up as "glGenTextures".
    snprintf(full, sizeof full, "gl%s", e.name);
    *e.slot = SDL_GL_GetProcAddress(full);
    if (!*e.slot) {
      QvNote("[video] OpenGL: no gl%s\n", e.name);
      // Slots filled before the missing one are cleared too, so no caller meets a half-filled
      // table.
      memset(&gl, 0, sizeof gl);
      return 0;
    }
  }
  return 1;
}

// Acts on the texture bound at the moment, so bind it first. The null data allocates storage
// without filling it. A second call replaces the storage under the same texture name, which is why
// the framebuffer attachment survives a resize.
static void QvGlTextureStorage(int32_t width, int32_t height) {
  gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
}

// GetString can return null, which must not reach the %s of the presenter's name.
static const char* QvGlText(GLenum which) {
  const GLubyte* s = gl.GetString(which);
  return s ? (const char*)s : "?";
}

// The steps depend on each other: the context must be current before the entry points are loaded,
// and those must be there before any object is made. Early returns clean up nothing; what exists
// is in the record, where QvGlDestroy finds it.
int QvGlCreate(QvPresenter* p, const QvVideoConfig* config) {
  if (!p || !p->window || !config) return 0;
  p->glContext = SDL_GL_CreateContext(p->window);
  if (!p->glContext || SDL_GL_MakeCurrent(p->window, p->glContext) != 0) {
    QvNote("[video] OpenGL: no context (%s)\n", SDL_GetError());
    return 0;
  }
  if (!QvGlLoad()) return 0;
  SDL_GL_SetSwapInterval(config->vsync ? 1 : 0);
  GLuint tex = 0, fb = 0;
  gl.GenTextures(1, &tex);
  // Stored at once, so that a failure further down still lets QvGlDestroy delete it.
  p->glTexture = tex;
  gl.BindTexture(GL_TEXTURE_2D, tex);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // GL's default minifying filter expects mipmaps, and only level 0 exists here. How the picture
  // is scaled on screen is decided by the blit's own filter in QvGlDraw, not by these two
  // settings.
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  QvGlTextureStorage((int32_t)p->frameWidth, p->frameHeight);
  p->textureBuilds++;
  gl.GenFramebuffers(1, &fb);
  p->glFramebuffer = fb;
  gl.BindFramebuffer(GL_FRAMEBUFFER, fb);
  gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
  GLenum status = gl.CheckFramebufferStatus(GL_FRAMEBUFFER);
  // Bound back before the status is looked at, so the window's framebuffer is current again on the
  // failure path as well.
  gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    QvNote("[video] OpenGL: the frame's framebuffer is incomplete\n");
    return 0;
  }
  snprintf(p->name, sizeof p->name, "OpenGL %s (%s)", QvGlText(GL_VERSION), QvGlText(GL_RENDERER));
  return 1;
}

void QvGlDestroy(QvPresenter* p) {
  if (!p || !p->glContext) return;
  // The deletes below act on the current context, so this one has to be current first.
  if (p->window) SDL_GL_MakeCurrent(p->window, p->glContext);
  // Without the entry points nothing was made in the context.
  if (gl.DeleteFramebuffers && p->glFramebuffer) gl.DeleteFramebuffers(1, &p->glFramebuffer);
  if (gl.DeleteTextures && p->glTexture) gl.DeleteTextures(1, &p->glTexture);
  p->glFramebuffer = 0;
  p->glTexture = 0;
  SDL_GL_DeleteContext(p->glContext);
  // With the context null a second call returns at once, as do the draw, swap and upload.
  p->glContext = nullptr;
}

void QvGlDraw(QvPresenter* p, const QvVideoRect* rect, int filter) {
  if (!p || !p->glContext) return;
  int dw = 0, dh = 0;
  SDL_GL_GetDrawableSize(p->window, &dw, &dh);
  gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // The scissor test would cut off both the clear and the blit, leaving old pixels outside its
  // box.
  gl.Disable(GL_SCISSOR_TEST);
  gl.Viewport(0, 0, dw, dh);
  gl.ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  gl.Clear(GL_COLOR_BUFFER_BIT);
  // Worked example of the flip below: in a drawable 448 high, a rectangle with y 32 and height 384
  // runs from GL row 448 - 32 = 416 down to 416 - 384 = 32. The frame's top row so lands 32 pixels
  // below the window's top edge.
  QvVideoRect r = rect ? *rect : QvVideoRect{0, 0, dw, dh};
  gl.BindFramebuffer(GL_READ_FRAMEBUFFER, p->glFramebuffer);
  // The texture's first row is the frame's top, GL's rows count from the
  // bottom: the destination is turned upside down.
  gl.BlitFramebuffer(0, 0, (GLint)p->frameWidth, p->frameHeight, r.x, dh - r.y, r.x + r.width, dh - r.y - r.height,
                     GL_COLOR_BUFFER_BIT, filter ? GL_LINEAR : GL_NEAREST);
}

void QvGlSwap(QvPresenter* p) {
  if (p && p->glContext) SDL_GL_SwapWindow(p->window);
}

void QvGlSetVsync(QvPresenter* p, int on) {
  if (p && p->glContext) SDL_GL_SetSwapInterval(on ? 1 : 0);
}

// Leaves the record's frame size alone; QvPresenterSetFrameSize stores it after the 1 returned
// here. Until then QvGlUpload would still use the old size.
int QvGlSetFrameSize(QvPresenter* p, int32_t width, int32_t height) {
  if (!p || !p->glContext || !p->glTexture || width <= 0 || height <= 0) return 0;
  gl.BindTexture(GL_TEXTURE_2D, p->glTexture);
  QvGlTextureStorage(width, height);
  p->textureBuilds++;
  return 1;
}

void QvGlUpload(QvPresenter* p, const uint8_t* pixels) {
  if (!p || !p->glContext || !p->glTexture || !pixels) return;
  gl.BindTexture(GL_TEXTURE_2D, p->glTexture);
  // RGB rows are packed without padding, while GL's default alignment of 4 expects rows padded to
  // a multiple of 4. A frame 255 wide has rows of 765 bytes, and GL would step 768 and skew the
  // picture.
  gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, (GLsizei)p->frameWidth, p->frameHeight, GL_RGB, GL_UNSIGNED_BYTE, pixels);
}

int QvGlReadPixels(QvPresenter* p, int32_t width, int32_t height, void* pixels, int pitch) {
  // Each of the height rows of pitch bytes takes width ARGB8888 words.
  if (!p || !p->glContext || !pixels || width <= 0 || height <= 0 || (int64_t)pitch < (int64_t)width * 4) return 0;
  size_t row = (size_t)width * 4;
  // GL delivers tightly packed rows from the bottom up, while the target wants them top first at
  // its own pitch, hence the buffer in between. With height 448, target row 0 is copied from GL
  // row 447.
  uint8_t* rows = (uint8_t*)malloc(row * (size_t)height);
  if (!rows) return 0;
  // QvGlDraw leaves the frame's framebuffer bound for reading; without this the unscaled game
  // texture would be read instead of the window.
  gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  gl.ReadBuffer(GL_BACK);
  // Pixels of 4 bytes always meet this alignment, so GL adds no padding and each row takes exactly
  // width x 4 bytes.
  gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
  gl.ReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, rows);
  // BGRA bytes are ARGB8888 words on this little-endian host; GL's first
  // row is the bottom one.
  for (int32_t y = 0; y < height; y++)
    memcpy((uint8_t*)pixels + (size_t)y * (size_t)pitch, rows + (size_t)(height - 1 - y) * row, row);
  free(rows);
  return 1;
}
