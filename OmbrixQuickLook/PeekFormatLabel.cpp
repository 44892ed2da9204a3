#include "PeekFormatLabel.h"

#include "PeekEntryPath.h"

namespace {

struct LabelRow {
    QLatin1String needle; // searched in the lower-cased format name
    QLatin1String label;
};

// First match wins: "7-zip" before "zip", "rar5" before "rar".
constexpr LabelRow labelRows[] = {
    {QLatin1String("7-zip"), QLatin1String("7Z")},  {QLatin1String("zip"), QLatin1String("ZIP")},
    {QLatin1String("rar5"), QLatin1String("RAR5")}, {QLatin1String("rar"), QLatin1String("RAR")},
    {QLatin1String("tar"), QLatin1String("TAR")},   {QLatin1String("gnu"), QLatin1String("TAR")},
    {QLatin1String("iso"), QLatin1String("ISO")},
};

// libarchive names its ar reader "ar", "ar (GNU/SVR4)" or "ar (BSD)"; the application shows these names
// upper-cased, and the badge keeps their first word. Tested before the table, whose "gnu" row would
// take the GNU variant for a TAR.
bool isArFormatName(const QString& lowerCasedName) {
    return lowerCasedName == QLatin1String("ar") || lowerCasedName.startsWith(QLatin1String("ar ("));
}

} // namespace

bool isRawFormatName(const QString& libarchiveFormatName) {
    return libarchiveFormatName.toLower().startsWith(QLatin1String("raw"));
}

QString peekFormatLabel(const QString& libarchiveFormatName, const QString& fileName) {
    const QString name = libarchiveFormatName.toLower();
    if (isArFormatName(name))
        return QStringLiteral("AR");
    for (const LabelRow& row : labelRows) {
        if (name.contains(row.needle))
            return row.label;
    }
    if (isRawFormatName(name))
        return pathExtension(fileName).toUpper();
    return libarchiveFormatName.toUpper();
}
