/*
 * Builds failed outcomes and words them for the user: the factories set file and cause, Because
 * adds the system's reason, and Text puts the place before what FullCause joins.
 */
#include "platform/status.h"

#include <cstring>

namespace tarnivex {

Status Status::Failure(std::string file, std::string cause) {
    Status status;
    status.Ok = false;
    status.File = std::move(file);
    status.Cause = std::move(cause);
    return status;
}

Status Status::SystemFailure(std::string file, std::string what, int error) {
    return Failure(std::move(file), std::move(what)).Because(error);
}

Status Status::NotRead(std::string file, const std::string& what, const Status& lower) {
    return Failure(std::move(file), what + (lower.Absent() ? " Not Found" : " Cannot Be Read")).Because(lower);
}

Status& Status::Because(int error) & {
    // strerror(0) would read as success, so a zero error still gets a reason in the text while
    // SystemError stays 0.
    SystemCause = error != 0 ? std::strerror(error) : "unknown cause";
    SystemError = error;
    return *this;
}

std::string Status::FullCause() const {
    return SystemCause.empty() ? Cause : Cause + " (" + SystemCause + ")";
}

std::string Status::Text() const {
    // Without a file, any line or record number is left out.
    if (File.empty()) return FullCause();
    std::string text = File;
    // A record wins over a line when both are set.
    if (Record > 0) {
        text += ", record " + std::to_string(Record);
    } else if (Line > 0) {
        text += ", line " + std::to_string(Line);
    }
    return text + ": " + FullCause();
}

}  // namespace tarnivex
