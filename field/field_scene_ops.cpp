/*
 * Holds one shared copy of the renderer's operations, empty until set.
 */
#include "field/field_scene_ops.h"

static QvFieldSceneOps g_ops{};

void QvFieldSceneOpsSet(const QvFieldSceneOps* ops) { g_ops = ops ? *ops : QvFieldSceneOps{}; }
const QvFieldSceneOps* QvFieldSceneOpsGet() { return &g_ops; }
