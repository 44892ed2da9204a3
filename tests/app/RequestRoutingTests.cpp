// The files of one start, or of one request a later start hands over, reach AppModel::handleOpen
// together, as a drop does: several parts of one set open that set once, several files go to one New
// Archive sheet. What arrives while the user works in a sheet or a prompt leaves it be: a New Archive
// sheet asked for waits for the open one, and the keyboard stays in an open password prompt.

#include "AppModel.h"
#include "CommandLine.h"
#include "FinderServices.h"
#include "OmbrixApp.h"
#include "OmbrixProcess.h"
#include "RequestRouting.h"
#include "RootView.h"
#include "SingleInstance.h"
#include "TestLoop.h"
#include "bus/BusPresentations.h"
#include "bus/PasswordPrompt.h"
#include "components/PasswordField.h"
#include "sheets/CreateArchiveView.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QTest>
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

namespace {

// The sources of the New Archive sheet shown in `window`; none while no sheet is shown.
std::optional<std::vector<fs::path>> newArchiveSources(const OmbrixApp& window) {
    const auto* sheet = qobject_cast<const CreateArchiveView*>(window.rootView()->newArchiveSheet());
    if (!sheet)
        return std::nullopt;
    return std::get<CreateArchiveView::Create>(sheet->mode()).sources;
}

} // namespace

// A compress request that arrives while the New Archive sheet is open (the service, or files handed
// over by a later start) waits: the sheet the user fills in stays, and once it has closed the sheet
// opens again for the request's files.
TEST(RequestRoutingTest, ACompressRequestWaitsForTheOpenNewArchiveSheet) {
    const struct {
        const char* name;
        Delivery deliver;
        std::vector<std::string> arguments;
    } deliveries[] = {{"compress service", ownStart, {"--service", "compressFiles", "b.txt"}},
                      {"hand-off", handOff, {"b.txt"}}};
    for (const auto& delivery : deliveries) {
        SCOPED_TRACE(delivery.name);
        TempDir dir;
        testsupport::writeFile(dir / "a.txt", "a");
        testsupport::writeFile(dir / "b.txt", "b");
        AppModel model;
        OmbrixApp window(model);
        window.show();
        FinderServices services;
        model.setPendingCreate(std::vector<fs::path>{dir / "a.txt"}); // the user's own New Archive…
        const QPointer<QDialog> first = window.rootView()->newArchiveSheet();
        ASSERT_TRUE(first);

        delivery.deliver(delivery.arguments, dir.path(), services);
        testloop::runFor(300ms); // proves that the open sheet stays
        ASSERT_TRUE(first);
        EXPECT_EQ(window.rootView()->newArchiveSheet(), first.data());
        EXPECT_EQ(newArchiveSources(window), std::vector<fs::path>{dir / "a.txt"});

        first->reject();
        ASSERT_TRUE(testloop::runUntil([&] {
                        return window.rootView()->newArchiveSheet() &&
                               window.rootView()->newArchiveSheet() != first.data();
                    }).satisfied);
        EXPECT_EQ(newArchiveSources(window), std::vector<fs::path>{dir / "b.txt"});
        window.rootView()->newArchiveSheet()->reject();
        testloop::runFor(100ms); // proves that nothing more is waiting
        EXPECT_FALSE(window.rootView()->newArchiveSheet());
    }
}

// A later start while a password prompt is open brings the application to the front, and the keyboard
// stays in the prompt: what the user types next goes into its field.
TEST(RequestRoutingTest, AHandOffLeavesTheKeyboardInAnOpenPasswordPrompt) {
    TempDir dir;
    AppModel model;
    OmbrixApp window(model);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const auto asking = testloop::follow(model.bus().askPassword(QStringLiteral("secret.zip"), false));
    PasswordPrompt* prompt = nullptr;
    ASSERT_TRUE(testloop::runUntil([&] {
                    prompt = window.rootView()->presentations()->passwordPrompt();
                    return prompt && prompt->isVisible();
                }).satisfied);
    QApplication::setActiveWindow(prompt); // as the window manager does for a new sheet
    QLineEdit* field = prompt->passwordField()->lineEdit();
    ASSERT_TRUE(testloop::runUntil([&] { return QApplication::focusWidget() == field; }).satisfied);

    FinderServices services;
    handOff({}, dir.path(), services);
    testloop::runFor(200ms); // lets the activation arrive
    EXPECT_EQ(QApplication::activeWindow(), prompt);
    EXPECT_EQ(QApplication::focusWidget(), field);
    if (QWidget* focus = QApplication::focusWidget())
        QTest::keyClicks(focus, "pw");
    EXPECT_EQ(prompt->password(), "pw");

    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(testloop::runUntilDone(asking).satisfied);
    ASSERT_TRUE(asking->value);
    EXPECT_EQ(*asking->value, std::optional<QString>("pw"));
}
