#include "reverse/import_files.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <system_error>

#include "common/drive_list.h"
#include "common/text_format.h"
#include "common/files/job_transfer.h"
#include "common/files/program_files.h"
#include "drawing/drawing_check.h"
#include "platform/files.h"
#include "platform/status.h"
#include "platform/step_journal.h"
#include "platform/ui.h"

namespace tarnivex::reverse {

namespace {

bool IsOneOf(const std::string& ext, std::initializer_list<const char*> list) {
    return std::any_of(list.begin(), list.end(), [&](const char* x) { return ext == x; });
}

std::string Existing(const std::string& path) {
    const std::string found = ResolveExisting(path);
    return found.empty() ? path : found;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Both paths name one file on disk (the same folder reached twice, a letter case apart).
bool SameFile(const std::string& a, const std::string& b) {
    const std::string ra = ResolveExisting(a);
    const std::string rb = ResolveExisting(b);
    if (ra.empty() || rb.empty()) return false;
    std::error_code ec;
    return std::filesystem::equivalent(ra, rb, ec);
}

// The plain files "name" and "name.ext" of a folder, whatever their letter case; "name.a.b"
// belongs to "name.a".
std::vector<std::string> FilesOfName(const std::string& folder, const std::string& name) {
    std::vector<std::string> out;
    for (const auto& e : ListDirectory(folder)) {
        if (e.isDirectory || e.name.size() < name.size()) continue;
        if (!EqualsIgnoreCase(e.name.substr(0, name.size()), name)) continue;
        const std::string suffix = e.name.substr(name.size());
        if (!suffix.empty() && (suffix[0] != '.' || suffix.find('.', 1) != std::string::npos)) continue;
        out.push_back(e.name);
    }
    return out;
}

bool ProgramHalf(const std::string& lowerExt) { return IsOneOf(lowerExt, {"prg", "inf", "rpt", "stp"}); }

// What deleting the drawing (1) or the program (2) of a name removes from the job.
std::vector<std::string> OldFiles(const std::string& job, const std::string& name, int kind) {
    std::vector<std::string> out;
    for (const std::string& file : FilesOfName(job, name)) {
        const std::size_t dot = file.find('.', name.size());
        const std::string ext = dot == std::string::npos ? std::string() : ToLowerAscii(file.substr(dot + 1));
        const bool takes = kind == 1 ? !ext.empty() && ext != "nst" && !ProgramHalf(ext) : ProgramHalf(ext);
        if (takes) out.push_back(JoinPath(job, file));
    }
    return out;
}

void AddIfPresent(std::vector<std::string>& files, const std::string& path) {
    const std::string found = ResolveExisting(path);
    if (!found.empty() && FileExists(found)) files.push_back(found);
}

bool AskOverwrite(Ui& ui, const std::string& name) {
    return AskYesNo(ui, Quoted(name) + " Already Exists !\n\nOverwrite It ?");
}

// The chosen file itself must be there; its companions need not be.
bool SourceThere(Ui& ui, const std::string& source, const std::string& target) {
    if (FileExists(source)) return true;
    const Status missing = Status::SystemFailure(source, "cannot be read", ENOENT);
    Tell(ui, "Unable To Copy " + Quoted(source) + " To " + Quoted(target) + " !\n\n" + missing.Text(), true);
    return false;
}

// The name the file is stored under; a name that is not a plain one is told about.
std::string StoredName(Ui& ui, const std::string& file) {
    const std::string stored = SafeFileName(file);
    if (stored != file) Tell(ui, Quoted(file) + " Is Not A Valid File Name !\n\nIt Is Imported As " + Quoted(stored));
    return stored;
}

// The copies and deletions of one import, as found once its folders are held.
struct ImportPlan {
    std::vector<FileCopy> copies;
    std::vector<std::string> obsolete;
    bool askAgain = false;  // a file of that name came since the question: asked about first
};

// The copies' new contents, read whole; a drawing among them is checked first, so that a
// damaged one is never taken in as good. `told` is the message for a failure.
Result<std::vector<PartStep::NewFile>> ReadCopies(const std::vector<FileCopy>& copies, std::string& told) {
    std::vector<PartStep::NewFile> files;
    for (const FileCopy& copy : copies) {
        if (EqualsIgnoreCase(FileExtension(copy.source), "drw")) {
            if (Status fault = DrawingFault(copy.source); !fault) {
                told = Quoted(copy.source) + " Is Damaged And Was Not Imported !\n\n" + fault.Text();
                return fault;
            }
        }
        auto bytes = ReadFileBytes(copy.source);
        if (!bytes) {
            told = "Unable To Copy " + Quoted(copy.source) + " To " + Quoted(copy.target) + " !\n\n" + bytes.Failure().Text();
            return bytes.Failure();
        }
        files.push_back({Existing(copy.target), std::move(*bytes)});
    }
    return files;
}

// Imports from `from` into `into` what `plan` finds there once both folders are held and
// settled (their files listed and read under the locks): asked first where `exists`, and again
// where a file of that name came since the question.
std::int16_t Carry(Ui& ui, const std::string& from, const std::string& into, const std::string& source,
                   const std::string& tested, const std::string& asked, const std::function<ImportPlan(bool agreed)>& plan) {
    // An import from the destination itself: the file is already where it would go.
    if (SameFile(source, tested)) return 0;
    // What a dead process left where the files go is settled, and told, before the question.
    if (!SettleFoldersAndTell(ui, {into})) return 0;
    // A damaged drawing is told before anything is asked (and checked again once it is held).
    if (EqualsIgnoreCase(FileExtension(source), "drw"))
        if (Status fault = DrawingFault(source); !fault) {
            Tell(ui, Quoted(source) + " Is Damaged And Was Not Imported !\n\n" + fault.Text(), true);
            return 0;
        }
    const bool exists = FileExists(tested);
    if (exists && !AskOverwrite(ui, asked)) return 0;
    bool agreed = exists;
    for (;;) {
        ImportPlan planned;
        bool nothing = false;  // an import from the destination itself: the file is there already
        std::string told;
        const PartStepEnd end = MakePartStep(ui, "Import " + asked + " From " + from, {from, into}, [&]() -> Result<PartStep> {
            planned = plan(agreed);
            if (planned.askAgain) return Status::Failure(asked, "came meanwhile");
            for (const FileCopy& copy : planned.copies)
                nothing = nothing || SameFile(copy.source, copy.target);
            if (nothing || planned.copies.empty()) {
                nothing = true;
                return PartStep{};
            }
            // Never delete what is about to be copied.
            std::erase_if(planned.obsolete, [&](const std::string& old) {
                return std::any_of(planned.copies.begin(), planned.copies.end(), [&](const FileCopy& copy) {
                    return SameFile(copy.source, old) || SameFile(copy.target, old);
                });
            });
            auto files = ReadCopies(planned.copies, told);
            if (!files) return files.Failure();
            // The new files arrive together with the old part's files that none of them replaces
            // going: one step, which a kill never leaves half made.
            PartStep step;
            step.Files = std::move(*files);
            step.Drops = planned.obsolete;
            return step;
        });
        if (planned.askAgain) {
            if (!AskOverwrite(ui, asked)) return 0;
            agreed = true;
            continue;
        }
        if (nothing) return 0;
        if (!told.empty()) {
            Tell(ui, told, true);
            return 0;
        }
        if (end) return 1;
        if (end.Told) return 0;
        const Status& failed = end.Failure;
        // What the user has now: the old files of that name, or none.
        const std::string kept = !end.LeftReplaced.empty() ? Quoted(asked) + " Is Completed When Its Folder Is Next Opened !"
                                 : exists                 ? Quoted(asked) + " Is Kept As It Was !"
                                                          : Quoted(asked) + " Has Not Been Imported !";
        if (std::find(planned.obsolete.begin(), planned.obsolete.end(), failed.File) != planned.obsolete.end()) {
            Tell(ui, "Unable To Delete " + Quoted(failed.File) + " !\n\n" + failed.FullCause() + "\n\n" + kept, true);
            return 0;
        }
        // The copy whose target the failure names; the chosen file itself where it names none of
        // them (the step's own note, or a folder whose lock could not be made before anything
        // was listed).
        const FileCopy chosen{source, tested};
        const FileCopy* copy = planned.copies.empty() ? &chosen : &planned.copies.front();
        bool named = false;  // the failure names the copy's own file
        for (const FileCopy& c : planned.copies)
            if (EqualsIgnoreCase(BaseName(Existing(c.target)), BaseName(failed.File)) ||
                failed.File.rfind(Existing(c.target) + ".", 0) == 0) {
                copy = &c;
                named = true;
            }
        // Every new file was written; putting one in place was refused.
        const bool refused = failed.Cause == "cannot be replaced";
        const std::string what = refused ? "Unable To Replace " + Quoted(copy->target) + " !"
                                         : "Unable To Copy " + Quoted(copy->source) + " To " + Quoted(copy->target) + " !";
        // Else it names the folder (its lock, the step's note): that folder, with the cause.
        Status why = failed;
        if (!named && IsJournalFile(BaseName(why.File))) why.File = ParentPath(why.File);
        Tell(ui, what + "\n\n" + (named ? why.FullCause() : why.Text()) + "\n\n" + kept, true);
        return 0;
    }
}

}  // namespace

std::string ImportStartFolder(const Suite& suite, const std::string& remembered) {
    const std::string own = suite.ProgramDrive.empty() ? std::string("/") : suite.ProgramDrive;
    const std::string wanted = !remembered.empty() && PathDriveReady(suite, remembered) ? remembered : own;
    if (DirectoryExists(wanted)) return WithTrailingSlash(wanted);
    const std::string root = suite.Devices.DriveRootOf(wanted);
    return DirectoryExists(root) ? WithTrailingSlash(root) : std::string("/");
}

std::string SafeFileName(const std::string& name) {
    if (IsPlainName(name)) return name;
    std::string safe = name;
    for (char& c : safe) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 32 || u == 127 || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' ||
            c == '<' || c == '>' || c == '|')
            c = '_';
    }
    for (std::size_t at = safe.find(".."); at != std::string::npos; at = safe.find(".."))
        safe[at] = '_';
    if (safe.empty()) safe = "_";
    return safe;
}

