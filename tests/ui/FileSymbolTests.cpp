/*
 * Checks how a file name becomes a coloured picture, in three steps: the name is mapped to a
 * symbol and a tint, the symbol is rendered in a given colour, and the icon widget joins the two.
 * The mapping test walks a table of names with expected results. The two tests that render turn
 * the pixmap into an image and judge it by its most opaque pixel. Because they create pixmaps, and
 * one creates a widget, a QApplication must exist before they run.
 */
#include "components/FileIcon.h"
#include "components/FileSymbol.h"
#include "components/SymbolImage.h"

#include <QApplication>
#include <QImage>
#include <gtest/gtest.h>

namespace {

// One row of the mapping test: a name and whether it is a directory go in, a symbol and a tint
// come out.
struct SymbolCase {
    const char* name;
    bool isDirectory;
    const char* symbol;
    Tint tint;
};

// Some rows settle which rule wins. A directory is a folder even when called "backup.zip". For
// "archive.tar.gz" the ending "gz" decides, while "set.7z.001" ends in "001" and so falls back to
// the plain document. "notes." has an empty extension and falls back too.
const SymbolCase symbolCases[] = {
    {"photo.JPG", false, "photo", Tint::green},
    {"photo.jpg", false, "photo", Tint::green},
    {"backup.zip", true, "folder.fill", Tint::blue},
    {"notes", false, "doc", Tint::secondary},
    {"file.xyz", false, "doc", Tint::secondary},
    {"setup.pkg", false, "doc.zipper", Tint::purple},
    {"archive.tar.gz", false, "doc.zipper", Tint::purple},
    {"image.iso", false, "doc.zipper", Tint::purple},
    {"BOOK.EPUB", false, "doc.zipper", Tint::purple},
    {"set.7z.001", false, "doc", Tint::secondary},
    {"main.c", false, "chevron.left.forwardslash.chevron.right", Tint::teal},
    {"main.h", false, "chevron.left.forwardslash.chevron.right", Tint::teal},
    {"view.m", false, "chevron.left.forwardslash.chevron.right", Tint::teal},
    {"README.md", false, "doc.plaintext", Tint::gray},
    {"clip.webm", false, "film", Tint::pink},
    {"song.flac", false, "music.note", Tint::orange},
    {"paper.pdf", false, "doc.richtext", Tint::red},
    {"letter.odt", false, "doc.text", Tint::blue},
    {"sheet.csv", false, "tablecells", Tint::green},
    {"talk.key", false, "rectangle.on.rectangle", Tint::orange},
    {"tool.exe", false, "app.badge", Tint::indigo},
    {"font.woff2", false, "textformat", Tint::brown},
    {"dir.d/inner", false, "doc", Tint::secondary}, // only the last component's extension counts
    {"notes.", false, "doc", Tint::secondary},
};

// The colour of the most opaque pixel: a recoloured symbol is drawn in its tint alone.
QColor strongestColour(const QImage& image) {
    // The search starts from full transparency, so an image with nothing drawn on it returns alpha
    // 0, which the callers can tell from a real colour. Edge pixels are blended and thus less
    // opaque, so they lose to the inside of a stroke.
    QColor strongest(0, 0, 0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (const QColor pixel = image.pixelColor(x, y); pixel.alpha() > strongest.alpha())
                strongest = pixel;
    return strongest;
}

} // namespace

TEST(FileSymbol, FollowsTheTableByLowerCasedLastExtension) {
    for (const SymbolCase& row : symbolCases) {
        // The rows share one assertion, so without the name in the trace a failure would not say
        // which row broke.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(fileSymbol(row.name, row.isDirectory), (FileSymbol{row.symbol, row.tint}));
    }
}

// Every symbol the interface draws must exist in the icon theme, drawn in its tint: a name missing
// from the table or the theme would show as a blank or a wrong picture.
TEST(SymbolImage, EverySymbolIsDrawnInItsTint) {
    // This list is kept by hand and goes beyond the symbols for file names, for example
    // "lock.fill" and "trash". A symbol newly used in the interface is covered only once it is
    // added here.
    const QStringList symbols = {"folder.fill",
                                 "doc.zipper",
                                 "archivebox",
                                 "photo",
                                 "film",
                                 "music.note",
                                 "doc.richtext",
                                 "doc.text",
                                 "tablecells",
                                 "rectangle.on.rectangle",
                                 "doc.plaintext",
                                 "chevron.left.forwardslash.chevron.right",
                                 "app.badge",
                                 "textformat",
                                 "doc",
                                 "checkmark.circle.fill",
                                 "checkmark.seal.fill",
                                 "checkmark.shield",
                                 "eye",
                                 "eye.fill",
                                 "eye.slash.fill",
                                 "lock.fill",
                                 "exclamationmark.lock.fill",
                                 "exclamationmark.triangle",
                                 "exclamationmark.triangle.fill",
                                 "chevron.up",
                                 "chevron.right",
                                 "chevron.backward",
                                 "plus",
                                 "trash",
                                 "ellipsis.circle",
                                 "arrow.down.doc",
                                 "tray.and.arrow.down",
                                 "tray.and.arrow.up",
                                 "person.crop.circle.fill"};
    // The three channels differ from one another, so a picture left in its theme's colours, or one
    // with swapped channels, would not match by chance.
    const QColor tint(175, 82, 222);
    for (const QString& symbol : symbols) {
        SCOPED_TRACE(symbol.toStdString());
        // "text-x-generic" is the icon name that gives away a missing table entry. "doc" is left
        // out of the check because for it that name is no sign of an error.
        if (symbol != "doc") {
            EXPECT_NE(symbolIconName(symbol), "text-x-generic") << "not in the symbol table";
        }
        for (int size : {15, 26, 44}) {
            // At a device pixel ratio of 2.0 the image has twice the size in pixels: 15 becomes 30
            // by 30. A size mismatch ends the whole test, so later symbols are then not checked.
            const QImage image = symbolPixmap(symbol, size, tint, 2.0).toImage();
            ASSERT_EQ(image.size(), QSize(2 * size, 2 * size));
            const QColor drawn = strongestColour(image);
            // Thin strokes may not reach the full 255 after smoothing, so 200 is enough to prove
            // that something was drawn. rgb() ignores alpha, so the colour must still match
            // exactly.
            EXPECT_GT(drawn.alpha(), 200);
            EXPECT_EQ(drawn.rgb(), tint.rgb());
        }
    }
}

TEST(FileIcon, IsAsWideAsItsFrameAndShowsTheNamesSymbol) {
    FileIcon icon("Report.PDF", false, 15);
    EXPECT_EQ(icon.fileSymbol(), (FileSymbol{"doc.richtext", Tint::red}));
    // The frame is wider than the symbol is high: 15 × 1.35 = 20.25. The size hint needs whole
    // pixels and rounds up to 21, since 20 would be narrower than the frame.
    EXPECT_DOUBLE_EQ(FileIcon::frameWidth(15), 20.25);
    EXPECT_EQ(icon.sizeHint(), QSize(21, 15));
    // The same widget must switch to its new name and kind, leaving nothing of the earlier PDF
    // symbol behind.
    icon.setFile("Report", true);
    EXPECT_EQ(icon.symbol(), "folder.fill");
    // The static function draws without a widget. The expected colour is looked up in the same
    // palette that was passed in, so the comparison holds under a light or a dark theme.
    const QImage drawn = FileIcon::pixmap("a.zip", false, 26, icon.palette(), 1.0).toImage();
    EXPECT_EQ(strongestColour(drawn).rgb(), tintColor(Tint::purple, icon.palette()).rgb());
}
