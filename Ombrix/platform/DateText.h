#pragma once

#include "ArchiveTypes.h"

#include <QString>

#include <optional>

namespace Platform {

// A date as the application shows it: the short date and short time of the user's locale (QLocale's
// default, the system locale unless the application sets another) in local time, such as
// "11/14/23 10:13 PM"; the empty text for an absent date.
QString dateText(const std::optional<Date>& date);

} // namespace Platform
