/*
 * Builds a private folder tree, starts the real program with an environment that points into it,
 * and collects how it ended. The constructor lays out the tree, start() passes it on through
 * variables set for the child alone, and run() adds the wait for the end. Instances started from
 * one environment share its folders, so they meet as they would in one user's session. The exit
 * helpers use -1 for any end that was not normal and in time.
 */
#include "OmbrixProcess.h"

#include <QProcessEnvironment>

#include <algorithm>
#include <csignal>
#include <unistd.h>

namespace apptest {

// runtime_ is built from root_, so root_ has to stay declared first.
OmbrixEnvironment::OmbrixEnvironment() : runtime_(root_ / "runtime") {
    for (const char* folder : {"runtime", "tmp", "config", "home", "bin"})
        fs::create_directories(root_ / folder);
    fs::permissions(runtime_, fs::perms::owner_all, fs::perm_options::replace);
    // Appends, so several calls add up in one log.
    testsupport::writeFile(root_ / "bin" / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> " +
                                                           testsupport::shellQuoted(root_ / "xdg-open.log") +
                                                           "\n");
    fs::permissions(root_ / "bin" / "xdg-open", fs::perms::owner_all);
}

// Mirrors the path the program derives from TMPDIR: for user 1000 it ends in
// tmp/ombrix-1000/OmbrixTemp. The constructor does not create it.
fs::path OmbrixEnvironment::tempRoot() const {
    return root_ / "tmp" / ("ombrix-" + std::to_string(::getuid())) / "OmbrixTemp";
}

std::string OmbrixEnvironment::openedByXdgOpen() const {
    const fs::path log = root_ / "xdg-open.log";
    // The log appears with the first call, so no file means nothing was opened.
    return fs::exists(log) ? testsupport::readFile(log) : std::string();
}

std::unique_ptr<QProcess> OmbrixEnvironment::start(const QStringList& arguments,
                                                   QProcess::ProcessChannelMode channels) const {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const auto set = [&](const char* name, const fs::path& value) {
        environment.insert(QString::fromLatin1(name), QString::fromStdString(value.string()));
    };
    set("XDG_RUNTIME_DIR", runtime_);
    set("TMPDIR", root_ / "tmp");
    set("XDG_CONFIG_HOME", root_ / "config");
    set("HOME", root_ / "home");
    // The private folder comes first so that the recording xdg-open hides the system's.
    environment.insert("PATH", QString::fromStdString((root_ / "bin").string()) + ":/usr/bin:/bin");
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
    environment.remove("APP_SANDBOX_CONTAINER_ID");
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(channels);
    process->start(QStringLiteral(OMBRIX_EXECUTABLE), arguments);
    process->waitForStarted();
    return process;
}

int OmbrixEnvironment::run(const QStringList& arguments, std::chrono::milliseconds timeout) const {
    const auto process = start(arguments);
    // On a timeout the process object goes out of scope, and its destructor kills the program.
    if (!process->waitForFinished(static_cast<int>(timeout.count())) ||
        process->exitStatus() != QProcess::NormalExit)
        return -1;
    return process->exitCode();
}

bool hasHiddenWorkFolder(const fs::path& folder) {
    const auto names = testsupport::sortedNamesIn(folder);
    return std::any_of(names.begin(), names.end(),
                       [](const std::string& name) { return name.starts_with(".ombrix-extract-"); });
}

int terminate(QProcess& process, std::chrono::milliseconds timeout) {
    // A finished process has the id 0, and kill(0, …) would signal the test's own process group.
    if (process.state() == QProcess::NotRunning)
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    if (!process.waitForFinished(static_cast<int>(timeout.count())) ||
        process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

} // namespace apptest
