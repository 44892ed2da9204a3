// QuickLookHost FILE              shows the preview of FILE in a window
// QuickLookHost --png OUT.png FILE  renders the preview offscreen into OUT.png and exits
// Exit codes: 0 done, 1 the plug-in could not be loaded or the preview not made, 2 bad arguments.

#include "HostIconTheme.h"
#include "PreviewPluginLoader.h"
#include "PreviewSnapshot.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QTextStream>
#include <QWidget>

#include <cstdlib>
#include <cstring>

namespace {

// Rendering to a file needs no display: unless the user chose a platform, use the offscreen one. This
// has to be decided before QApplication exists, so the arguments are looked at directly.
void chooseOffscreenForPng(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const bool png = std::strcmp(argv[i], "--png") == 0 || std::strncmp(argv[i], "--png=", 6) == 0;
        if (png && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }
}

// With TZ unset, the C library looks at /etc/localtime again for every date it converts (the plug-in's
// reader converts each entry's); TZ naming that same file reads the zone once. A TZ the user set stays.
// Before any thread starts: changing the environment is not thread-safe. The application does the same
// (ArchiveEngine::readLocalTimeZoneOnce); the host links no engine, so it has these lines of its own.
void readLocalTimeZoneOnce() {
    setenv("TZ", ":/etc/localtime", 0);
}

void printError(const QString& message) {
    QTextStream(stderr) << "QuickLookHost: " << message << Qt::endl;
}

} // namespace

int main(int argc, char** argv) {
    readLocalTimeZoneOnce();
    chooseOffscreenForPng(argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QuickLookHost"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Shows the preview the Ombrix preview plug-in makes of FILE."));
    parser.addHelpOption();
    const QCommandLineOption pngOption(QStringLiteral("png"),
                                       QStringLiteral("Render the preview into <OUT.png> and exit."),
                                       QStringLiteral("OUT.png"));
    parser.addOption(pngOption);
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The file to preview."));
    parser.process(app);
    if (parser.positionalArguments().size() != 1) {
        printError(QStringLiteral("expected exactly one FILE (see --help)"));
        return 2;
    }
    const QFileInfo file(parser.positionalArguments().constFirst());
    const QString pngPath = parser.value(pngOption);

    useDesktopIconTheme();
    PreviewPluginLoader plugin;
    if (!plugin.load()) {
        printError(plugin.errorString());
        return 1;
    }
    std::unique_ptr<PreviewingController> controller = plugin.extension()->makePreviewingController();
    controller->loadView();
    controller->preparePreviewOfFileAtURL(
        QUrl::fromLocalFile(file.absoluteFilePath()), [&](const std::optional<QString>& error) {
            if (error) {
                printError(*error);
                QApplication::exit(1);
            } else if (!pngPath.isEmpty()) {
                const bool saved =
                    savePreviewSnapshot(controller->view(), controller->preferredContentSize(), pngPath);
                if (!saved)
                    printError(QStringLiteral("cannot write %1").arg(pngPath));
                QApplication::exit(saved ? 0 : 1);
            } else {
                QWidget* view = controller->view();
                view->setWindowTitle(file.fileName());
                view->resize(controller->preferredContentSize());
                view->show();
            }
        });
    const int exitCode = QApplication::exec();
    controller.reset(); // its widgets go while the application still exists
    return exitCode;
}
