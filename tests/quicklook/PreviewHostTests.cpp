// The host's loading code with the real plug-in: load, prepare, render a PNG.

#include "PreviewPluginLoader.h"
#include "PreviewSnapshot.h"
#include "QuickLookTestSupport.h"
#include "TestLoop.h"
#include "TestSupport.h"

#include <QImage>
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
