// Opens an archive in the real archive window (offscreen) and measures what its user waits for, so
// that bench/run.sh can set it against the engine's own listing and tree of the same archive
// ("ombrix-bench list", a process of its own):
//
//   ombrix-bench-window ARCHIVE [FOLDER]
//
// Prints one "key value" line per figure:
//   entries                  the archive's entries
//   window_table_s           from making the window to a browsable table of the root
//   session_listed_s         from making the window to the session publishing its listing
//   load_max_stall_ms        the longest the GUI thread did not turn while the window loaded
//   peak_bytes_per_entry     the process's peak resident memory over the entries
// With FOLDER (the archive path of a large folder):
//   folder_rows, open_folder_s, open_folder_max_stall_ms
//   sort_<column>_s, sort_<column>_max_stall_ms   a click on each sortable column's header
//   search_s, search_max_stall_ms                 one keystroke in the search field, at the root
//
// The GUI thread's stalls are measured with a 5 ms timer: the largest gap between two of its ticks
// (a finer timer would itself take the CPU from the work being measured).

#include "AppModel.h"
#include "EngineSetup.h"
#include "archive/ArchiveBrowser.h"
#include "archive/ArchiveTableModel.h"
#include "archive/ArchiveTableView.h"
#include "archive/MacArchiveView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

namespace {

namespace fs = std::filesystem;

// The longest time the event loop of the GUI thread went without turning since the last reset.
class StallMonitor {
public:
    StallMonitor() {
        timer_.setInterval(5);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout,
                         [this] { longest_ = std::max(longest_, clock_.restart()); });
        timer_.start();
        clock_.start();
    }
    void reset() {
        longest_ = 0;
        clock_.restart();
    }
    qint64 longestMs() const { return std::max(longest_, clock_.elapsed()); }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 longest_ = 0;
};

// Runs the event loop until `done` holds; the seconds it took.
double waitUntil(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return double(clock.nsecsElapsed()) / 1e9;
}

long peakResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return 0;
}

void print(const char* key, double value) {
    std::printf("%s %.4f\n", key, value);
}

// Reads the file once so that the window and the engine both find it in the page cache.
void warmUp(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<char> buffer(1 << 20);
    while (file.read(buffer.data(), std::streamsize(buffer.size())) || file.gcount() > 0) {
    }
}

const char* columnKey(ArchiveColumn column) {
    switch (column) {
    case ArchiveColumn::name:
        return "name";
    case ArchiveColumn::size:
        return "size";
    case ArchiveColumn::packed:
        return "packed";
    case ArchiveColumn::ratio:
        return "ratio";
    case ArchiveColumn::kind:
        return "kind";
    case ArchiveColumn::modified:
        return "modified";
    }
    return "";
}

void measureFolder(MacArchiveView& view, const std::string& folder, StallMonitor& stalls) {
    ArchiveBrowser& browser = view.browser();
    const auto rowsShown = [&] {
        return !browser.rowsPending() && view.tableModel()->rows().set == browser.rows().set;
    };
    stalls.reset();
    browser.open(folder);
    print("open_folder_s", waitUntil(rowsShown));
    print("open_folder_max_stall_ms", double(stalls.longestMs()));
    print("folder_rows", double(browser.rows().size()));

    for (int column = 0; column < archiveColumnCount; ++column) {
        if (!isSortable(ArchiveColumn(column)))
            continue;
        const auto before = browser.rows().order;
        stalls.reset();
        // Descending, so that the name column too changes its order.
        view.table()->header()->setSortIndicator(column, Qt::DescendingOrder);
        const double seconds = waitUntil(rowsShown);
        const std::string key = std::string("sort_") + columnKey(ArchiveColumn(column));
        print((key + "_s").c_str(), seconds);
        print((key + "_max_stall_ms").c_str(), double(stalls.longestMs()));
    }

    browser.open({});
    waitUntil(rowsShown);
    stalls.reset();
    QTest::keyClick(view.searchField(), Qt::Key_7);
    print("search_s", waitUntil([&] { return !browser.query().isEmpty() && rowsShown(); }));
    print("search_max_stall_ms", double(stalls.longestMs()));
    print("search_rows", double(browser.rows().size()));
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: ombrix-bench-window ARCHIVE [FOLDER]\n";
        return 2;
    }
    ArchiveEngine::readLocalTimeZoneOnce(); // as the application does
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const fs::path archive = fs::absolute(argv[1]);
    warmUp(archive);

    StallMonitor stalls;
    AppModel model;
    {
        const auto session = ArchiveSession::create(archive, std::nullopt, model.bus());
        QElapsedTimer clock;
        clock.start();
        stalls.reset();
        MacArchiveView view(session, model);
        view.resize(1080, 680);
        view.show();
        double listed = 0;
        waitUntil([&] {
            if (!listed && session->listing())
                listed = double(clock.nsecsElapsed()) / 1e9;
            return (view.content() == view.table() && view.tableModel()->rowCount() > 0) ||
                   session->loadError() || session->needsPassword();
        });
        if (!session->listing()) {
            std::cerr << "cannot open " << archive << ": "
                      << session->loadError().value_or(QStringLiteral("a password is needed")).toStdString()
                      << '\n';
            return 1;
        }
        print("window_table_s", double(clock.nsecsElapsed()) / 1e9);
        print("session_listed_s", listed);
        print("load_max_stall_ms", double(stalls.longestMs()));
        const double entries = double(session->listing()->fileCount + session->listing()->folderCount);
        print("entries", entries);
        if (argc == 3)
            measureFolder(view, argv[2], stalls);
        print("peak_bytes_per_entry", double(peakResidentKiB()) * 1024 / entries);
    }

    return 0;
}
