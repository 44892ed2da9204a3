#include "DesktopWorkspace.h"

#include "DesktopTool.h"
#include "FileUrl.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QStringList>
#include <QUrl>
#include <QUuid>

namespace Platform {
namespace {

// QDesktopServices is not asked: it reports only whether xdg-open started, not whether anything
// opened the item. The item goes as a percent-encoded URL, so that no byte of its name is lost.
void openWithXdgOpen(const std::filesystem::path& item, HandOffFailed failed) {
    const QString url = QString::fromLatin1(fileUrlFromPath(item).toEncoded());
    startDesktopTool(QStringLiteral("xdg-open"), {url}, std::move(failed));
}

void openContainingFolder(const std::filesystem::path& item, HandOffFailed failed) {
    openWithXdgOpen(item.parent_path(), std::move(failed));
}

} // namespace

void DesktopWorkspace::revealInFileManager(const std::vector<std::filesystem::path>& urls,
                                           HandOffFailed failed) {
    if (urls.empty())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openContainingFolder(urls.front(), std::move(failed));
        return;
    }
    QStringList uris;
    for (const auto& url : urls)
        uris.append(fileUrlFromPath(url).toString());
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << uris << QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Asynchronous, so that a slow or absent file manager never holds up the window.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call)); // deletes itself when answered
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                     [first = urls.front(), failed = std::move(failed)](QDBusPendingCallWatcher* done) {
                         if (done->isError())
                             openContainingFolder(first, failed);
                         done->deleteLater();
                     });
}

void DesktopWorkspace::openWithDefaultApplication(const std::filesystem::path& url, HandOffFailed failed) {
    openWithXdgOpen(url, std::move(failed));
}

} // namespace Platform
