/*
 * Turns a captured exception into alert text, and into the yes-or-no answers that steer a password
 * retry. Each function that inspects an error rethrows it, because an exception_ptr reveals its
 * type only to a catch clause. The pointer must therefore not be null: rethrowing a null one is
 * undefined.
 */
#include "ErrorText.h"

#include "ArchiveError.h"
#include "PathText.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// How the library reports data that did not come out right.
constexpr std::array<std::string_view, 2> dataCheckFailures = {"bad CRC", "decompression failed"};

// "Permission denied", with a capital first letter as the system's own sentences have.
QString reasonText(const std::error_code& code) {
    QString reason = QString::fromLocal8Bit(code.message());
    // An empty message has no first character to change.
    if (!reason.isEmpty())
        reason[0] = reason[0].toUpper();
    return reason;
}

// Either path may be empty and is then left out; with both set, the text reads: Reason: “/a” →
// “/b”.
QString fileErrorText(const fs::filesystem_error& error) {
    QString text = reasonText(error.code());
    if (!error.path1().empty())
        text += ": " + quoted(Platform::pathText(error.path1()));
    if (!error.path2().empty())
        text += " → " + quoted(Platform::pathText(error.path2()));
    return text;
}

} // namespace

QString quoted(const QString& text) {
    return "“" + text + "”";
}

// The handlers run from most to least derived: filesystem_error is a system_error, so catching the
// latter first would lose the paths.
QString errorText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const ArchiveError& archiveError) {
        return QString::fromStdString(archiveError.errorDescription());
    } catch (const fs::filesystem_error& fileError) {
        return fileErrorText(fileError);
    } catch (const std::system_error& systemError) {
        return reasonText(systemError.code());
    } catch (const std::exception& other) {
        return QString::fromStdString(other.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

void alert(UIBus& bus, QString title, QString message) {
    bus.setAlert(UIBus::AlertInfo{QUuid::createUuid(), std::move(title), std::move(message)});
}

void alertError(UIBus& bus, const std::exception_ptr& error) {
    alert(bus, QStringLiteral("Error"), errorText(error));
}

// An engaged false differs from none: a password is needed, but none was wrong. Other kinds of
// ArchiveError fall through to none.
std::optional<bool> passwordRequiredFlag(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const ArchiveError& archiveError) {
        if (archiveError.kind() == ArchiveError::Case::passwordRequired)
            return archiveError.wrong();
    } catch (...) {
    }
    return std::nullopt;
}

// The kind alone cannot tell damaged data from other failures, so the message is searched,
// case-sensitively, for the known phrases anywhere in it.
bool isDataCheckFailure(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const ArchiveError& archiveError) {
        const std::string& message = archiveError.message();
        return archiveError.kind() == ArchiveError::Case::failed &&
               std::ranges::any_of(dataCheckFailures, [&](std::string_view failure) {
                   return message.find(failure) != std::string::npos;
               });
    } catch (...) {
        return false;
    }
}

bool isCancellation(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const ArchiveError& archiveError) {
        return archiveError.kind() == ArchiveError::Case::cancelled;
    } catch (...) {
        return false;
    }
}
