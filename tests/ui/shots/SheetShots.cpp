// Renders the sheets and the preview window, filled in as a user leaves them before confirming, to
// PNG files: ui_sheet_shots OUTDIR [NAME...] (only the NAMEs given, every one without). The archives, the
// files and the sessions are real, made here in a private temporary folder. Run on any Qt platform (offscreen
// by default).

#include "AppModel.h"
#include "ArchiveSession.h"
#include "TestLoop.h"
#include "TestSupport.h"
#include "Workspace.h"
#include "components/PasswordField.h"
#include "sheets/ArchiveInfoView.h"
#include "sheets/CreateArchiveView.h"
#include "sheets/ExtractView.h"
#include "sheets/PreviewWindow.h"
#include "sheets/TestResultView.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using testsupport::Entry;

namespace {

std::vector<std::string> wanted; // empty: every shot

// A desktop with no application for any file: every hand-off fails. Installed while it lives.
class DesktopWithoutApplications : public Platform::Workspace {
public:
    // Installs itself on construction and puts back null, not an earlier workspace, on
    // destruction, so only one should live at a time.
    DesktopWithoutApplications() { Platform::setWorkspace(this); }
    ~DesktopWithoutApplications() override { Platform::setWorkspace(nullptr); }
    // Reports the failure before returning, so the caller's handler runs inside its own call.
    void revealInFileManager(const std::vector<fs::path>&, Platform::HandOffFailed failed) override { failed(); }
    void openWithDefaultApplication(const fs::path&, Platform::HandOffFailed failed) override { failed(); }
};

// Shows `widget`, lets it lay out and paint, and saves it as OUTDIR/NAME.png when it is wanted.
bool capture(QWidget& widget, const fs::path& out, const char* name) {
    // A shot that was not asked for counts as a success, so leaving it out does not affect the
    // exit status.
    if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), name) == wanted.end())
        return true;
    widget.show();
    // Runs the event loop for 150 ms, so that pending layout, painting and short animations are
    // done before the grab.
    QTest::qWait(150);
    const QString file = QString::fromStdString((out / (std::string(name) + ".png")).string());
    if (!widget.grab().save(file)) {
        std::fprintf(stderr, "ui_sheet_shots: cannot write %s\n", qPrintable(file));
        return false;
    }
    std::printf("  %s.png\n", name);
    return true;
}

// The text must match an entry exactly, including case. findText() gives -1 when nothing matches,
// which leaves the picker with no selection.
void pick(QComboBox* picker, const QString& text) {
    picker->setCurrentIndex(picker->findText(text));
}

std::shared_ptr<ArchiveSession> loaded(const fs::path& archive, AppModel& model) {
    auto session = ArchiveSession::create(archive, std::nullopt, model.bus());
    // Kept in a variable so that the returned object lives through the wait below.
    [[maybe_unused]] auto loading = session->load();
    // Loading goes on in the event loop, and a listing marks its end. The wait gives up after 20
    // seconds.
    testloop::runUntil([&] { return session->listing() != nullptr; }, std::chrono::seconds(20));
    return session;
}

// Empty both when the test has not settled in time and when it settled without a result.
std::optional<TestResult> tested(const std::shared_ptr<ArchiveSession>& session) {
    const auto testing = testloop::follow(session->test());
    testloop::runUntilDone(testing, std::chrono::seconds(20));
    return testing->value.value_or(std::nullopt);
}

} // namespace

