/*
 * Turns a symbol name into a tinted pixmap or icon. symbolPixmap() maps the name to an icon name,
 * picks a theme drawing of a fitting size, recolours it, scales it and keeps the result in
 * QPixmapCache. symbolIcon() wraps name and tint in an icon engine that calls symbolPixmap()
 * whenever a size is asked for. File lookups are remembered in function-local statics without
 * locking, so calls must stay on one thread.
 */
#include "components/SymbolImage.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QStandardPaths>

#include <array>

namespace {

// Built on the first call and shared from then on. Several symbols may map to one icon, as "eye"
// and "eye.fill" do.
const QHash<QString, QString>& symbolTable() {
    static const QHash<QString, QString> table = {
        {"folder.fill", "folder"},
        {"doc.zipper", "package-x-generic"},
        {"archivebox", "package-x-generic"},
        {"photo", "image-x-generic"},
        {"film", "video-x-generic"},
        {"music.note", "audio-x-generic"},
        {"doc.richtext", "x-office-document"},
        {"doc.text", "emblem-documents"},
        {"tablecells", "x-office-spreadsheet"},
        {"rectangle.on.rectangle", "x-office-presentation"},
        {"doc.plaintext", "accessories-text-editor"},
        {"chevron.left.forwardslash.chevron.right", "utilities-terminal"},
        {"app.badge", "application-x-executable"},
        {"textformat", "font-x-generic"},
        {"doc", "text-x-generic"},
        {"checkmark.circle.fill", "emblem-default"},
        {"checkmark.seal.fill", "emblem-default"},
        {"checkmark.shield", "security-high"},
        {"eye", "view-reveal"},
        {"eye.fill", "view-reveal"},
        {"eye.slash.fill", "view-conceal"},
        {"lock.fill", "changes-prevent"},
        {"exclamationmark.lock.fill", "channel-insecure"},
        {"exclamationmark.triangle", "dialog-warning"},
        {"exclamationmark.triangle.fill", "dialog-warning"},
        {"chevron.up", "go-up"},
        {"chevron.right", "go-next"},
        {"chevron.backward", "go-previous"},
        {"plus", "list-add"},
        {"trash", "user-trash"},
        {"ellipsis.circle", "view-more-horizontal"},
        {"arrow.down.doc", "folder-download"},
        {"tray.and.arrow.down", "document-save"},
        {"tray.and.arrow.up", "send-to"},
        {"person.crop.circle.fill", "avatar-default"},
    };
    return table;
}

// The pixel sizes the theme draws its symbolic icons at, smallest first.
constexpr std::array<int, 6> themeSizes = {16, 24, 32, 48, 64, 96};

// The order matters, as findThemeFile() takes the first match: Qt's theme paths come before the
// standard data directories, and removeDuplicates() keeps the first of equal entries.
QStringList iconRoots() {
    QStringList roots = QIcon::themeSearchPaths();
    roots += QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, "icons",
                                       QStandardPaths::LocateDirectory);
    roots.removeDuplicates();
    return roots;
}

// The theme's file for `iconName` drawn at `size` pixels, or "" when there is none.
QString findThemeFile(const QString& iconName, int size) {
    // Read once per process; search paths changed after the first lookup are not seen.
    static const QStringList roots = iconRoots();
    static const QStringList contexts = {"actions", "apps",      "categories", "devices", "emblems", "emotes",
                                         "legacy",  "mimetypes", "places",     "status",  "ui"};
    // Both %1 take the size: "folder" at 32 is looked for as
    // "Adwaita/32x32/places/folder-symbolic.symbolic.png" under each root, with every other
    // context tried in the same way.
    const QString relative = QStringLiteral("Adwaita/%1x%1/").arg(size);
    const QString fileName = iconName + "-symbolic.symbolic.png";
    for (const QString& root : roots)
        for (const QString& context : contexts)
            if (QString path = QDir(root).filePath(relative + context + '/' + fileName);
                QFileInfo::exists(path))
                return path;
    return {};
}

// Remembers misses as well as hits: an empty path is stored too, so an absent size costs one
// search through roots and contexts, not one at each paint.
QString themeFile(const QString& iconName, int size) {
    static QHash<QString, QString> found;
    const QString key = iconName + '@' + QString::number(size);
    auto known = found.find(key);
    if (known == found.end())
        known = found.insert(key, findThemeFile(iconName, size));
    return *known;
}

// The smallest drawing of `iconName` at least `devicePixels` wide, else the largest there is.
QImage themeImage(const QString& iconName, int devicePixels) {
    // Relies on themeSizes rising. For 44 device pixels, 16, 24 and 32 are each noted and passed
    // over, and 48 ends the search. For 200 no size is enough, so the last one found stays. Sizes
    // without a file are skipped, and with none at all the image is null.
    QString path;
    for (int size : themeSizes)
        if (QString candidate = themeFile(iconName, size); !candidate.isEmpty()) {
            path = candidate;
            if (size >= devicePixels)
                break;
        }
    return path.isEmpty() ? QImage() : QImage(path);
}

// SourceIn keeps the drawing's alpha as a mask and takes the colour from the tint, so the original
// colours do not matter. The two alphas multiply: a half-transparent tint halves the drawing's
// opacity. The conversion makes sure there is an alpha channel to work on.
QImage tinted(QImage image, const QColor& tint) {
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), tint);
    return image;
}

class SymbolIconEngine : public QIconEngine {
public:
    SymbolIconEngine(QString symbol, QColor tint) : symbol_(std::move(symbol)), tint_(tint) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        // A painter need not have a device at this point; 1.0 then stands in for the ratio.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const int side = std::min(rect.width(), rect.height());
        // Centres the largest square that fits: a rect 40 wide and 24 high gives a side of 24,
        // moved right by 8.
        const QRect square(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2, side,
                           side);
        painter->drawPixmap(square, scaledPixmap(square.size(), mode, state, ratio));
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override {
        QColor color = tint_;
        // Disabled icons keep 40 percent of the tint's own alpha, so a tint that is already
        // translucent gets fainter still. The other modes look alike, and the on/off state is
        // ignored.
        if (mode == QIcon::Disabled)
            color.setAlphaF(color.alphaF() * 0.4f);
        return symbolPixmap(symbol_, std::min(size.width(), size.height()), color, scale);
    }
    QIconEngine* clone() const override { return new SymbolIconEngine(symbol_, tint_); }

private:
    QString symbol_;
    QColor tint_;
};

} // namespace

QString symbolIconName(const QString& symbol) {
    return symbolTable().value(symbol, "text-x-generic");
}

QPixmap symbolPixmap(const QString& symbol, int pixelSize, const QColor& tint, qreal devicePixelRatio) {
    // Logical to device pixels: 16 at a ratio of 1.5 gives 24. A zero or negative size ends here
    // with a null pixmap, before any lookup.
    const int devicePixels = qRound(pixelSize * devicePixelRatio);
    if (devicePixels <= 0)
        return {};
    const QString key =
        QStringLiteral("ombrix-symbol:%1:%2:%3").arg(symbol).arg(devicePixels).arg(tint.rgba(), 0, 16);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    const QImage image = themeImage(symbolIconName(symbol), devicePixels);
    if (image.isNull())
        return {};
    pixmap = QPixmap::fromImage(
        tinted(image, tint)
            .scaled(devicePixels, devicePixels, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // Tells painters how dense the image is: 24 device pixels at a ratio of 1.5 are laid out as 16
    // logical ones.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

QIcon symbolIcon(const QString& symbol, const QColor& tint) {
    // The QIcon takes ownership of the engine.
    return QIcon(new SymbolIconEngine(symbol, tint));
}
