/*
 * Builds the text for each kind of error once, at construction.
 */
#include "ArchiveError.h"

ArchiveError::ArchiveError(Case kind, bool wrong, std::string message)
    : kind_(kind), wrong_(wrong), message_(std::move(message)) {
    // Kept as a member because what() returns a pointer into it, which must stay valid as long as
    // the error does.
    description_ = errorDescription();
}

std::string ArchiveError::errorDescription() const {
    switch (kind_) {
    case Case::passwordRequired:
        return wrong_ ? "Incorrect password." : "This archive is password protected.";
    case Case::failed:
        return message_;
    case Case::cancelled:
        return "Cancelled.";
    }
    return message_;
}