int main(int argc, char** argv) {
    // Must come before QApplication, which picks its platform when it is constructed. A platform
    // set by the user wins.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // Checked after QApplication has taken its own options, such as -platform, out of argc and
    // argv, so that they are not mistaken for OUTDIR or a NAME.
    if (argc < 2) {
        std::fprintf(stderr, "usage: ui_sheet_shots OUTDIR [NAME...]\n");
        return 2;
    }
    // With OUTDIR alone the range is empty, which selects every shot.
    wanted.assign(argv + 2, argv + argc);
    const fs::path out = fs::absolute(argv[1]);
    fs::create_directories(out);
    // Declared before the model and the sheets, so it is destroyed after everything that uses its
    // files.
    testsupport::TempDir work;
    const fs::path photos = work / "Holiday Photos";
    // Random bytes, not a picture in spite of the extension: the preview-other shot relies on a
    // file that cannot be shown as an image.
    testsupport::writeFile(photos / "beach.jpg", testsupport::randomBytes(120000));
    testsupport::writeFile(photos / "notes.txt", "Day one: the beach.\nDay two: the hills.\n");
    const fs::path site = work / "site.zip";
    testsupport::writeArchive(site,
                              {Entry::dir("css"), Entry::file("index.html", std::string(4000, 'h')),
                               Entry::file("css/site.css", std::string(2000, 'c')),
                               Entry::file("notes.txt", "Remember the <b>launch</b> & the party.")},
                              testsupport::spec("zip", "", "zip:encryption=aes256", "pw"));
    const fs::path damaged = work / "damaged.zip";
    testsupport::writeArchive(damaged,
                              {Entry::file("a.bin", testsupport::randomBytes(5000)),
                               // A long name: its problem wraps in the list.
                               Entry::file("Photos 2024/Summer holiday by the sea/beach at sunset, edited.bin",
                                           testsupport::randomBytes(5000, 2)),
                               Entry::file("c.bin", testsupport::randomBytes(5000, 3))},
                              testsupport::spec("zip", "", "zip:compression=store"));
    std::string bytes = testsupport::readFile(damaged);
    // With 30 bytes of header and the name before each entry's stored data, 300 falls in a.bin and
    // 5400 in the long-named entry, whose data starts a little after 5100. c.bin stays intact, so
    // the sheet has two problems to list. The entries are stored for that reason: offsets into
    // compressed data would not be predictable.
    for (size_t at : {300u, 5400u})
        bytes[at] = static_cast<char>(bytes[at] ^ 0xff);
    testsupport::writeFile(damaged, bytes);

    AppModel model;
    // Collected with &=, which still evaluates its right side, so one failed shot does not stop
    // the later ones.
    bool ok = true;
    {
        CreateArchiveView sheet(CreateArchiveView::Create{{photos / "beach.jpg", photos / "notes.txt"}}, {});
        sheet.nameField()->setText("Holiday Photos 2024");
        sheet.passwordToggle()->setChecked(true);
        pick(sheet.encryptionPicker(), "ZipCrypto (legacy)");
        sheet.passwordField()->setText("correct horse");
        sheet.verifyField()->setText("correct horse");
        sheet.splitToggle()->setChecked(true);
        pick(sheet.partSizePicker(), "700 MB · CD");
        ok &= capture(sheet, out, "sheet-new-archive");
        // One letter short of the password above, so the two fields differ when the sheet is
        // submitted. The same sheet is used again to show the error with everything else still
        // filled in.
        sheet.verifyField()->setText("correct hose");
        sheet.submit();
        // Gives the sheet time to react to the submission before it is captured.
        QTest::qWait(50);
        ok &= capture(sheet, out, "sheet-new-archive-error");
    }
    {
        CreateArchiveView sheet(CreateArchiveView::Convert{site}, {});
        pick(sheet.levelPicker(), "Best");
        sheet.openAfterToggle()->setChecked(true);
        ok &= capture(sheet, out, "sheet-convert");
    }
    {
        // An archive with encrypted entries converted to 7Z: the copy would not be encrypted.
        CreateArchiveView sheet(CreateArchiveView::Convert{site, true}, {});
        pick(sheet.formatPicker(), "7Z");
        ok &= capture(sheet, out, "sheet-convert-encrypted");
    }
    {
        ExtractView sheet(site, 3, {});
        sheet.nameField()->setText("site (selection)");
        ok &= capture(sheet, out, "sheet-extract");
    }
    // Lives outside the block because the info sheet is given a reference to the session.
    const auto session = loaded(site, model);
    {
        ArchiveInfoView sheet(*session, {});
        // The sheet fills in its details after construction; captured earlier it would be
        // incomplete.
        testloop::runUntil([&] { return sheet.isReady(); }, std::chrono::seconds(20));
        ok &= capture(sheet, out, "sheet-info");
    }
    if (const auto result = tested(loaded(damaged, model))) {
        TestResultView sheet(*result, {});
        ok &= capture(sheet, out, "sheet-test-result-problems");
    }
    {
        // A result made by hand, 3 files and 6000 bytes without errors, so no archive has to be
        // tested for it.
        TestResultView sheet(TestResult{3, 6000, {}}, {});
        ok &= capture(sheet, out, "sheet-test-result");
    }
    {
        // A sky over a beach, in gradients.
        QImage image(640, 400, QImage::Format_RGB32);
        // The top 250 rows are sky and the other 150 sand. The sky runs from (40, 120, 230) at the
        // top left to (102, 169, 191) at its bottom right, the sand from (230, 200, 120) to (181,
        // 181, 120), so every channel stays within 0 to 255.
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 640; ++x)
                image.setPixel(x, y,
                               y < 250 ? qRgb(40 + y / 4, 120 + y / 5, 230 - x / 16)
                                       : qRgb(230 - (y - 250) / 3, 200 - x / 32, 120));
        const fs::path picture = work / "beach.png";
        image.save(QString::fromStdString(picture.string()));
        // One window serves all four preview shots; each showItem() replaces the file before it,
        // and loading is awaited again before the capture.
        PreviewWindow preview(nullptr);
        preview.showItem(picture, {picture});
        testloop::runUntil([&] { return preview.isLoaded(); }, std::chrono::seconds(20));
        ok &= capture(preview, out, "preview-image");
        preview.showItem(photos / "notes.txt", {photos / "notes.txt"});
        testloop::runUntil([&] { return preview.isLoaded(); }, std::chrono::seconds(20));
        ok &= capture(preview, out, "preview-text");
        preview.showItem(photos / "beach.jpg", {photos / "beach.jpg"});
        testloop::runUntil([&] { return preview.isLoaded(); }, std::chrono::seconds(20));
        ok &= capture(preview, out, "preview-other");
        // Installed only now, just before the click: the hand-off then fails on every machine, and
        // no real application is started for beach.jpg.
        DesktopWithoutApplications desktop;
        preview.openButton()->click();
        // The toast is what this shot is about, so it has to be there before the grab.
        testloop::runUntil([&] { return preview.problemToast() != nullptr; }, std::chrono::seconds(5));
        ok &= capture(preview, out, "preview-open-failed");
    }
    return ok ? EXIT_SUCCESS : EXIT_FAILURE;
}
