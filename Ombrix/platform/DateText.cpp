/*
 * Reads the date's count as seconds since the epoch and formats it in local time.
 */
#include "DateText.h"

#include <QDateTime>
#include <QLocale>

namespace Platform {

QString dateText(const std::optional<Date>& date) {
    if (!date)
        return {};
    const QDateTime local = QDateTime::fromSecsSinceEpoch(date->time_since_epoch().count());
    return QLocale().toString(local, QLocale::ShortFormat);
}

} // namespace Platform
