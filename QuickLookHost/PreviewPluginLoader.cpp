/*
 * Picks one plug-in file from an ordered list of paths, loads it through QPluginLoader and checks
 * the interface of its root object. The first file that exists decides: if it fails to load, later
 * candidates are not tried.
 */
#include "PreviewPluginLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

constexpr char overrideVariable[] = "OMBRIX_QUICKLOOK_PLUGIN";

} // namespace

QStringList PreviewPluginLoader::candidatePaths() {
    // A variable that is set but empty counts too: its one empty path is then the whole list.
    if (qEnvironmentVariableIsSet(overrideVariable))
        return {qEnvironmentVariable(overrideVariable)};
    const QString installed = QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                                              QStringLiteral(OMBRIX_QUICKLOOK_INSTALLED_PLUGIN));
    return {installed, QStringLiteral(OMBRIX_QUICKLOOK_BUILD_PLUGIN)};
}

bool PreviewPluginLoader::load() {
    const QStringList candidates = candidatePaths();
    const auto found = std::find_if(candidates.cbegin(), candidates.cend(),
                                    [](const QString& path) { return QFileInfo(path).isFile(); });
    if (found == candidates.cend()) {
        error_ = QStringLiteral("The preview plug-in was not found in: %1")
                     .arg(candidates.join(QStringLiteral(", ")));
        return false;
    }
    loader_.setFileName(*found);
    QObject* root = loader_.instance();
    extension_ = qobject_cast<PreviewExtension*>(root);
    if (!extension_) {
        // A non-null root means the library loaded but its object has another interface; with a
        // null root, the loader holds the reason.
        error_ = root ? QStringLiteral("%1 is not a preview plug-in").arg(*found) : loader_.errorString();
        return false;
    }
    return true;
}
