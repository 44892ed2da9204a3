// The preview's view: header texts, rows, error placeholder, truncation note and footer.

#include "PeekRowsModel.h"
#include "PeekStyle.h"
#include "PeekView.h"
#include "QuickLookTestSupport.h"

#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QPixmap>
#include <gtest/gtest.h>

namespace {

// The tests pass a size of -1 for a file whose size is unknown; 0 is a real size and shows as
// "Zero KB".
PeekEntry file(const QString& path, qint64 size, bool encrypted = false) {
    return PeekEntry{.path = path, .size = size, .isEncrypted = encrypted};
}

PeekEntry folder(const QString& path) {
    return PeekEntry{.path = path, .isDirectory = true};
}

// Leaves the truncated, damaged and error fields at their defaults, so a test sets them on the
// result before building a view. With the default archive size of 0, the subtitle is expected to
// have no arrow part.
PeekListing listingOf(QList<PeekEntry> entries, qint64 archiveSize = 0) {
    PeekListing listing;
    listing.entries = std::move(entries);
    listing.format = "ZIP";
    listing.archiveSize = archiveSize;
    return listing;
}

// Builds the real view around a listing and finds its parts by object name. The English locale is
// fixed so that expected texts such as "12 KB" don't depend on the machine's settings.
struct ShownView {
    explicit ShownView(PeekListing listing)
        : view("archive.zip", std::move(listing), ByteCountFormatter(QLocale(QLocale::English))) {}

    QString text(const char* objectName) const {
        const auto* label = view.findChild<QLabel*>(objectName);
        // A missing label gives a text that no test expects, so the comparison fails readably
        // instead of dereferencing null.
        return label ? label->text() : QStringLiteral("<missing>");
    }
    // Null means that the view has no list at all, which is what the error test checks for; other
    // tests must rule it out before using the model.
    QAbstractItemModel* rows() const {
        const auto* list = view.findChild<QListView*>("rows");
        return list ? list->model() : nullptr;
    }

    PeekView view;
};

} // namespace

TEST(PeekViewTests, SubtitleSummarisesTheListing) {
    // Units are decimal, so 5000 bytes read as 5 KB, and folders aren't counted as files. One
    // encrypted file is enough for the password mark. In the last case the sum of the sizes
    // exceeds the qint64 range by 5, and the text must stay at the maximum, 9.22 EB, instead of
    // wrapping to a negative number.
    const std::pair<PeekListing, QString> cases[] = {
        {listingOf({file("a.txt", 5000)}), "1 file · 5 KB"},
        {listingOf({folder("d")}, 1000), "0 files · Zero KB → 1 KB"},
        {listingOf({file("a", -1), file("b", 2000), folder("c")}, 1500), "2 files · 2 KB → 2 KB"},
        {listingOf({file("a", 10, true), file("b", 10)}, 300), "2 files · 20 bytes → 300 bytes · 🔒 Password"},
        {listingOf({file("huge", std::numeric_limits<qint64>::max()), file("more", 5)}), "2 files · 9.22 EB"},
    };
    for (const auto& [listing, subtitle] : cases)
        EXPECT_EQ(ShownView(listing).text("subtitle"), subtitle);

    // Either flag puts its own words before the usual summary and leaves the count and sizes after
    // it unchanged.
    PeekListing partial = listingOf({file("a", 1000), folder("d")}, 9000);
    partial.truncated = true;
    EXPECT_EQ(ShownView(partial).text("subtitle"), "Partial list · 1 file · 1 KB → 9 KB");
    PeekListing damaged = listingOf({file("a", 1000), file("b", 1000)}, 9000);
    damaged.damaged = true;
    EXPECT_EQ(ShownView(damaged).text("subtitle"), "Damaged archive · 2 files · 2 KB → 9 KB");

    QList<PeekEntry> many;
    for (int i = 0; i < 1234; ++i)
        many.append(file(QString::number(i), 0));
    // The count is expected without a group separator, "1234" and not "1,234", although the sizes
    // are formatted for an English locale.
    EXPECT_TRUE(ShownView(listingOf(many)).text("subtitle").startsWith("1234 files · "));
}

