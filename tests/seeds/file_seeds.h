// Seed writers for the file-side fuzz targets: each writes a few small inputs,
// built with the fixture builders, into dir (which exists).
#pragma once

void QvTestAssetFileSeeds(const char* dir);
void QvTestTableFileSeeds(const char* dir);
void QvTestRomFileSeeds(const char* dir);
