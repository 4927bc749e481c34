#include "program/post/state/post_abort.h"

#include <cerrno>

#include "platform/files.h"

namespace tarnivex {

std::string CauseLine(const std::string& message, const Status& failure) {
    if (failure.File.empty() || message.find(failure.File) == std::string::npos) return failure.Text();
    std::string where;
    if (failure.Record > 0) {
        where = "record " + std::to_string(failure.Record) + ": ";
    } else if (failure.Line > 0) {
        where = "line " + std::to_string(failure.Line) + ": ";
    }
    return where + failure.FullCause();
}

void AbortPost(const Status& failure) {
    if (failure.AlreadyShown) AbortPostShown();
    AbortPost(failure.Text());
}

void AbortPost(const std::string& message, const Status& failure) {
    if (failure.AlreadyShown) AbortPostShown();
    AbortPost(message + "\n" + CauseLine(message, failure));
}

void AbortNotRead(const std::string& path, const Status& failure) {
    if (failure.AlreadyShown) AbortPostShown();
    if (failure.Absent() || !PathExists(path)) AbortPost("File Not Found : " + path);
    // A reader that takes only plain files calls a folder in the file's place missing, without
    // a reason of the system's: it is a file that cannot be read, for the reason a read gives.
    if (failure.SystemError == 0 && DirectoryExists(path))
        AbortPost("Cannot Read File : " + path, Status::SystemFailure(path, "cannot be read", EISDIR));
    AbortPost("Cannot Read File : " + path, failure);
}

void AbortNotWritten(const std::string& path, const Status& failure) {
    AbortPost("Unable to write file : " + path, failure);
}

}  // namespace tarnivex