TEST(PeekViewTests, HeaderShowsNameIconAndBadgeOnlyWithAFormat) {
    ShownView withFormat(listingOf({file("a", 1)}));
    EXPECT_EQ(withFormat.text("name"), "archive.zip");
    EXPECT_EQ(withFormat.text("formatBadge"), "ZIP");
    const auto* icon = withFormat.view.findChild<QLabel*>("headerIcon");
    // Stops the test here, since the next line dereferences the pointer.
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(icon->pixmap().isNull());

    PeekListing unnamed = listingOf({file("a", 1)});
    unnamed.format.clear();
    EXPECT_EQ(ShownView(unnamed).view.findChild<QLabel*>("formatBadge"), nullptr);
}

TEST(PeekViewTests, RowsAreIndentedAndShowSizesOnlyForKnownFiles) {
    ShownView shown(listingOf({folder("a"), folder("a/b"), file("a/b/c.txt", 12000, true),
                               file("a/unknown", -1), file("empty", 0)}));
    QAbstractItemModel* rows = shown.rows();
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(rows->rowCount(), 5);
    EXPECT_EQ(shown.view.findChild<QWidget*>("errorPlaceholder"), nullptr);

    // The name is the last part of the path, and the indent is 16 for each folder above it:
    // "a/b/c.txt" lies two folders deep, so 2 * 16 = 32. Folders and files of unknown size have an
    // empty size text, while an empty file has "Zero KB".
    struct Row {
        QString name;
        int indent;
        QString size;
        bool encrypted;
    };
    const Row expected[] = {{"a", 0, "", false},
                            {"b", 16, "", false},
                            {"c.txt", 32, "12 KB", true},
                            {"unknown", 16, "", false},
                            {"empty", 0, "Zero KB", false}};
    for (int row = 0; row < 5; ++row) {
        const QModelIndex index = rows->index(row, 0);
        EXPECT_EQ(index.data(Qt::DisplayRole).toString(), expected[row].name);
        EXPECT_EQ(index.data(PeekRowsModel::IndentRole).toInt(), expected[row].indent) << row;
        EXPECT_EQ(index.data(PeekRowsModel::SizeTextRole).toString(), expected[row].size) << row;
        EXPECT_EQ(index.data(PeekRowsModel::EncryptedRole).toBool(), expected[row].encrypted) << row;
        EXPECT_FALSE(index.data(Qt::DecorationRole).value<QIcon>().isNull()) << row;
        EXPECT_FALSE(index.flags() & Qt::ItemIsSelectable);
    }
    // grab() paints the widget without showing it on a screen, so the code that draws the rows
    // runs here too and not just the model.
    shown.view.resize(640, 480);
    EXPECT_FALSE(shown.view.grab().isNull()); // draws every kind of row
}

TEST(PeekViewTests, TruncatedListingEndsWithTheNoteOfTheLimit) {
    QList<PeekEntry> entries;
    for (int i = 0; i < 2002; ++i)
        entries.append(file(QString::number(i), 1));
    PeekListing truncated = listingOf(entries);
    truncated.truncated = true;
    ShownView shown(truncated);
    QAbstractItemModel* rows = shown.rows();
    ASSERT_NE(rows, nullptr);
    // All 2002 entries keep their rows and the note is added after them, so its index is 2002. Its
    // text still names 2000, not the number of rows above it.
    ASSERT_EQ(rows->rowCount(), 2003);
    const QModelIndex note = rows->index(2002, 0);
    EXPECT_TRUE(note.data(PeekRowsModel::NoteRole).toBool());
    EXPECT_EQ(note.data(Qt::DisplayRole).toString(),
              "Showing the first 2000 items. Open in Ombrix to see everything.");

    // A read that stopped within its first header has nothing to show the first of.
    PeekListing empty = listingOf({});
    empty.truncated = true;
    ShownView nothing(empty);
    ASSERT_EQ(nothing.rows()->rowCount(), 1);
    EXPECT_EQ(nothing.rows()->index(0, 0).data(Qt::DisplayRole).toString(),
              "The preview stopped before the first item. Open in Ombrix to see everything.");

    // The note depends on the truncated flag, not on the count: the same 2002 entries without the
    // flag end with an ordinary row.
    ShownView complete(listingOf(entries));
    EXPECT_EQ(complete.rows()->rowCount(), 2002);
    EXPECT_FALSE(complete.rows()->index(2001, 0).data(PeekRowsModel::NoteRole).toBool());
}