std::int16_t ImportJobFile(Ui& ui, const std::string& sourceDirectory, const std::string& jobDirectory,
                           const std::string& fileName) {
    const std::string file = TrimBlanks(fileName);
    if (file.empty()) return 0;
    const std::string from = Existing(WithTrailingSlash(sourceDirectory));
    const std::string job = Existing(WithTrailingSlash(jobDirectory));
    const std::string source = JoinPath(from, file);
    const std::string stored = StoredName(ui, file);
    const std::string ext = ToLowerAscii(FileExtension(stored));

    // The file whose being there the question is about, and what the import lists once the
    // folders are held.
    std::string asked, tested;
    std::function<void(ImportPlan&)> list;
    if (ext == "drw" || ext == "prg") {
        const std::string sourceName = StripExtension(file);
        const std::string name = StripExtension(stored);
        asked = name;
        tested = JoinPath(job, name + "." + ext);
        if (ext == "drw") {
            list = [=](ImportPlan& plan) {
                plan.obsolete = OldFiles(job, name, 1);
                // The exclusion compares the extension as listed: "PART.PRG" travels with the drawing.
                for (const std::string& listed : FilesOfName(from, sourceName)) {
                    const std::string x = FileExtension(listed);
                    if (x.empty() || IsOneOf(x, {"prg", "inf", "rpt", "stp"})) continue;
                    const FileCopy copy{JoinPath(from, listed), JoinPath(job, name + "." + x)};
                    // Two spellings of one file: the chosen one goes, else the first listed.
                    const auto twin = std::find_if(plan.copies.begin(), plan.copies.end(), [&](const FileCopy& c) {
                        return EqualsIgnoreCase(c.target, copy.target);
                    });
                    if (twin == plan.copies.end()) plan.copies.push_back(copy);
                    else if (listed == file) *twin = copy;
                }
                // The chosen file itself, gone meanwhile, is told as a copy that failed.
                if (plan.copies.empty()) plan.copies.push_back({source, tested});
            };
        } else {
            list = [=](ImportPlan& plan) {
                plan.obsolete = OldFiles(job, name, 2);
                for (const char* half : {".prg", ".inf", ".rpt", ".stp"}) {
                    const bool chosen = std::string(half) == ".prg";
                    const std::string companion = chosen ? source : JoinPath(from, sourceName + half);
                    if (chosen || FileExists(companion)) plan.copies.push_back({Existing(companion), JoinPath(job, name + half)});
                }
            };
        }
    } else if (IsOneOf(ext, {"drg", "dxf", "usr", "seq", "inf", "rpt", "stp"})) {
        asked = stored;
        tested = JoinPath(job, stored);
        list = [=](ImportPlan& plan) {
            AddIfPresent(plan.obsolete, tested);
            plan.copies.push_back({Existing(source), tested});
        };
    } else {
        // A program from elsewhere: its whole name, extension and all, becomes the job's name.
        asked = stored;
        tested = JoinPath(job, stored + ".prg");
        list = [=](ImportPlan& plan) {
            plan.obsolete = OldFiles(job, stored, 2);
            plan.copies.push_back({Existing(source), tested});
        };
    }
    if (!SourceThere(ui, source, tested)) return 0;
    return Carry(ui, from, job, source, tested, asked, [&](bool agreed) {
        ImportPlan plan;
        if (!agreed && FileExists(tested)) plan.askAgain = true;
        else list(plan);
        return plan;
    });
}

