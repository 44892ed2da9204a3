/*
 * Turns a byte count into text by integer arithmetic: the sign is split off, small counts are
 * worded directly, and larger ones are rounded in ever larger units until the number is short
 * enough. Floating point comes in only at the end, to let the locale write the digits.
 */
#include "ByteCountFormatter.h"

#include <iterator>

namespace {

struct Unit {
    QLatin1String name;
    int decimals; // at most this many
};

constexpr Unit units[] = {{QLatin1String("KB"), 0}, {QLatin1String("MB"), 1}, {QLatin1String("GB"), 2},
                          {QLatin1String("TB"), 2}, {QLatin1String("PB"), 2}, {QLatin1String("EB"), 2}};

// An exponent of zero or less gives 1; the result fits in 64 bits up to an exponent of 19.
constexpr quint64 powerOfTen(int exponent) {
    quint64 value = 1;
    while (exponent-- > 0)
        value *= 10;
    return value;
}

// `bytes` / `divisor`, rounded half up, in integers so that no binary fraction shifts a half.
quint64 roundedQuotient(quint64 bytes, quint64 divisor) {
    // Comparing the remainder with what is missing to the divisor avoids doubling it, which could
    // overflow. For 1500 / 1000 both are 500, so the result is 2.
    return bytes / divisor + (bytes % divisor >= divisor - bytes % divisor ? 1 : 0);
}

} // namespace

ByteCountFormatter::ByteCountFormatter(QLocale locale) : locale_(std::move(locale)) {}

QString ByteCountFormatter::string(qint64 byteCount) const {
    const QString sign = byteCount < 0 ? locale_.negativeSign() : QString();
    // Negating as unsigned also works for the lowest qint64, whose magnitude has no signed
    // counterpart.
    const quint64 bytes =
        byteCount < 0 ? 0 - static_cast<quint64>(byteCount) : static_cast<quint64>(byteCount);
    if (bytes == 0)
        return QStringLiteral("Zero KB");
    if (bytes == 1)
        return sign + QStringLiteral("1 byte");
    if (bytes < 1000)
        return sign + locale_.toString(bytes) + QStringLiteral(" bytes");

    // The smallest unit whose rounded value stays below 1000 (999,950 bytes are "1 MB", not "1000 KB").
    quint64 unitSize = 1000;
    size_t unit = 0;
    int decimals = units[0].decimals;
    // The scaled value counts steps of the last decimal: 1,234,567 bytes in MB are divided by
    // 100,000 and give 12, meaning 1.2.
    quint64 scaled = roundedQuotient(bytes, unitSize / powerOfTen(decimals));
    // 999,950 bytes round to 1000 KB, so the loop moves on to MB, where they give 10 tenths. The
    // bound on the index ends the climb at the last unit.
    while (scaled >= 1000 * powerOfTen(decimals) && unit + 1 < std::size(units)) {
        ++unit;
        unitSize *= 1000;
        decimals = units[unit].decimals;
        scaled = roundedQuotient(bytes, unitSize / powerOfTen(decimals));
    }
    while (decimals > 0 && scaled % 10 == 0) {
        scaled /= 10;
        --decimals;
    }
    const double value = static_cast<double>(scaled) / static_cast<double>(powerOfTen(decimals));
    return sign + locale_.toString(value, 'f', decimals) + QLatin1Char(' ') + units[unit].name;
}