TEST(PeekViewTests, ADamagedListingEndsWithTheNoteThatItStopsThere) {
    PeekListing damaged = listingOf({file("a", 1), file("b", 1)});
    damaged.damaged = true;
    ShownView shown(damaged);
    ASSERT_EQ(shown.rows()->rowCount(), 3);
    const QModelIndex note = shown.rows()->index(2, 0);
    EXPECT_TRUE(note.data(PeekRowsModel::NoteRole).toBool());
    EXPECT_EQ(note.data(Qt::DisplayRole).toString(),
              "The archive is damaged or incomplete: the list stops here.");

    // With both flags, two rows follow the two files, and the truncation note is the last of them.
    // It names 2 here, the number of entries, because that is below 2000.
    damaged.truncated = true;
    ShownView both(damaged);
    ASSERT_EQ(both.rows()->rowCount(), 4);
    EXPECT_EQ(both.rows()->index(3, 0).data(Qt::DisplayRole).toString(),
              "Showing the first 2 items. Open in Ombrix to see everything.");
}

namespace {

// The bounding box of the pixels in which two equally sized pictures differ.
QRect differingArea(const QImage& a, const QImage& b) {
    // Starts as a null rectangle, which adds nothing to a union, so equal pictures give an empty
    // result.
    QRect area;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y))
                area |= QRect(x, y, 1, 1);
        }
    }
    return area;
}

// Draws nothing from the desktop's icon theme while it lives.
struct NoIconTheme {
    // The members take the current settings before the body replaces them. These settings are
    // shared by the whole process, so the destructor must put them back for the tests that run
    // later.
    NoIconTheme() : searchPaths(QIcon::themeSearchPaths()), name(QIcon::themeName()) {
        QIcon::setThemeSearchPaths({});
        QIcon::setThemeName(QStringLiteral("none"));
    }
    ~NoIconTheme() {
        QIcon::setThemeSearchPaths(searchPaths);
        QIcon::setThemeName(name);
    }
    QStringList searchPaths;
    QString name;
};

} // namespace

