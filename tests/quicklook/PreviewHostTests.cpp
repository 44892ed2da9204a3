// The host's loading code with the real plug-in: load, prepare, render a PNG.

#include "PreviewPluginLoader.h"
#include "PreviewSnapshot.h"
#include "QuickLookTestSupport.h"
#include "TestLoop.h"
#include "TestSupport.h"
#include "UnwrittenPipe.h"

#include <QImage>
#include <QProcess>
#include <QWidget>
#include <gtest/gtest.h>

using namespace testsupport;
using quicklooktest::fileUrl;
using testloop::runUntil;

namespace {

// Distinct colours in the picture: a blank or failed render has one or two.
int colourCount(const QImage& image) {
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 4) {
        for (int x = 0; x < image.width(); x += 4)
            colours.insert(image.pixel(x, y));
    }
    return static_cast<int>(colours.size());
}

} // namespace

TEST(PreviewHostTests, LoadsThePluginAndRendersAPreview) {
    TempDir dir;
    writeArchive(dir / "sample.zip", {Entry::dir("docs/"), Entry::file("docs/readme.txt", randomBytes(2500)),
                                      Entry::file("photo.png", randomBytes(70000))});
    PreviewPluginLoader plugin;
    ASSERT_TRUE(plugin.load()) << plugin.errorString().toStdString();

    std::unique_ptr<PreviewingController> controller = plugin.extension()->makePreviewingController();
    controller->loadView();
    bool done = false;
    std::optional<QString> error;
    controller->preparePreviewOfFileAtURL(fileUrl(dir / "sample.zip"), [&](const std::optional<QString>& e) {
        done = true;
        error = e;
    });
    ASSERT_TRUE(runUntil([&] { return done; }).satisfied);
    EXPECT_FALSE(error);

    const QString png = QString::fromStdString((dir / "sample.png").string());
    ASSERT_TRUE(savePreviewSnapshot(controller->view(), controller->preferredContentSize(), png));
    const QImage image(png);
    EXPECT_EQ(image.size(), QSize(640, 480));
    EXPECT_GT(colourCount(image), 20);
}

TEST(PreviewHostTests, TheEnvironmentOverridesWhereThePluginIsLooked) {
    qputenv("OMBRIX_QUICKLOOK_PLUGIN", "/nonexistent/libOmbrixQuickLook.so");
    PreviewPluginLoader plugin;
    const bool loaded = plugin.load();
    qunsetenv("OMBRIX_QUICKLOOK_PLUGIN");
    EXPECT_FALSE(loaded);
    EXPECT_EQ(plugin.extension(), nullptr);
    EXPECT_TRUE(plugin.errorString().contains("/nonexistent/libOmbrixQuickLook.so"));
}

// A pipe that nobody writes to would block the host for good: it ends at once with the plug-in's error.
TEST(PreviewHostTests, TheHostEndsAtOnceWithAnErrorForAPipe) {
    TempDir dir;
    const UnwrittenPipe pipe(dir / "fifo.zip", std::chrono::minutes(1)); // the host is not let go
    const fs::path png = dir / "out.png";
    QProcess host;
    host.start(QStringLiteral(QUICKLOOK_HOST_EXECUTABLE),
               {"--png", QString::fromStdString(png.string()), QString::fromStdString(pipe.path().string())});
    const bool ended = host.waitForFinished(5000);
    if (!ended) {
        host.kill();
        host.waitForFinished();
    }
    EXPECT_TRUE(ended) << "the host still ran after 5 s";
    EXPECT_EQ(host.exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(host.readAllStandardError())
                    .contains(QStringLiteral("QuickLookHost: “fifo.zip” is not a regular file.")));
    EXPECT_FALSE(fs::exists(png));
}
