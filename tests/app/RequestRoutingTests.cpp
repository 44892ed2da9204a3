// The files of one start, or of one request a later start hands over, reach AppModel::handleOpen
// together, as a drop does: several parts of one set open that set once, several files go to one New
// Archive sheet.

#include "AppModel.h"
#include "CommandLine.h"
#include "FinderServices.h"
#include "OmbrixProcess.h"
#include "RequestRouting.h"
#include "SingleInstance.h"
#include "TestLoop.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <functional>

namespace fs = std::filesystem;
using apptest::OmbrixEnvironment;
using testsupport::TempDir;
using namespace std::chrono_literals;

namespace {

struct Selection {
    const char* what;
    std::vector<std::string> names;
    std::vector<std::string> opened;  // file names of the sessions opened, in order
    std::vector<std::string> offered; // file names given to the New Archive sheet
};

const Selection selections[] = {
    {"the parts of one set", {"x.zip.001", "x.zip.002", "x.zip.003"}, {"x.zip.001"}, {}},
    {"two text files", {"a.txt", "b.txt"}, {}, {"a.txt", "b.txt"}},
};

std::vector<std::string> openedNames(const AppModel& model) {
    std::vector<std::string> names;
    for (const auto& session : model.macSessions())
        names.push_back(session->url().filename().string());
    return names;
}

std::vector<std::string> offeredNames(const AppModel& model) {
    std::vector<std::string> names;
    for (const fs::path& file : model.pendingCreate().value_or(std::vector<fs::path>{}))
        names.push_back(file.filename().string());
    return names;
}

// Routes the files named by `arguments` (relative to `folder`) the way one start or one hand-off does.
using Delivery = std::function<void(const std::vector<std::string>& arguments, const fs::path& folder,
                                    FinderServices& services)>;

// The start's own command line, routed by the start itself.
void ownStart(const std::vector<std::string>& arguments, const fs::path& folder, FinderServices& services) {
    const CommandLine line = CommandLine::parse(arguments, folder);
    ASSERT_EQ(line.action, CommandLine::Action::run) << line.error;
    routeRequest(line.request, services);
}

// A start of the real program while this test serves as the running instance: the program hands its
// command line over, and the instance routes what arrives.
void handOff(const std::vector<std::string>& arguments, const fs::path& folder, FinderServices& services) {
    OmbrixEnvironment environment;
    SingleInstance instance(environment.runtimeFolder());
    ASSERT_EQ(instance.start({}), SingleInstance::Outcome::serving);
    int received = 0;
    instance.setReceiver([&](const ExternalRequest& request) {
        ++received;
        routeRequest(request, services);
    });
    QStringList paths;
    for (const std::string& name : arguments)
        paths << QString::fromStdString((folder / name).string());
    const auto start = environment.start(paths);
    ASSERT_TRUE(testloop::runUntil([&] { return start->state() == QProcess::NotRunning; }, 20s).satisfied);
    EXPECT_EQ(start->exitCode(), 0);
    EXPECT_EQ(received, 1);
}

} // namespace

TEST(RequestRoutingTest, TheFilesOfOneStartOrHandOffAreRoutedTogether) {
    const struct {
        const char* name;
        Delivery deliver;
    } deliveries[] = {{"own start", ownStart}, {"hand-off", handOff}};
    for (const auto& delivery : deliveries) {
        for (const Selection& selection : selections) {
            SCOPED_TRACE(std::string(delivery.name) + ": " + selection.what);
            TempDir dir;
            for (const std::string& name : selection.names)
                testsupport::writeFile(dir / name, "x");
            AppModel model;
            FinderServices services;
            delivery.deliver(selection.names, dir.path(), services);
            EXPECT_EQ(openedNames(model), selection.opened);
            EXPECT_EQ(offeredNames(model), selection.offered);
        }
    }
}
