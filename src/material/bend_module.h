// The bend-allowance program's data side: its start request and start-up, the table of one
// material's dies in memory with the procedures that load, sort, extend, shrink and save it, and
// the list of remembered equations "Bend.eqn".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/key_filters.h"
#include "common/suite.h"
#include "material/bend_table.h"
#include "platform/status.h"

namespace tarnivex {

class Ui;

inline constexpr const char* kBendRequestNotFound = "Bend Allowance Request Not Found !";
inline constexpr const char* kBendRequestUnreadable = "Bend Allowance Request Cannot Be Read !";
inline constexpr const char* kBendRequestShort = "Bend Allowance Request Is Incomplete !";
inline constexpr const char* kBendRequestBadMaterial = "Bend Allowance Request Names An Invalid Material !";

// Owned by the program and shared by its windows.
struct BendModule {
    // Records 1 .. DieCount are elements 0 .. DieCount - 1, every one in use. After the last die
    // was removed the table holds one cleared element and DieCount is 0, so that the file keeps
    // one unused record.
    std::vector<BendRecord> BendTable;
    std::int16_t DieCount = 0;
    std::string BendFilePath;
    // The file holds more dies than the table: it is never written over from it.
    bool KeepFile = false;

    // From the request.
    std::int16_t MachineNumber = 0;
    std::string MaterialName;
    float MaterialThickness = 0;
    std::int16_t ShowFlag = 0;

    // The value dialog's exchange: the prompt, the text offered and taken, and the key-filter
    // mode while it is open (a BendInputMode: its answer after).
    std::string InputPrompt;
    std::string InputText;
    std::int16_t InputMode = 0;
};

// BendModule::InputMode: the value dialog's key filter while it is open, its answer after.
enum BendInputMode : std::int16_t {
    kBendInputCancelled = 0,
    kBendInputGiven = 1,
    kNewDieKeys = kDecimalKeys,         // a new die's radius
    kBendValueKeys = kSignedDecimalKeys,  // a cell's value
};

// Why the value dialog keeps the text it was given in the module's InputMode (a new die's radius
// that the table holds); empty when the dialog takes it.
std::string BendInputRefusal(const BendModule& module, const std::string& text);

// A cleared record: not in use, blank name, every number and the reserved bytes 0.
void InitBendRecord(BendRecord& record);
// A record in use for a new die: the radius, its name with two decimals and " mm".
BendRecord NewDieRecord(float radius);

// Sorts records 1 .. count by Radius, ascending, with the halving gaps of the string sort; equal
// radii keep their order.
void SortBendTable(std::vector<BendRecord>& table, int count);
// True when one of records 1 .. DieCount has exactly this radius (compared as Singles).
bool FindDie(const BendModule& module, float radius);
// Appends a die unless it exists, sorts and saves. The failure is the save's.
Status AddDie(BendModule& module, float radius);
// Removes every die of this radius and saves.
Status RemoveDie(BendModule& module, float radius);
// Writes every element of the table as records 1, 2, ... through a temporary file: a failed
// write leaves the old file whole.
Status SaveBendTable(const BendModule& module);

// Fills the table from BendFilePath: the records in use, in file order. No record in use: the
// one default die of radius 0, written to the file. A file that ends inside a record is read
// as far as its whole records go and the user is told; it is written only when the table changes
// (a default die made for it stays in memory). So is a file that cannot be read, is empty or
// holds nothing but zero bytes, each told naming the file. A file of more dies than the table
// holds is told and kept: the default die is shown and no save writes over the file.
void LoadBendTable(BendModule& module, Ui& ui);

// The start-up: the suite configuration, the request "Bends.cfg" of the program directory, the
// request's machine and its material with the tool library; sets BendFilePath. A request that is
// missing, cannot be read (with the system's reason), is short or names no plain material name
// is the failure of that kind above, and nothing is touched.
Status ReadBendsConfig(Suite& suite, Ui& ui, BendModule& module);

// What Tarnibnd's main does before its window: a failed start is shown and gives a non-zero exit
// status; a show flag other than 1 ends the program without loading the table.
struct BendStart {
    bool ShowWindow = false;
    int ExitStatus = 0;
};
BendStart BendProgramMain(Suite& suite, Ui& ui, BendModule& module);

// "Bend.eqn": mode 1 appends the trimmed equation unless the list holds it in any letter case;
// mode 3 removes the lines exactly equal to it. Empty lines and "******" are dropped, the order
// kept, "******" written last, through a temporary file. A file that exists but cannot be read
// is left alone and its failure returned.
inline constexpr int kAddEquation = 1;
inline constexpr int kDeleteEquation = 3;
Status UpdateEquationList(const std::string& path, const std::string& equation, int mode);

// The equation dialog's Ok on the equations chosen (list order), `current` the entry the cursor
// rests on: none chosen is refused with "No Equations Selected !" (false, nothing asked);
// otherwise the question, which names the current entry or counts several, then on Yes each
// equation deleted from the list at `path` and the count reported, or the first failure said.
// True when the question was asked.
bool ConfirmDeleteEquations(const std::string& path, Ui& ui, const std::vector<std::string>& chosen,
                            const std::string& current);

// The message shown when a table or list cannot be written: the file and the cause.
std::string WriteFailureText(const std::string& path, const Status& failure);

}  // namespace tarnivex
