// The punching-settings sets that the tools of the working drawing name, as the road judges them
// before the program is made: a set that the machine's store lacks would be exported as set 1's
// values, and a machine that names no material program exports none at all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/suite.h"
#include "platform/status.h"

namespace tarnivex {

// A tool of the working drawing, as the turret dialog shows it ("Diameter 5"), and the set it
// names.
struct ToolSettingsSet {
    std::string Tool;
    std::int32_t Set = 0;
    bool operator==(const ToolSettingsSet&) const = default;
};

// The tools of "Progsplt.drw" that name a set (above 0), each tool and set once, in the order of
// the drawing. Empty without a readable working drawing.
std::vector<ToolSettingsSet> WorkingDrawingSets(const Suite& suite);

// The store of the machine's material program and the tools whose sets lie beyond it or were
// deleted.
struct LackingSets {
    std::string StorePath;
    std::int32_t StoreCount = 0;  // records on the store, deleted sets too
    std::vector<ToolSettingsSet> Tools;
    std::vector<std::int32_t> Deleted;  // those of Tools' sets that the store holds deleted
};

// The tools whose set the store of the machine's material program lacks or holds deleted.
// Nothing lacks where the store cannot be judged: a material program of another make keeps its
// own store, and a store that cannot be read stops that program's export, which names it. The
// export itself stops at a set that is lacking when it runs.
LackingSets FindLackingSets(const Suite& suite);

// The user's Yes to the question: the lacking tools' slots of the working drawings
// ("Progsplt.drw", and "Progmain.drw" where it is there) name set 1, so that the export and the
// post give them set 1's values as that set's own.
Status UseSetOneForLackingSets(const Suite& suite, const LackingSets& lacking);

// The question the road asks about them, naming the drawing, each tool and set, the store and
// what the export would use instead.
std::string LackingSetsQuestion(const std::string& programName, const LackingSets& lacking);

// The closing warning of a road whose machine names no material program, when the drawing's
// tools name sets; "" when they name none.
std::string NoMaterialProgramWarning(const Suite& suite);

}  // namespace tarnivex
