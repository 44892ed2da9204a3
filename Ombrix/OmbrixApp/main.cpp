// The program entry. A start first settles who serves it: when Ombrix already runs for this user, the
// request (files to open, or a service with its files) goes to that instance and this process exits
// before it touches anything of the running one, in particular the temporary root, which the serving
// instance wipes at launch. Otherwise this process becomes the instance and serves its own request.

#include "AppDelegate.h"
#include "AppModel.h"
#include "CommandLine.h"
#include "DesktopWorkspace.h"
#include "DisplayText.h"
#include "EngineSetup.h"
#include "LeftBehindFiles.h"
#include "OmbrixApp.h"
#include "PrivateTemp.h"
#include "QtOpenPanel.h"
#include "QuitRequests.h"
#include "RequestRouting.h"
#include "ShareMenu.h"
#include "SingleInstance.h"
#include "TempRoot.h"
#include "TerminationSignals.h"
#include "WorkDrain.h"
#include "Workspace.h"

#include <QApplication>
#include <QIcon>
#include <QThreadPool>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The arguments as raw bytes, so that file names that are not valid UTF-8 stay intact. Once the
// QApplication exists, the options it handles are no longer among them.
std::vector<std::string> rawArguments(int argc, char** argv) {
    return std::vector<std::string>(argv + 1, argv + argc);
}

fs::path workingFolder() {
    std::error_code error;
    const fs::path folder = fs::current_path(error);
    return error ? fs::path("/") : folder;
}

// --help and --version: the text on standard output and the exit code; none for any other command line.
std::optional<int> answerWithoutWindow(const CommandLine& line) {
    switch (line.action) {
    case CommandLine::Action::help:
        std::fputs(CommandLine::usage().c_str(), stdout);
        return 0;
    case CommandLine::Action::version:
        std::printf("Ombrix %s\n", appVersion().c_str());
        return 0;
    case CommandLine::Action::usageError:
    case CommandLine::Action::run:
        return std::nullopt;
    }
    return std::nullopt;
}

// Names each file of the request that is not there, as command-line tools do; the start goes on with
// the others. Said by every start, whether it serves the request itself or hands it over.
void reportMissingFiles(const ExternalRequest& request) {
    for (const fs::path& file : missingFiles(request))
        std::fprintf(stderr, "Ombrix: %s: No such file or directory\n", file.c_str());
}

// Work that ignored its cancellation for the drain's whole limit is stuck in a call that may never
// return (opening a pipe that nobody writes to). Nothing can wait for it, and the ordinary end would
// (the application object waits for its thread pool), so the process ends here, the lock let go first.
[[noreturn]] void endLeavingStuckWork(SingleInstance& instance, int result) {
    std::fputs("Ombrix: background work did not stop in time; quitting without it.\n", stderr);
    removeWorkFolders();
    removeEmptyTempRoot();
    instance.release();
    std::fflush(nullptr);
    std::_Exit(result);
}

// Everything a serving instance does: the launch work, the window, the event loop, and the clean end
// of whatever still runs when the application quits.
int serve(QApplication& application, SingleInstance& instance, const ExternalRequest& ownRequest) {
    tempRoot(); // wipes what an earlier run left there, before any model or window exists
    // Copies of archives that writes killed in earlier runs left in the temporary folder (gigabytes
    // perhaps) go too, off the GUI thread; those that other running processes write stay.
    QThreadPool::globalInstance()->start(
        [] { ArchiveEngine::removeLeftTempOutputs(ArchiveEngine::systemTempFolder()); });

    Platform::QtOpenPanel openPanel;
    Platform::ShareMenu shareMenu;
    Platform::DesktopWorkspace workspace;
    Platform::setOpenPanel(&openPanel);
    Platform::setSharePicker(&shareMenu);
    Platform::setWorkspace(&workspace);

    int result = 0;
    {
        AppModel model;
        WorkDrain drain(model);
        AppDelegate delegate;
        delegate.applicationWillFinishLaunching();
        TerminationSignals quitOnSignals;
        QuitRequests quitWhateverIsOpen;

        OmbrixApp window(model);
        window.show();

        instance.setReceiver(
            [&delegate](const ExternalRequest& request) { routeRequest(request, *delegate.services()); });
        QTimer::singleShot(0, &delegate,
                           [&delegate, ownRequest] { routeRequest(ownRequest, *delegate.services()); });

        result = application.exec();
        instance.stopListening();
        if (!drain.finish())
            endLeavingStuckWork(instance, result);
    }
    Platform::setWorkspace(nullptr);
    Platform::setSharePicker(nullptr);
    Platform::setOpenPanel(nullptr);
    // Whatever still runs in the background ends before the caller lets the single-instance lock go:
    // a new start must not take over (and wipe the temporary root) while this process still works.
    if (!QThreadPool::globalInstance()->waitForDone(
            static_cast<int>(std::chrono::milliseconds(WorkDrain::defaultLimit).count())))
        endLeavingStuckWork(instance, result);
    // However the program was asked to end, its copies go with it: previews of encrypted entries hold
    // their plain text.
    removeWorkFolders();
    removeEmptyTempRoot();
    return result;
}

} // namespace

int main(int argc, char** argv) {
    ArchiveEngine::readLocalTimeZoneOnce();
    // Answered before the application object exists, which needs a display.
    if (const auto answered =
            answerWithoutWindow(CommandLine::parse(rawArguments(argc, argv), workingFolder())))
        return *answered;
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Ombrix"));
    QApplication::setApplicationName(QStringLiteral("Ombrix"));
    QApplication::setApplicationVersion(QString::fromStdString(appVersion()));
    QApplication::setDesktopFileName(QStringLiteral("org.ombrix.Ombrix"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/AppIcon.svg")));

    // Qt's own options (-platform, -style, …) are gone from the arguments now.
    const CommandLine line = CommandLine::parse(rawArguments(argc, argv), workingFolder());
    if (const auto answered = answerWithoutWindow(line))
        return *answered;
    if (line.action == CommandLine::Action::usageError) {
        std::fprintf(stderr, "Ombrix: %s\n%s", line.error.c_str(), CommandLine::usage().c_str());
        return 2;
    }

    reportMissingFiles(line.request);
    SingleInstance instance(instanceFolder());
    switch (instance.start(line.request)) {
    case SingleInstance::Outcome::handedOff:
        return 0;
    case SingleInstance::Outcome::failed:
        std::fputs("Ombrix: another Ombrix is running but does not answer; try again in a moment.\n", stderr);
        return 1;
    case SingleInstance::Outcome::serving:
        break;
    }
    return serve(application, instance, line.request);
}
