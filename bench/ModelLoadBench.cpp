// Opening an archive in the application model, timed from ArchiveSession::load to the published
// revision, next to the engine's own list and tree build in one thread; and the longest time the main
// thread went without turning its event loop meanwhile (a 1 ms timer probes it), which is what the
// window would feel.
//
//   ombrix-bench-model FILE [RUNS]
//
// Prints one line per figure, and a target line for each ending in PASS or MISS.

#include "ArchiveSession.h"
#include "EngineSetup.h"
#include "Listing.h"
#include "UIBus.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The engine alone, on this thread: the listing and its tree, as a session makes them.
double engineSeconds(const fs::path& file) {
    QElapsedTimer clock;
    clock.start();
    const ArchiveEngine::ListedTree listed = ArchiveEngine::listTree(file);
    return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

struct SessionLoad {
    double seconds = 0;
    double longestStallMs = 0;
};

// Runs the event loop until `loop` quits, probing it every 1 ms, and returns the time taken and the
// longest gap between two turns. `start` begins the work once the probe runs.
SessionLoad probedLoop(QEventLoop& loop, const std::function<void()>& start) {
    SessionLoad measured;
    QElapsedTimer sinceTick;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        measured.longestStallMs =
            std::max(measured.longestStallMs, static_cast<double>(sinceTick.nsecsElapsed()) / 1e6);
        sinceTick.restart();
    });
    QElapsedTimer clock;
    clock.start();
    sinceTick.start();
    probe.start(1);
    start();
    loop.exec();
    measured.seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    // The last stretch up to the revision counts too.
    measured.longestStallMs =
        std::max(measured.longestStallMs, static_cast<double>(sinceTick.nsecsElapsed()) / 1e6);
    return measured;
}

// A session's load, from the call to the published revision.
SessionLoad sessionLoad(const fs::path& file, UIBus& bus) {
    const auto session = ArchiveSession::create(file, std::nullopt, bus);
    QEventLoop loop;
    QObject::connect(session.get(), &ArchiveSession::revisionChanged, &loop, &QEventLoop::quit);
    QObject::connect(session.get(), &ArchiveSession::loadErrorChanged, &loop, &QEventLoop::quit);
    const SessionLoad measured = probedLoop(loop, [&] { session->load(); });
    if (session->loadError())
        std::fprintf(stderr, "load failed: %s\n", qPrintable(*session->loadError()));
    return measured;
}

// The same probe while the engine alone lists and builds on another thread: the stalls that the
// machine itself causes, for comparison.
double baselineStallMs(const fs::path& file) {
    QEventLoop loop;
    std::thread worker;
    const SessionLoad measured = probedLoop(loop, [&] {
        worker = std::thread([&] {
            engineSeconds(file);
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
    });
    worker.join();
    return measured.longestStallMs;
}

double median(std::vector<double> values) {
    std::ranges::sort(values);
    return values[values.size() / 2];
}

void target(const char* label, double value, double limit) {
    std::printf("   target %s: %.2f (<= %.2f) %s\n", label, value, limit, value <= limit ? "PASS" : "MISS");
}

} // namespace

int main(int argc, char** argv) {
    ArchiveEngine::readLocalTimeZoneOnce(); // as the application does
    QCoreApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: ombrix-bench-model FILE [RUNS]\n");
        return 2;
    }
    const fs::path file = argv[1];
    const int runs = argc > 2 ? std::max(1, std::stoi(argv[2])) : 3;
    UIBus bus;
    engineSeconds(file); // warm-up: the file in the page cache for both
    std::vector<double> engine, session, stall, baseline;
    for (int run = 0; run < runs; ++run) {
        engine.push_back(engineSeconds(file));
        baseline.push_back(baselineStallMs(file));
        const SessionLoad load = sessionLoad(file, bus);
        session.push_back(load.seconds);
        stall.push_back(load.longestStallMs);
    }
    const double engineMedian = median(engine);
    const double sessionMedian = median(session);
    const double worstStall = *std::ranges::max_element(stall);
    std::printf("%-34s %10.3f\n", "engine list + tree (s)", engineMedian);
    std::printf("%-34s %10.3f\n", "session load to revision (s)", sessionMedian);
    std::printf("%-34s %10.1f\n", "longest event-loop stall (ms)", worstStall);
    std::printf("%-34s %10.1f\n", "same, engine on a plain thread (ms)", *std::ranges::max_element(baseline));
    target("time session load / engine list+tree", sessionMedian / engineMedian, 1.1);
    target("longest main-thread stall in ms", worstStall, 50);
    return 0;
}
