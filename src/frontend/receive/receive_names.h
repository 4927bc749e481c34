// The names the background receive gives and reads: "New Program n" in a job folder, the letter
// case of the folders it files into, the names and reasons of what is kept aside, and the work
// files a receive leaves beside its spool ("Receive n Whole.tmp", ...).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/suite.h"
#include "frontend/serial/framer.h"
#include "frontend/serial/port_engine.h"

namespace tarnivex {

// The first name "New Program n" (n = 1, 2, ...) with no "<name>.prg" in the folder.
std::string NewProgramName(const std::string& directoryPath);

// The same names for a receive that files many programs: each folder is listed once, then the
// numbers after the last one given are tried, one look at the disk each, so that filing a
// program costs the same whatever the folder holds. A number freed later is given again only
// once the folder is listed anew (the background receive lists afresh each time it opens).
class NewProgramNames {
public:
    struct Folder {
        std::function<std::vector<std::string>(const std::string& folder)> List;  // the names in it
        std::function<bool(const std::string& path)> Exists;                    // that very name is there
    };
    NewProgramNames();  // the disk
    explicit NewProgramNames(Folder folder) : folder_(std::move(folder)) {}
    // The next name for `directoryPath` (a folder path ending in "/"); it counts as taken.
    std::string Next(const std::string& directoryPath);

private:
    struct Known {
        std::set<int> taken;
        int from = 1;
    };
    Folder folder_;
    std::map<std::string, Known> known_;
};

// The names of the folders a receive files into, found whatever their letter case without
// listing the folder for each program: a folder is listed the first time, then only when its
// time of change says that someone else changed it since. What the filer writes itself is noted
// as written. A name another program adds within the same tick of the system's file clock as
// the filer's own last write there goes unseen until the folder changes again.
class FolderCase {
public:
    // The plain file `name` in `folder` (a path ending in "/") as the folder spells it; "" when
    // there is none.
    std::string Find(const std::string& folder, const std::string& name);
    // The names of the plain files it holds, as last seen.
    std::vector<std::string> Names(const std::string& folder);
    // The filer wrote `name` in `folder`, so spelled.
    void Wrote(const std::string& folder, const std::string& name);
    // The filer changed `folder` without adding a name (its lock): its names as known stand.
    void Touched(const std::string& folder);

private:
    struct Known {
        std::map<std::string, std::set<std::string>> byUpper;
        dev_t device = 0;
        ino_t inode = 0;
        timespec changed{};
    };
    Known* Look(const std::string& folder);
    std::map<std::string, Known> folders_;
};

// KeptStem and RestName (received_data.h) name what is kept aside.

// A name from the line or from the user that may become a folder or file name: one plain name
// component of 1 to 32 characters.
bool AcceptableReceivedName(const std::string& name);

// Received data that could not be stored where it belonged is kept, never thrown away: moved
// to "New Program n.prg" in `directoryPath` when that folder exists and takes it, else to
// "<stem> n.tmp" in the program folder. The path it went to, or "" when even that failed.
std::string KeepReceivedData(const Suite& suite, const std::string& source, const std::string& directoryPath,
                             const std::string& stem);
std::string KeepReceivedDataIn(const std::string& programDirectory, const std::string& source,
                               const std::string& directoryPath, const std::string& stem);

// What the message says of a unit that is no whole program, by how it ended: the headline and
// the reason ("No Program Was Stored" and why). `port` names it ("COM3"); `dialog`: it came on
// a dialog's transfer, whose end closed the port, not on the background receive.
struct KeptAsideWhy {
    std::string Headline;
    std::string Why;
};
KeptAsideWhy WhyKeptAside(const PortUnit& unit, const std::string& port, std::int64_t size, bool dialog = false);

// The name kept-aside data go under: the program's own when a header named one, read as the
// port reads headers (a mode-3 machine's codes too); else "Received".
std::string KeptBase(const std::string& bytes, const FramerSettings& framing);

// What a kill left: the spools of the ports, the spans taken out of them, the dialog's work file.
bool IsWorkFileOfAReceive(const std::string& name);
// "<stem> n <kind>.tmp": a unit's own file, of that kind (spool.h).
bool IsUnitFileOf(const std::string& name, const char* kind);
// The order the work files of a receive came in: a spool's units by their number (and the
// spool's stem, in capitals), the spool's own bytes (what came after them) last.
std::pair<int, std::string> CameOrder(const std::string& name);
// A port's file ("Receive.tmp", "Receive COM3.tmp"): its stem in capitals, else "".
std::string SpoolStem(const std::string& name);

// A receive's file that a running front end writes now (it holds its lock): not a killed
// receive's, and not this one's to touch.
bool InUseByAReceive(const std::string& path);

// The "New Program n" names of the folders as `cases` knows them.
NewProgramNames::Folder NamesFrom(FolderCase& cases);

}  // namespace tarnivex
