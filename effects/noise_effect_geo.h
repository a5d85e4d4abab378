// The catalogue's noise mode lives with the texture effects, which use it for the grain of
// the old-photo look.
#pragma once

#include "effects/noiseeffect.h"