std::int16_t ImportSubRoutine(Ui& ui, const std::string& sourceDirectory, const std::string& libraryFolder,
                              const std::string& fileName) {
    const std::string file = TrimBlanks(fileName);
    if (file.empty()) return 0;
    const std::string from = Existing(WithTrailingSlash(sourceDirectory));
    const std::string source = JoinPath(from, file);
    const std::string stored = StoredName(ui, file);
    const std::string library = Existing(WithTrailingSlash(libraryFolder));
    const std::string target = JoinPath(library, stored);
    if (!SourceThere(ui, source, target)) return 0;
    return Carry(ui, from, library, source, target, stored, [&](bool agreed) {
        ImportPlan plan;
        if (!agreed && FileExists(target)) plan.askAgain = true;
        else plan.copies.push_back({Existing(source), target});
        return plan;
    });
}

namespace {

// A pattern is what the first twelve characters hold; the label after it is not.
constexpr const char* kProgramPatterns[] = {"*.prg           Programs ", "*.drw           Drawings ",
                                            "*.*             All Files "};
constexpr const char* kSubRoutinePatterns[] = {"*.*             All Files "};
constexpr ImportKindRow kImportKinds[] = {
    {ImportPrograms, "Import Files", kProgramPatterns},
    {ImportSubRoutines, "Import Sub-Routines", kSubRoutinePatterns},
};

}  // namespace

