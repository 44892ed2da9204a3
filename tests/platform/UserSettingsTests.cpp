/*
 * Stores values in a settings file inside a temporary folder and reads them back as lists of byte
 * blobs. A stored value of another shape reads as an empty list.
 */
#include "TestSupport.h"
#include "UserSettings.h"

#include <QVariant>
#include <gtest/gtest.h>

using namespace Platform;

namespace {

class UserSettingsTest : public testing::Test {
protected:
    void SetUp() override {
        // QSettings takes this path only for objects created after the call, so it has to come
        // before the first read or write.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QString::fromStdString(dir.path().string()));
    }
    testsupport::TempDir dir;
};

} // namespace

TEST_F(UserSettingsTest, DataArraysAreStoredInTheApplicationsSettingsFile) {
    // The explicit length keeps the bytes after the leading null, where a plain C string would
    // end.
    const QList<QByteArray> blobs = {QByteArray("a,b"), QByteArray("\0\xff\n", 3), QByteArray()};
    writeDataArray("recents.v1", blobs);
    EXPECT_EQ(readDataArray("recents.v1"), blobs);
    EXPECT_TRUE(std::filesystem::exists(dir / "Ombrix" / "Ombrix.conf"));
    writeDataArray("recents.v1", {});
    EXPECT_TRUE(openUserSettings()->contains("recents.v1"));
    EXPECT_TRUE(readDataArray("recents.v1").isEmpty());
}

TEST_F(UserSettingsTest, AnythingButAnArrayOfDataReadsAsEmpty) {
    EXPECT_TRUE(readDataArray("missing").isEmpty());
    // In the last value a single string among the blobs empties the whole result.
    const QVariant malformed[] = {QByteArray("one blob"), QString("text"), QStringList{"a"}, 7,
                                  QVariantList{QByteArray("a"), QString("b")}};
    for (const QVariant& value : malformed) {
        openUserSettings()->setValue("key", value);
        EXPECT_TRUE(readDataArray("key").isEmpty()) << value.typeName();
    }
    openUserSettings()->setValue("key", QVariantList{QByteArray("a"), QByteArray("b")});
    EXPECT_EQ(readDataArray("key"), (QList<QByteArray>{"a", "b"}));
}
