/*
 * Makes bookmark blobs from paths and resolves them again, checking that the path and its scope
 * flag survive. Creation must refuse a path that is not absolute, and resolving must refuse a blob
 * that is damaged.
 */
#include "Bookmark.h"

#include <QDataStream>
#include <QIODevice>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace Platform;

TEST(Bookmark, RemembersTheAbsolutePathAndItsScope) {
    for (const auto scope : {Bookmark::Scope::none, Bookmark::Scope::securityScope}) {
        const fs::path url = "/home/u/Dokumente/Ärchiv, alt/a b.zip";
        const auto data = Bookmark::create(url, scope);
        ASSERT_TRUE(data);
        // The scope asked for here is the same in both rounds, so the differing flag in the result
        // must come from the blob.
        const auto resolved = Bookmark::resolve(*data, Bookmark::Scope::securityScope);
        ASSERT_TRUE(resolved);
        EXPECT_EQ(resolved->url, url);
        EXPECT_EQ(resolved->securityScoped, scope == Bookmark::Scope::securityScope);
    }
    EXPECT_FALSE(Bookmark::create("relative/a.zip", Bookmark::Scope::none));
    EXPECT_FALSE(Bookmark::create("", Bookmark::Scope::none));
}

TEST(Bookmark, AnUnreadableBlobDoesNotResolve) {
    const QByteArray good = *Bookmark::create("/home/u/a.zip", Bookmark::Scope::none);
    QByteArray otherVersion = good;
    // QDataStream writes big-endian by default, so a 16-bit version after four bytes has its low
    // byte at index 5.
    otherVersion[5] = 2; // the version follows the four magic bytes
    QByteArray relative;
    {
        QDataStream out(&relative, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_4);
        // Well-formed fields around a path without its leading slash.
        out << quint32(0x4F4D424B) << quint16(1) << false << QByteArray("home/u/a.zip");
    }
    const QByteArray unreadable[] = {
        QByteArray(), QByteArray("/home/u/a.zip"), good.left(good.size() - 1), good + "x", otherVersion,
        relative};
    for (const QByteArray& data : unreadable)
        EXPECT_FALSE(Bookmark::resolve(data, Bookmark::Scope::none)) << data.toHex().toStdString();
}
