// The synthetic location's field frame: a location loaded as the run driver
// loads it, with the renderer's video-memory sink installed, composed by the
// field picture into a headless presenter and written as a P6 PPM.
//
//   auto ff = QvTestFieldFrameOpen(QvTestFieldLocationStandard());
//   QvFieldPictureFrame f = QvTestFieldFrameInputs(*ff);
//   QvTestFieldFrameCompose(*ff, f);
//   QvTestFieldFrameWritePpm(*ff, dir.File("field.ppm"));
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/presenter_headless.h"
#include "render/field_picture.h"
#include "support/synthetic_location.h"

// The standard location laid out for pictures (the map packet and the
// container's map hold the same cells, properties 0, and the ROM's assembly
// packets encode the container's records, so the tilemaps the load writes
// into video memory show what the scene shows): BG2 solid colour 17
// (record 2) everywhere; BG1 solid colour 1 (record 1) on cell rows 0 and 1, a
// checker front tile (record 4, high: colours 51 and 52) at cell (4, 5) and a
// bordered front tile (record 6, high: colour 70) at cell (8, 8); BG3 empty.
QvTestFieldLocation QvTestFieldFrameLocation();

// Puts the renderer's process-wide state back to its start: the video-memory
// image and marks, the palette copy, the tile service, the bakes, the sprite
// renderer, the motion records, the plotting state, the picture's steps, the
// battle and sequence hooks, and the options (not interactive).
void QvTestRenderReset();

struct QvTestFieldFrame {
  std::unique_ptr<QvTestFieldWorld> world;
  QvFieldPicture picture{};
  QvPresenterHeadless headless{};
  QvFrameSink sink{};
  uint32_t frame = 0;
  QvTestFieldFrame() = default;
  ~QvTestFieldFrame();
  QvTestFieldFrame(const QvTestFieldFrame&) = delete;
  QvTestFieldFrame& operator=(const QvTestFieldFrame&) = delete;
  QvWram* Wram() const;
};

// The field and the renderer reset, the renderer's sink installed, the
// location loaded with the post-load fill, then what the game's own start of
// the field would leave that the load does not yet: the palette copy at $2200
// holding the scene's colours (the standard palette), the main screen
// $7F:1520 (and $0BD7) = $17 with no sub screen, and every OAM entry parked.
// Null when the picture's buffers cannot be made; world->loaded tells whether
// the load succeeded.
std::unique_ptr<QvTestFieldFrame> QvTestFieldFrameOpen(const QvTestFieldLocation& loc);
// An ordinary field frame of the loaded location: full brightness, nothing
// holding the field, the headless presenter.
QvFieldPictureFrame QvTestFieldFrameInputs(const QvTestFieldFrame& ff);
// Composes one frame (the frame number advances); the picture's result.
int QvTestFieldFrameCompose(QvTestFieldFrame& ff, const QvFieldPictureFrame& f);
int QvTestFieldFrameCompose(QvTestFieldFrame& ff);
// The presented picture's pixel.
void QvTestFieldFramePixel(const QvTestFieldFrame& ff, int32_t x, int32_t y, uint8_t out[3]);
// Writes the last presented picture; false when none or the file fails.
bool QvTestFieldFrameWritePpm(const QvTestFieldFrame& ff, const std::string& path);
