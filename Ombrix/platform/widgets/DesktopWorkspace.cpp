#include "DesktopWorkspace.h"

#include "PathText.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QStringList>
#include <QUrl>
#include <QUuid>

namespace Platform {
namespace {

QUrl fileUrl(const std::filesystem::path& path) {
    return QUrl::fromLocalFile(pathText(path));
}

// Asks the session's file manager to select the items; false when none answers.
bool showItemsOverDBus(const std::vector<std::filesystem::path>& urls) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QStringList uris;
    for (const auto& url : urls)
        uris.append(fileUrl(url).toString());
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << uris << QUuid::createUuid().toString(QUuid::WithoutBraces);
    // A short wait: the file manager answers at once or not at all.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 2000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace

void DesktopWorkspace::revealInFileManager(const std::vector<std::filesystem::path>& urls) {
    if (urls.empty() || showItemsOverDBus(urls))
        return;
    QDesktopServices::openUrl(fileUrl(urls.front().parent_path()));
}

void DesktopWorkspace::openWithDefaultApplication(const std::filesystem::path& url) {
    QDesktopServices::openUrl(fileUrl(url));
}

} // namespace Platform
