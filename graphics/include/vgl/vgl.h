#ifndef VGL_VGL_H
#define VGL_VGL_H

/* The whole public interface of the vgl graphics library. */

#include "vgl/active_areas.h"
#include "vgl/appearance.h"
#include "vgl/arcs.h"
#include "vgl/clipping.h"
#include "vgl/context.h"
#include "vgl/errors.h"
#include "vgl/font.h"
#include "vgl/math.h"
#include "vgl/primitives.h"
#include "vgl/texture.h"
#include "vgl/transform.h"
#include "vgl/types.h"

// NOLINTBEGIN(readability-identifier-naming): the graphics library's interface

// NOLINTEND(readability-identifier-naming)
#endif
