// The box-filter stretch as it was before its separable rewrite (stretch_reference.cpp).
#pragma once

#include "gdi/region.h"
#include "gdi/surface.h"

namespace stretchreference {

// SurfaceStretch's former implementation, with the same arguments and the same result.
void SurfaceStretch(handheld::Surface& dst, int x, int y, int width, int height, const handheld::Surface& src, int srcX,
                    int srcY, int srcWidth, int srcHeight, const handheld::Region* clip);

}  // namespace stretchreference
