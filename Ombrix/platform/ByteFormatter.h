#pragma once

#include <QString>

#include <cstdint>

namespace Platform {

// Byte counts as the application shows them everywhere, in the file style: decimal units (1 KB is
// 1,000 bytes), "Zero KB" for 0, "1 byte" and "N bytes" below 1,000, then KB without decimals, MB with
// at most one and GB and above with at most two, rounded half up, trailing zero decimals dropped
// ("12 KB", "3.1 MB", "1.23 GB"). A value that rounds to 1,000 of a unit moves up to the next one.
// Numbers follow the user's locale: QLocale's default at the time of the call. Negative counts get
// the locale's minus sign. Stateless and thread-safe.
class ByteCountFormatter {
public:
    QString string(int64_t bytes) const;
};

// The one process-wide formatter.
const ByteCountFormatter& byteFormatter();

} // namespace Platform
