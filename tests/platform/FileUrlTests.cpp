// File URLs in both directions keep every byte of a path, also bytes that are not UTF-8.

#include "FileUrl.h"
#include "PathText.h"

#include <QMimeData>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

struct NameCase {
    const char* what;
    std::string name;   // bytes on disk
    QByteArray encoded; // as the URL carries them
    bool utf8 = true;
};

const NameCase nameCases[] = {
    {"ASCII", "plain.zip", "plain.zip"},
    {"UTF-8", "caf\xC3\xA9.zip", "caf%C3%A9.zip"},
    {"byte 0xE9", "caf\xE9.zip", "caf%E9.zip", false},
    {"percent sign", "100%.zip", "100%25.zip"},
    {"space", "My Files/a b.zip", "My%20Files/a%20b.zip"},
};

} // namespace

TEST(FileUrlTest, EveryNameRoundTripsThroughItsEncodedUrl) {
    for (const NameCase& row : nameCases) {
        const fs::path path = fs::path("/srv") / row.name;
        const QByteArray encoded = "file:///srv/" + row.encoded;
        const QUrl url = Platform::fileUrlFromPath(path);
        EXPECT_EQ(url.toEncoded(), encoded) << row.what;
        EXPECT_EQ(Platform::pathFromFileUrl(url), path) << row.what;
        EXPECT_EQ(Platform::pathFromFileUrl(QUrl::fromEncoded(encoded)), path) << row.what;
        EXPECT_EQ(Platform::fileUrlFromPath(Platform::pathFromFileUrl(QUrl::fromEncoded(encoded))), url)
            << row.what;

        // What another application's drag carries: a "text/uri-list" of encoded URLs.
        QMimeData dropped;
        dropped.setData(QStringLiteral("text/uri-list"), encoded + "\r\n");
        ASSERT_EQ(dropped.urls().size(), 1) << row.what;
        EXPECT_EQ(Platform::pathFromFileUrl(dropped.urls().front()), path) << row.what;

        if (row.utf8) {
            EXPECT_EQ(url, QUrl::fromLocalFile(QString::fromStdString(path.string()))) << row.what;
        }
    }
}

// The byte form keeps every byte both ways; the text of a file name decodes its bytes as UTF-8, each
// byte that is not UTF-8 shown as U+FFFD.
TEST(FileUrlTest, BytesKeepEveryByteAndTheNameTextDecodesThem) {
    for (const NameCase& row : nameCases) {
        const fs::path path = fs::path("/srv") / row.name;
        EXPECT_EQ(Platform::pathBytes(path), QByteArray::fromStdString("/srv/" + row.name)) << row.what;
        EXPECT_EQ(Platform::pathFromBytes(Platform::pathBytes(path)), path) << row.what;
        const QString nameText = Platform::fileNameText(path);
        EXPECT_EQ(nameText, QString::fromUtf8(path.filename().native())) << row.what;
        EXPECT_EQ(nameText.contains(QChar::ReplacementCharacter), !row.utf8) << row.what;
    }
}

TEST(FileUrlTest, UrlsOfOtherSchemesOrHostsNameNoLocalFile) {
    for (const char* other : {"https://example.org/a.zip", "file://otherhost/a.zip", "mailto:a@b.c"})
        EXPECT_TRUE(Platform::pathFromFileUrl(QUrl(QString::fromLatin1(other))).empty()) << other;
    EXPECT_TRUE(Platform::pathFromFileUrl(QUrl()).empty());
}
