// Single-D (152) and double-D (153) shapes in the post processor. One outline per shape (the
// flats' ends, the arcs' start angles and sweeps, the side flag of the lines) serves two families
// of workers: the splitting workers of the preparation passes, which append behind the pass
// output's counter, and the decomposition workers, which write the shape drawing from its first
// record. Each worker keeps its own order of records, leads, nibbling data and copied fields.
//
// A shape whose outline has no square root, or, when nibbled or punched, a stretch with a single
// hit, a pitch of 0 or less, a tool centre path of negative radius or a count past 16 bits, is
// written not at all: the worker leaves a warning naming the record, decided before it writes
// anything, so that a shape is whole or absent.
#pragma once

#include "drawing/entity.h"
#include "program/hits/hits_run.h"

namespace tarnivex {

// Splitting workers: no tool, a cutting head, a punching station.
void SingleDProfile(PassOutput& output, DrawingEntity& shape);
void SingleDCutPath(PassOutput& output, DrawingEntity& shape);
void SingleDNibble(PassOutput& output, DrawingEntity& shape);
void DoubleDProfile(PassOutput& output, DrawingEntity& shape);
void DoubleDCutPath(PassOutput& output, DrawingEntity& shape);
void DoubleDNibble(PassOutput& output, DrawingEntity& shape);

// Decomposition workers: cut (no tool or a cutting head) and punched (a punching station).
void ShapeSingleDCut(PassOutput& output, DrawingEntity& shape);
void ShapeSingleDPunched(PassOutput& output, DrawingEntity& shape);
void ShapeDoubleDCut(PassOutput& output, DrawingEntity& shape);
void ShapeDoubleDPunched(PassOutput& output, DrawingEntity& shape);

}  // namespace tarnivex
