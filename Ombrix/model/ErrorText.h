#pragma once

#include "UIBus.h"

#include <QString>

#include <exception>
#include <optional>

// The text an alert shows for an error. ArchiveError gives its own description; a file-system error
// gives the system's reason and the path in plain words ("Permission denied: “/home/u/a.zip”"), never
// the library's "filesystem error: …" form; any other exception its what().
QString errorText(const std::exception_ptr& error);

// Publishes the alert "Error" with errorText of `error`.
void alertError(UIBus& bus, const std::exception_ptr& error);

// Publishes an alert with a new id.
void alert(UIBus& bus, QString title, QString message);

// The text in curly double quotation marks: “text”.
QString quoted(const QString& text);

// The `wrong` flag of an ArchiveError::passwordRequired; none for any other error.
std::optional<bool> passwordRequiredFlag(const std::exception_ptr& error);

// Whether `error` says that an entry's data did not come out right: its checksum did not match, or it
// could not be decompressed. For an encrypted entry, that is what a wrong password does when it slips
// past the format's password check (ZipCrypto checks one byte, so one wrong password in 256 does).
bool isDataCheckFailure(const std::exception_ptr& error);

// Whether `error` is ArchiveError::cancelled.
bool isCancellation(const std::exception_ptr& error);
