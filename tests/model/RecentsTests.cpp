/*
 * Checks a list of recent archives, in memory and in the user settings, by adding or loading
 * through one Recents object and then reading the settings back through a second one. All tests
 * share a single settings key, so each must begin with that key removed. Some tests bypass the
 * class and write the stored value directly, to see how loading copes with data that saving would
 * not have produced.
 */
#include "Bookmark.h"
#include "Recents.h"
#include "TempRoot.h"
#include "UserSettings.h"

#include <QVariant>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

const QString key = "recents.v1";

class RecentsTest : public testing::Test {
protected:
    // Both the environment variable and the stored list outlive a test, so they are cleared here
    // as well as relying on the previous test's cleanup.
    void SetUp() override {
        qunsetenv("APP_SANDBOX_CONTAINER_ID");
        Platform::openUserSettings()->remove(key);
    }
    void TearDown() override { qunsetenv("APP_SANDBOX_CONTAINER_ID"); }

    static std::vector<fs::path> urls(const Recents& recents) {
        std::vector<fs::path> result;
        for (const auto& item : recents.items())
            result.push_back(item.url);
        return result;
    }
    // A new object holds nothing in memory, so whatever it returns was really saved.
    static std::vector<fs::path> stored() {
        Recents reloaded(key);
        reloaded.load();
        return urls(reloaded);
    }
    // The result is dereferenced unchecked, so pass only paths that can be bookmarked, such as the
    // absolute ones used here.
    static QByteArray blob(const fs::path& url) {
        return *Platform::Bookmark::create(url, Platform::Bookmark::Scope::none);
    }
};

} // namespace

TEST_F(RecentsTest, AddingAnArchiveAgainMovesItToTheFrontOnce) {
    Recents recents(key);
    recents.add("/home/u/a.zip");
    recents.add("/home/u/b.7z");
    recents.add("/home/u/a.zip");
    const std::vector<fs::path> expected = {"/home/u/a.zip", "/home/u/b.7z"};
    EXPECT_EQ(urls(recents), expected);
    EXPECT_EQ(recents.items().front().id, "/home/u/a.zip");
    EXPECT_TRUE(recents.items().front().matches("/home/u/a.zip"));
    EXPECT_EQ(stored(), expected);
}

TEST_F(RecentsTest, TheSixteenthArchivePushesOutTheOldest) {
    Recents recents(key);
    for (int i = 1; i <= 16; ++i)
        recents.add("/home/u/archive" + std::to_string(i) + ".zip");
    // Sixteen additions against a limit of 15: archive1 falls out, leaving archive16 in front and
    // archive2 last.
    const auto items = urls(recents);
    ASSERT_EQ(items.size(), 15u);
    EXPECT_EQ(items.front(), "/home/u/archive16.zip");
    EXPECT_EQ(items.back(), "/home/u/archive2.zip");
    EXPECT_EQ(stored(), items);
}

TEST_F(RecentsTest, ArchivesInsideTheTemporaryRootAreNeverRecorded) {
    Recents recents(key);
    int changes = 0;
    QObject::connect(&recents, &Recents::itemsChanged, [&] { ++changes; });
    recents.add(tempRoot() / "view-1A2B3C4D" / "inner.zip");
    EXPECT_TRUE(recents.items().isEmpty());
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(Platform::openUserSettings()->contains(key)) << "nothing may be written";
}

// A malformed setting loads as empty, and the next save replaces it.
TEST_F(RecentsTest, ASettingThatIsNotAnArrayOfDataLoadsAsEmpty) {
    // In the third value a single element of the wrong type makes the whole list load as empty.
    const QVariant malformed[] = {
        QString("/home/u/a.zip"),
        blob("/home/u/a.zip"),
        QVariantList{blob("/home/u/a.zip"), QString("/home/u/b.zip")},
        QStringList{"/home/u/a.zip"},
        42,
    };
    for (const QVariant& value : malformed) {
        Platform::openUserSettings()->setValue(key, value);
        Recents recents(key);
        // Seeded so that an empty result proves load() replaces the items in memory.
        recents.setItems({{"/old", "/old"}});
        recents.load();
        EXPECT_TRUE(recents.items().isEmpty()) << value.typeName();
        recents.add("/home/u/c.zip");
        EXPECT_EQ(stored(), std::vector<fs::path>{"/home/u/c.zip"});
    }
}

TEST_F(RecentsTest, UnreadableBookmarksAreDroppedAndUnbookmarkableItemsSkipped) {
    // The garbage entry is still a byte array, so only that entry is dropped and its neighbours
    // keep their order.
    Platform::writeDataArray(key, {blob("/home/u/a.zip"), QByteArray("garbage"), blob("/home/u/b.zip")});
    Recents recents(key);
    recents.load();
    EXPECT_EQ(urls(recents), (std::vector<fs::path>{"/home/u/a.zip", "/home/u/b.zip"}));

    recents.setItems({{"relative.zip", "relative.zip"}, {"/home/u/d.zip", "/home/u/d.zip"}});
    recents.save();
    EXPECT_EQ(stored(), std::vector<fs::path>{"/home/u/d.zip"});
}

TEST_F(RecentsTest, BookmarksCarryTheSecurityScopeOnlyWhenSandboxed) {
    // The unsandboxed pass must come first, since nothing unsets the variable between passes.
    for (const bool sandboxed : {false, true}) {
        if (sandboxed)
            qputenv("APP_SANDBOX_CONTAINER_ID", "");
        Recents recents(key);
        recents.add("/home/u/a.zip");
        const auto blobs = Platform::readDataArray(key);
        ASSERT_EQ(blobs.size(), 1);
        const auto resolved = Platform::Bookmark::resolve(blobs.front(), Platform::Bookmark::Scope::none);
        ASSERT_TRUE(resolved);
        EXPECT_EQ(resolved->securityScoped, sandboxed);
        EXPECT_EQ(stored(), std::vector<fs::path>{"/home/u/a.zip"});
    }
}
