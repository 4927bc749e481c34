// The system's listing calls are taken over for this test program: each goes on to the real
// one, and those on the watched folder are counted on the way.
#include "folder_reads.h"

#include <dirent.h>
#include <dlfcn.h>

#include <mutex>
#include <set>

namespace tarnivex::test {
namespace {

// Stands in for the C library's directory calls, passing each one on and counting those that touch
// one watched folder. CountListingsOf names the folder and zeroes the counts; a successful opendir
// on it puts the stream in a set, readdir counts the entries of streams in that set, and closedir
// takes the stream out. One lock covers this state, as listings may run on several threads.
std::mutex guard;
std::string watched;
std::set<DIR*> open;
FolderReads counted;

std::string Unslashed(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

template <typename F>
F Real(const char* name) {
    // RTLD_NEXT looks past this program's own definition, so a wrapper reaches the real call and
    // not itself.
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

void Opened(DIR* dir, const char* name) {
    if (!dir || !name) return;
    std::lock_guard lock(guard);
    if (watched.empty() || Unslashed(name) != watched) return;
    open.insert(dir);
    ++counted.Listings;
}

void Read(DIR* dir, bool got) {
    if (!got) return;
    std::lock_guard lock(guard);
    if (open.count(dir)) ++counted.Names;
}

}  // namespace

void CountListingsOf(const std::string& folder) {
    std::lock_guard lock(guard);
    watched = Unslashed(folder);
    open.clear();
    counted = {};
}

FolderReads ListingsCounted() {
    std::lock_guard lock(guard);
    return counted;
}

}  // namespace tarnivex::test

extern "C" {

DIR* opendir(const char* name) {
    static const auto real = tarnivex::test::Real<DIR* (*)(const char*)>("opendir");
    DIR* dir = real(name);
    tarnivex::test::Opened(dir, name);
    return dir;
}

int closedir(DIR* dir) {
    static const auto real = tarnivex::test::Real<int (*)(DIR*)>("closedir");
    {
        // Taken out before the real close: once closed, the address may be given to another
        // thread's new listing.
        std::lock_guard lock(tarnivex::test::guard);
        tarnivex::test::open.erase(dir);
    }
    return real(dir);
}

struct dirent* readdir(DIR* dir) {
    static const auto real = tarnivex::test::Real<struct dirent* (*)(DIR*)>("readdir");
    struct dirent* entry = real(dir);
    tarnivex::test::Read(dir, entry != nullptr);
    return entry;
}

struct dirent64* readdir64(DIR* dir) {
    static const auto real = tarnivex::test::Real<struct dirent64* (*)(DIR*)>("readdir64");
    struct dirent64* entry = real(dir);
    tarnivex::test::Read(dir, entry != nullptr);
    return entry;
}

}  // extern "C"
