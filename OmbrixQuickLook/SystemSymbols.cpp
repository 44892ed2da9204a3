#include "SystemSymbols.h"

#include <QIcon>
#include <QPainter>

namespace SystemSymbols {

namespace {

struct SymbolRow {
    QLatin1String symbol;
    QLatin1String themeIcon;
};

// The padlock emblem stands in for both lock symbols.
constexpr SymbolRow symbolRows[] = {
    {QLatin1String("lock.doc"), QLatin1String("emblem-readonly")},
    {QLatin1String("lock.fill"), QLatin1String("emblem-readonly")},
};

QString themeIconName(const QString& symbol) {
    for (const SymbolRow& row : symbolRows) {
        if (row.symbol == symbol)
            return row.themeIcon;
    }
    return {};
}

} // namespace

QPixmap pixmap(const QString& name, int pixelSize, double opacity, double devicePixelRatio) {
    const QIcon icon = QIcon::fromTheme(themeIconName(name));
    if (icon.isNull())
        return {};
    // Themes ship a few fixed sizes and QIcon never enlarges them: take a larger one and shrink it.
    const int devicePixels = qRound(pixelSize * devicePixelRatio);
    const QPixmap source =
        icon.pixmap(QSize(2 * devicePixels, 2 * devicePixels))
            .scaled(devicePixels, devicePixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPixmap faded(source.size());
    faded.fill(Qt::transparent);
    QPainter painter(&faded);
    painter.setOpacity(opacity);
    painter.drawPixmap(0, 0, source);
    painter.end();
    faded.setDevicePixelRatio(devicePixelRatio);
    return faded;
}

} // namespace SystemSymbols
