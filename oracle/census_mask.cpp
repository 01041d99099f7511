#include "oracle/census_mask.h"

// Zero-initialised: the census starts off, with nothing marked.
QvCensusWriteMask qvCensusWriteMask;
