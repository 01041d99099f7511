// The renderer's scene operations for the field's location load and post-load
// fill (field/field_scene_ops.h), over the scene model, builder, compose and
// map edits.
#pragma once

struct QvFieldSceneOps;

// Fills a table with the renderer's operations.
void QvRenderFieldSceneOps(QvFieldSceneOps* ops);
// Installs them for the field, and QvSceneFree as the free function of the
// field scene record.
void QvRenderFieldSceneOpsInstall();