// The same file twice, in two folders: its rows differ only by the lock of the encrypted one.
TEST(PeekViewTests, AnEncryptedRowShowsALockAsTallAsItsTextWithoutAnyIconTheme) {
    // Must come before the view, so that the icons are made without a theme and the settings
    // return only after the view is gone.
    const NoIconTheme noTheme;
    ShownView shown(listingOf({folder("x"), file("x/a.txt", 10, true), folder("y"), file("y/a.txt", 10)}));
    shown.view.resize(640, 480);
    auto* list = shown.view.findChild<QListView*>("rows");
    ASSERT_NE(list, nullptr);
    // Taken before the positions are read, because grabbing also lays out the unshown view.
    const QImage picture = shown.view.grab().toImage();
    // visualRect() counts from the list's viewport, but the picture covers the whole view, so the
    // rows are shifted by this offset.
    const QPoint origin = list->viewport()->mapTo(&shown.view, QPoint(0, 0));
    // Rows 1 and 3 are both odd, so they share the alternate background, and both are indented by
    // one level. Comparing neighbouring rows would make the background itself a difference.
    const QRect locked = list->visualRect(shown.rows()->index(1, 0)).translated(origin);
    const QRect plain = list->visualRect(shown.rows()->index(3, 0)).translated(origin);
    const QRect lock = differingArea(picture.copy(locked), picture.copy(plain));
    ASSERT_FALSE(lock.isEmpty()) << "no lock drawn";
    // In whole numbers: with an ascent of 15, the lock must be at least 15 * 4 / 5 = 12 pixels
    // high.
    EXPECT_GE(lock.height(), list->fontMetrics().ascent() * 4 / 5);
    // Drawn in the secondary text colour: its darkest pixel is about as dark as secondary text.
    int darkest = 255;
    for (int y = lock.top(); y <= lock.bottom(); ++y) {
        for (int x = lock.left(); x <= lock.right(); ++x)
            darkest = std::min(darkest, qGray(picture.copy(locked).pixel(x, y)));
    }
    const QColor background = list->palette().color(QPalette::AlternateBase);
    const QColor secondary = PeekStyle::secondary(list->palette());
    // The grey that a translucent text colour leaves on the row's background. For example, alpha
    // 0.5 with grey 0 on a background of 240 gives 0.5 * 0 + 0.5 * 240 = 120.
    const int expected = qRound(secondary.alphaF() * qGray(secondary.rgb()) +
                                (1 - secondary.alphaF()) * qGray(background.rgb()));
    EXPECT_NEAR(darkest, expected, 24);
}

TEST(PeekViewTests, TheErrorSymbolIsDrawnWithoutAnyIconTheme) {
    const NoIconTheme noTheme;
    PeekListing failed = listingOf({});
    failed.error = "Couldn't read this archive.";
    ShownView shown(failed);
    const auto* symbol = shown.view.findChild<QLabel*>("errorSymbol");
    ASSERT_NE(symbol, nullptr);
    const QImage image = symbol->pixmap().toImage();
    ASSERT_FALSE(image.isNull());
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y) {
        // Adds 1 for each pixel that is more than half opaque, so faint edges don't count as
        // drawn.
        for (int x = 0; x < image.width(); ++x)
            opaque += qAlpha(image.pixel(x, y)) > 128;
    }
    // More than a twentieth of the area must be drawn: a 40 by 40 picture needs over 1600 / 20 =
    // 80 such pixels. A transparent pixmap isn't null, so the check above would let it through.
    EXPECT_GT(opaque, image.width() * image.height() / 20);
}

TEST(PeekViewTests, ErrorShowsThePlaceholderAndTheSizeAlone) {
    PeekListing failed = listingOf({}, 4096);
    failed.format = "7Z";
    failed.error = "Couldn't read this archive.";
    ShownView shown(failed);
    EXPECT_EQ(shown.rows(), nullptr);
    EXPECT_NE(shown.view.findChild<QWidget*>("errorPlaceholder"), nullptr);
    EXPECT_EQ(shown.text("errorText"), "Couldn't read this archive.");
    // With an error the subtitle is the archive's size alone, without "0 files" or an arrow; 4096
    // bytes round to 4 KB.
    EXPECT_EQ(shown.text("subtitle"), "4 KB");
    EXPECT_EQ(shown.text("formatBadge"), "7Z");

    PeekListing unopened;
    unopened.error = "Couldn't read this archive.";
    EXPECT_EQ(ShownView(unopened).text("subtitle"), "Zero KB");
}

TEST(PeekViewTests, FooterInvitesToOpenTheApplication) {
    ShownView shown(listingOf({}));
    const auto* footer = shown.view.findChild<QWidget*>("footer");
    ASSERT_NE(footer, nullptr);
    QStringList texts;
    // The search covers nested labels too, and the comparison below is exact, so adding, removing
    // or reordering a footer label fails this test.
    for (const QLabel* label : footer->findChildren<QLabel*>())
        texts.append(label->text());
    EXPECT_EQ(texts, QStringList({"Open in Ombrix to extract or edit", "Ombrix · Ruvelko"}));
}
