#pragma once

#include <exception>
#include <string>

// The engine's one error. Every engine operation either returns its result or throws this
// (file-system failures named in each function's contract pass through unchanged instead).
class ArchiveError : public std::exception {
public:
    enum class Case { passwordRequired, failed, cancelled };

    // The archive needs a password that was not given (wrong == false) or was rejected (wrong == true).
    static ArchiveError passwordRequired(bool wrong) {
        return ArchiveError(Case::passwordRequired, wrong, {});
    }
    // Any other failure; the message is complete, user-readable and shown unchanged.
    static ArchiveError failed(std::string message) {
        return ArchiveError(Case::failed, false, std::move(message));
    }
    // The running task was cancelled and the operation stopped at its next check.
    static ArchiveError cancelled() { return ArchiveError(Case::cancelled, false, {}); }

    Case kind() const { return kind_; }
    bool wrong() const { return wrong_; }
    const std::string& message() const { return message_; }

    // The text every presentation shows.
    std::string errorDescription() const;
    const char* what() const noexcept override { return description_.c_str(); }

    bool operator==(const ArchiveError& other) const {
        return kind_ == other.kind_ && wrong_ == other.wrong_ && message_ == other.message_;
    }

private:
    ArchiveError(Case kind, bool wrong, std::string message);

    Case kind_;
    bool wrong_;
    std::string message_;
    std::string description_;
};