const ImportKindRow* ImportKindOf(std::int16_t mode) {
    for (const ImportKindRow& row : kImportKinds)
        if (row.Kind == mode) return &row;
    return nullptr;
}

std::string ImportQuestion(std::int16_t kind, const std::vector<std::string>& names,
                           const std::string& jobDirectoryName) {
    const bool one = names.size() == 1;
    const std::string count = LongText(static_cast<std::int32_t>(names.size()));
    if (kind == ImportSubRoutines) return one ? "Import " + Quoted(names[0]) + " ?" : "Import " + count + " Sub-Routines ?";
    const std::string to = "\nTo " + Quoted(jobDirectoryName) + " ?";
    return (one ? "Import " + Quoted(names[0]) : "Import " + count + " Files") + to;
}

std::string ImportedNotice(std::int16_t kind, int count) {
    const bool subs = kind == ImportSubRoutines;
    if (count <= 0) return subs ? "No Sub-Routines Imported !" : "No Files Imported !";
    if (count == 1) return subs ? "1 Sub-Routine Imported !" : "1 File Imported !";
    return LongText(count) + (subs ? " Sub-Routines Imported !" : " Files Imported !");
}

int ImportFiles(Ui& ui, std::int16_t kind, const std::string& sourceDirectory, const std::string& destination,
                const std::vector<std::string>& names) {
    int count = 0;
    for (const std::string& name : names) {
        count += kind == ImportSubRoutines ? ImportSubRoutine(ui, sourceDirectory, destination, name)
                                           : ImportJobFile(ui, sourceDirectory, destination, name);
    }
    return count;
}

ChoiceCheck<ImportDialogField> CheckImportSelection(std::int16_t kind, const std::vector<std::string>& names) {
    if (!names.empty()) return std::nullopt;
    return Refusal<ImportDialogField>{kind == ImportPrograms ? "No Files Selected !" : "No Sub-Routines Selected !",
                                      ImportDialogField::FileList};
}

std::optional<ImportDialogField> ImportSelection(const Suite& suite, Ui& ui, std::int16_t kind,
                                                 const std::string& sourceDirectory,
                                                 const std::vector<std::string>& names,
                                                 std::string& rememberedFolder) {
    if (AskYesNo(ui, ImportQuestion(kind, names, suite.JobDirectoryName))) {
        const auto ready = [&] { return PathDriveReady(suite, sourceDirectory) && DirectoryExists(sourceDirectory); };
        if (!ready()) {
            Tell(ui, "Disc Not Ready !", true);
            if (!ready()) return ImportDialogField::DriveList;
        }
        int count = 0;
        {
            BusyPointer busy(ui);
            const std::string& destination = kind == ImportPrograms ? suite.JobDirectory : suite.RevSubsDirectory;
            count = ImportFiles(ui, kind, sourceDirectory, destination, names);
        }
        Tell(ui, ImportedNotice(kind, count));
    }
    rememberedFolder = sourceDirectory;
    return std::nullopt;
}

}  // namespace tarnivex::reverse
