/*
 * Offers files through a popup menu whose actions pass them to the clipboard or to xdg-email.
 * show() returns while the menu is still open, so the actions keep their own copies of the files
 * and the callback.
 */
#include "ShareMenu.h"

#include "DesktopTool.h"
#include "FileUrl.h"
#include "PathText.h"

#include <QApplication>
#include <QClipboard>
#include <QList>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

namespace Platform {
namespace {

void copyToClipboard(const QList<QUrl>& files) {
    auto* data = new QMimeData; // owned by the clipboard
    data->setUrls(files);
    QApplication::clipboard()->setMimeData(data);
}

void sendByEmail(const std::vector<std::filesystem::path>& files, std::function<void()> failed) {
    QStringList arguments;
    // Every file brings its own option: two files give four arguments.
    for (const auto& file : files)
        arguments << "--attach" << pathText(file);
    startDesktopTool(QStringLiteral("xdg-email"), arguments, std::move(failed));
}

} // namespace

void ShareMenu::show(const std::vector<std::filesystem::path>& urls, std::function<void()> emailFailed) {
    QWidget* window = QApplication::activeWindow();
    if (!window)
        return;
    QList<QUrl> files;
    for (const auto& url : urls)
        files.append(fileUrlFromPath(url));

    auto* menu = new QMenu(window); // owned by the window until it closes
    // Without this, each call would leave another hidden menu behind for as long as the window
    // lives.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(menu->addAction("Copy"), &QAction::triggered, menu, [files] { copyToClipboard(files); });
    QObject::connect(menu->addAction("Send by Email…"), &QAction::triggered, menu,
                     [urls, emailFailed] { sendByEmail(urls, emailFailed); });
    // popup() takes screen coordinates, hence the mapping; a window 801 wide puts the menu at x =
    // 400 within it.
    menu->popup(window->mapToGlobal(QPoint(window->width() / 2, 40)));
}

} // namespace Platform
