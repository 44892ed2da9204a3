#include "ByteFormatter.h"

#include <QLocale>

#include <array>

namespace Platform {
namespace {

struct Unit {
    const char* symbol;
    uint64_t bytes;
    int decimals;
};

constexpr std::array<Unit, 6> units = {{
    {"KB", 1'000ull, 0},
    {"MB", 1'000'000ull, 1},
    {"GB", 1'000'000'000ull, 2},
    {"TB", 1'000'000'000'000ull, 2},
    {"PB", 1'000'000'000'000'000ull, 2},
    {"EB", 1'000'000'000'000'000'000ull, 2},
}};

constexpr uint64_t powerOfTen(int exponent) {
    uint64_t value = 1;
    while (exponent-- > 0)
        value *= 10;
    return value;
}

// `magnitude` (at least 1,000) in the largest unit in which it rounds to less than 1,000.
QString scaled(uint64_t magnitude, const QLocale& locale) {
    for (size_t i = 0; i < units.size(); ++i) {
        const Unit& unit = units[i];
        const uint64_t scale = powerOfTen(unit.decimals);
        // Whole steps of the last shown decimal, rounded half up. The step divides the unit exactly,
        // and magnitude + step / 2 stays below 2^64 because magnitude is at most 2^63.
        const uint64_t step = unit.bytes / scale;
        uint64_t steps = (magnitude + step / 2) / step;
        if (steps >= 1000 * scale && i + 1 < units.size())
            continue;
        int decimals = unit.decimals;
        while (decimals > 0 && steps % 10 == 0) {
            steps /= 10;
            --decimals;
        }
        const double value = static_cast<double>(steps) / static_cast<double>(powerOfTen(decimals));
        return locale.toString(value, 'f', decimals) + QLatin1Char(' ') + QLatin1String(unit.symbol);
    }
    Q_UNREACHABLE();
}

} // namespace

QString ByteCountFormatter::string(int64_t bytes) const {
    const QLocale locale;
    if (bytes == 0)
        return QStringLiteral("Zero KB");
    // The magnitude of the most negative count does not fit int64_t.
    const uint64_t magnitude = bytes < 0 ? 0 - static_cast<uint64_t>(bytes) : static_cast<uint64_t>(bytes);
    const QString sign = bytes < 0 ? locale.negativeSign() : QString();
    if (magnitude == 1)
        return sign + locale.toString(1) + QStringLiteral(" byte");
    if (magnitude < 1000)
        return sign + locale.toString(static_cast<qulonglong>(magnitude)) + QStringLiteral(" bytes");
    return sign + scaled(magnitude, locale);
}

const ByteCountFormatter& byteFormatter() {
    static const ByteCountFormatter formatter;
    return formatter;
}

} // namespace Platform
