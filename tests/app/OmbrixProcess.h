#pragma once

// The real Ombrix program run by a test, in surroundings of its own: private runtime, temporary and
// settings folders, no session bus, and a stand-in xdg-open that only records what it was asked to
// open (so nothing on the machine is started).

#include "TestSupport.h"

#include <QProcess>
#include <QStringList>

#include <chrono>
#include <filesystem>
#include <memory>

namespace apptest {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class OmbrixEnvironment {
public:
    OmbrixEnvironment();

    const fs::path& runtimeFolder() const { return runtime_; }
    fs::path socketPath() const { return runtime_ / "org.ombrix.Ombrix.socket"; }
    // The single-instance lock file: there while an instance holds the lock.
    fs::path lockPath() const { return runtime_ / "org.ombrix.Ombrix.lock"; }
    // The application's temporary root as the program sees it.
    fs::path tempRoot() const;
    // What the stand-in xdg-open was asked to open, one argument per line.
    std::string openedByXdgOpen() const;

    // Starts the program with `arguments` (not waiting for it). Its standard error goes to the test's
    // own, or with QProcess::SeparateChannels to the process object, for the test to read.
    std::unique_ptr<QProcess>
    start(const QStringList& arguments,
          QProcess::ProcessChannelMode channels = QProcess::ForwardedErrorChannel) const;
    // Runs the program with `arguments` to its end (at most `timeout`); its exit code, or -1.
    int run(const QStringList& arguments, std::chrono::milliseconds timeout = 20s) const;

private:
    testsupport::TempDir root_;
    fs::path runtime_;
};

// Whether `folder` holds a hidden extraction folder of Extract Here (".ombrix-extract-…").
bool hasHiddenWorkFolder(const fs::path& folder);

// Sends SIGTERM and waits for the end; the exit code, or -1 when it did not end normally in time.
int terminate(QProcess& process, std::chrono::milliseconds timeout = 20s);

} // namespace apptest
