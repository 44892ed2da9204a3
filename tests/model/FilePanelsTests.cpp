/*
 * Checks the functions that pick files, choose a folder and share files, each of which goes
 * through a replaceable dialog. A scripted panel answers from its queue in order and records the
 * options it was shown with, so each test queues an answer, makes the call and reads the options
 * back. The recording share picker is installed and removed by hand around the call.
 */
#include "FilePanels.h"
#include "ScriptedOpenPanel.h"
#include "SharePicker.h"
#include "UIBus.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using modeltest::ScriptedOpenPanel;

TEST(FilePanels, PickFilesAsksForFilesOnlyOrBothAndKeepsThePanelsOrder) {
    ScriptedOpenPanel panel;
    const std::vector<fs::path> chosen = {"/home/u/b.zip", "/home/u/a"};
    panel.answer(chosen);
    EXPECT_EQ(pickFiles("Choose files and folders to compress", false, true), chosen);
    panel.answer(std::nullopt);
    EXPECT_TRUE(pickFiles("Open Archive", true, false).empty());

    ASSERT_EQ(panel.shown().size(), 2u);
    const auto& both = panel.shown()[0];
    EXPECT_EQ(both.title, "Choose files and folders to compress");
    EXPECT_TRUE(both.canChooseFiles && both.canChooseDirectories && both.allowsMultipleSelection);
    // The flags decide both permissions: false, true above allowed folders and several choices,
    // while true, false here allows neither.
    const auto& filesOnly = panel.shown()[1];
    EXPECT_EQ(filesOnly.title, "Open Archive");
    EXPECT_TRUE(filesOnly.canChooseFiles);
    EXPECT_FALSE(filesOnly.canChooseDirectories || filesOnly.allowsMultipleSelection);
    EXPECT_TRUE(filesOnly.prompt.isEmpty() && !filesOnly.directory);
}

TEST(FilePanels, ChooseFolderOffersFoldersFromTheStartFolder) {
    ScriptedOpenPanel panel;
    panel.answer(std::vector<fs::path>{"/home/u/Out"});
    EXPECT_EQ(chooseFolder("Extract to", fs::path("/home/u")), fs::path("/home/u/Out"));
    panel.answer(std::vector<fs::path>{});
    EXPECT_EQ(chooseFolder("Save archive to", std::nullopt), std::nullopt);
    // A confirmed panel without a folder and a cancelled panel give the caller the same empty
    // result.
    panel.answer(std::nullopt);
    EXPECT_EQ(chooseFolder("Extract to", std::nullopt), std::nullopt);

    const auto& options = panel.shown().front();
    EXPECT_EQ(options.title, "Extract to");
    EXPECT_EQ(options.prompt, "Choose");
    EXPECT_FALSE(options.canChooseFiles);
    EXPECT_TRUE(options.canChooseDirectories && options.canCreateDirectories);
    EXPECT_EQ(options.directory, fs::path("/home/u"));
    EXPECT_EQ(panel.shown()[1].directory, std::nullopt);
}

namespace {

struct RecordingPicker : Platform::SharePicker {
    std::vector<fs::path> shared;
    std::function<void()> emailFailed;
    void show(const std::vector<fs::path>& urls, std::function<void()> failed) override {
        shared = urls;
        // Kept instead of called, so that the test decides when the email fails.
        emailFailed = std::move(failed);
    }
};

} // namespace

TEST(FilePanels, WithoutInstalledPanelsNothingIsChosenOrShown) {
    UIBus bus;
    // No scripted panel exists in this test, and no picker yet, so these calls must return as if
    // the user had cancelled.
    EXPECT_TRUE(pickFiles("Open Archive", true, false).empty());
    EXPECT_EQ(chooseFolder("Extract to", std::nullopt), std::nullopt);
    showSharePicker(bus, {"/home/u/a.zip"});

    RecordingPicker picker;
    Platform::setSharePicker(&picker);
    showSharePicker(bus, {"/home/u/b.zip", "/home/u/a.zip"});
    // The platform holds a pointer to a local object, so it is cleared before `picker` goes out of
    // scope.
    Platform::setSharePicker(nullptr);
    EXPECT_EQ(picker.shared, (std::vector<fs::path>{"/home/u/b.zip", "/home/u/a.zip"}));
    EXPECT_FALSE(bus.toast());
}

// The user chose email, and the desktop started no email application: a toast says so.
TEST(FilePanels, AnEmailThatCannotStartIsToldInAToast) {
    UIBus bus;
    RecordingPicker picker;
    Platform::setSharePicker(&picker);
    showSharePicker(bus, {"/home/u/a.zip"});
    Platform::setSharePicker(nullptr);
    // Calling an empty std::function would throw, so the test stops here if no callback was handed
    // over.
    ASSERT_TRUE(picker.emailFailed);
    picker.emailFailed();
    ASSERT_TRUE(bus.toast());
    EXPECT_EQ(bus.toast()->text, "Couldn’t start the email app.");
    EXPECT_TRUE(bus.toast()->isProblem);
    EXPECT_FALSE(bus.toast()->url);
}
