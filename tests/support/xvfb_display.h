// A private X server for tests and benchmarks that need a real display: it
// starts its own Xvfb on a free display number (Xvfb picks it and writes it to
// a pipe), points DISPLAY at it and sets LIBGL_ALWAYS_SOFTWARE=1 so that
// Mesa's software renderer does OpenGL; the destructor stops the server and
// puts both variables back. Free of GoogleTest: Start returns an error code
// and Why() says what went wrong.
#pragma once

#include <string>

inline constexpr int kQvXvfbOk = 0;
inline constexpr int kQvXvfbNoProgram = 1;  // Xvfb is not installed
inline constexpr int kQvXvfbNoStart = 2;    // it could not be started or ended at once
inline constexpr int kQvXvfbTimeout = 3;    // it named no display in time

struct QvTestXvfb {
  QvTestXvfb() = default;
  ~QvTestXvfb();
  QvTestXvfb(const QvTestXvfb&) = delete;
  QvTestXvfb& operator=(const QvTestXvfb&) = delete;

  // Starts the server (once); kQvXvfbOk when DISPLAY names it.
  int Start(int timeoutMs = 10000);
  void Stop();
  const std::string& Why() const { return why; }
  int Display() const { return display; }

 private:
  int pid = -1;
  int display = -1;
  std::string why;
  std::string oldDisplay, oldSoftware;
  bool hadDisplay = false, hadSoftware = false;
};
