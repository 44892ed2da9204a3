#include "DesktopWorkspace.h"

#include "FileUrl.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QStringList>
#include <QUrl>
#include <QUuid>

namespace Platform {
namespace {

void openContainingFolder(const std::filesystem::path& item) {
    QDesktopServices::openUrl(fileUrlFromPath(item.parent_path()));
}

} // namespace

void DesktopWorkspace::revealInFileManager(const std::vector<std::filesystem::path>& urls) {
    if (urls.empty())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openContainingFolder(urls.front());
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
                     [first = urls.front()](QDBusPendingCallWatcher* done) {
                         if (done->isError())
                             openContainingFolder(first);
                         done->deleteLater();
                     });
}

void DesktopWorkspace::openWithDefaultApplication(const std::filesystem::path& url) {
    QDesktopServices::openUrl(fileUrlFromPath(url));
}

} // namespace Platform
