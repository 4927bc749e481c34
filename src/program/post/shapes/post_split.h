// The post's split dispatch: the one entry through which its preparation passes hand an element
// to the worker that rewrites it into elements the emitters can post (hits, patterns, profiles
// and their leads). The workers keep the contract of split_output.h.
#pragma once

#include "drawing/entity.h"
#include "program/hits/hits_run.h"
#include "program/post/shapes/split_output.h"

namespace tarnivex {

// Replaces the element by what its code and tool make of it. The caller's record changes only
// for a profile cut by a cutting head (its end adjustments are applied before its leads are
// built) and for library tooling, whose worker takes the record itself (one the library has no
// tooling for loses its tools).
void PostSplitEntity(PassOutput& output, DrawingEntity& element);

}  // namespace tarnivex
