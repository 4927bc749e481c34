// Turning drawings about their origin: library tooling turned onto its shape's direction, and
// the part drawings that a multipart places at an angle. Points, direction angles and cutting
// leads turn; a tool in an indexable station turns with its entity, one in a fixed station
// stays only where the turn maps its outline onto itself.
#pragma once

#include <string>
#include <vector>

#include "common/suite.h"
#include "common/warning_list.h"
#include "drawing/bind.h"
#include "drawing/entity.h"

namespace tarnivex {

// An indexable station: class 20 to 99, or 20 and more in the post processor.
bool IsIndexableStation(std::int16_t typeClass, ProgramVariant variant);

// True when `angle` is the base or a value reached from it by repeated steps, up to the first
// value of 360 or more and down to the first negative one, compared as Singles.
bool IsAngleInSeries(float angle, float base, float step);

// Turns one tooling record by `angle` (RotateDrawing's rules) and re-binds it.
void RotateToolingRecord(DrawingEntity& record, double angle, ProgramVariant variant,
                         const BindContext& context);

// Turns records 1 to the header's RecordCount of a drawing file about (0, 0) by `angle` and
// rewrites the file whole (records past RecordCount are kept as they are). Fails when it cannot
// be read or replaced; the file is then as it was.
Status RotateDrawing(const std::string& drawingFile, double angle, ProgramVariant variant,
                     const BindContext& context);

// Turns a part drawing by `angle`: the header and every record, tools by the station rule and
// "U" tooling by what its shape-library option allows (the library is looked up on the way,
// with the suite's material and tool library). Warnings of the lookups are appended to
// `warnings`. Fails when the file cannot be read or replaced.
Status RotatePartDrawing(const Suite& suite, const std::string& path, double angle,
                         const BindContext& context, WarningList& warnings);
// The same on one record.
void RotatePartRecord(const Suite& suite, DrawingEntity& record, double angle,
                      const BindContext& context, WarningList& warnings);

}  // namespace tarnivex
