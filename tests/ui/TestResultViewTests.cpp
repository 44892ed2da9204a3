// The test-result sheet: its title, tested line, size and error list, from real integrity tests and
// from results with several errors.

#include "ArchiveSessionFixture.h"
#include "ByteFormatter.h"
#include "UiTestSupport.h"
#include "sheets/TestResultView.h"

#include <QFontDatabase>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using testsupport::Entry;

// Loads the archive, runs its integrity test and waits up to 20 seconds for it to settle. The
// value is an optional inside an optional, so "not settled yet" and "settled without a result"
// both collapse to nullopt here. That fails the expectation but not the calling test, which goes
// on with an empty TestResult: ASSERT would not compile in a function that returns a value.
TestResult tested(uitest::ArchiveFixture& fixture, const fs::path& archive) {
    const auto session = fixture.loaded(archive);
    const auto testing = testloop::follow(session->test());
    testloop::runUntilDone(testing, std::chrono::seconds(20));
    const std::optional<TestResult> result = testing->value.value_or(std::nullopt);
    EXPECT_TRUE(result.has_value());
    return result.value_or(TestResult{});
}

TEST(TestResultViewTest, ASoundArchiveShowsTheGreenSealAndTheTestedLine) {
    uitest::ArchiveFixture fixture;
    const TestResult result = tested(fixture, fixture.write("one.zip", {Entry::file("a.txt", "hello")}));
    ASSERT_TRUE(result.errors.empty());
    // A counter rather than a flag, so that a second call from one click would show as 2.
    int dismissed = 0;
    TestResultView view(result, [&] { ++dismissed; });
    EXPECT_EQ(view.titleLabel()->text(), "No Errors Found");
    // The 5 is the length of "hello". The expected size goes through the same formatter as the
    // view, so the wording of sizes can change without touching this test.
    EXPECT_EQ(view.testedLabel()->text(), "Tested 1 files (" + Platform::byteFormatter().string(5) + ").");
    EXPECT_EQ(view.size(), TestResultView::initialSizeWithoutErrors);
    // Without errors there is no list at all, so callers must check errorList() before using it.
    EXPECT_FALSE(view.errorList());
    EXPECT_EQ(view.symbolLabel()->accessibleName(), "No errors");
    QTest::mouseClick(view.doneButton(), Qt::LeftButton);
    EXPECT_EQ(dismissed, 1);
}

TEST(TestResultViewTest, ADamagedArchiveListsItsProblemsInMonospace) {
    uitest::ArchiveFixture fixture;
    // Stored, not compressed, so that a flipped byte stays inside one entry's data and cannot
    // upset a decompressor.
    const fs::path zip = fixture.write("damaged.zip",
                                       {Entry::file("a.txt", testsupport::randomBytes(4000)),
                                        Entry::file("b.txt", testsupport::randomBytes(4000, 2))},
                                       testsupport::spec("zip", "", "zip:compression=store"));
    // Damage the stored data of the first entry, which its CRC then refuses.
    std::string bytes = testsupport::readFile(zip);
    // A ZIP local header takes 30 bytes plus the name, here 5, so offset 200 lies well inside the
    // 4000 bytes of a.txt. XOR with 0xff changes the byte whatever its random value was.
    bytes[200] = static_cast<char>(bytes[200] ^ 0xff);
    testsupport::writeFile(zip, bytes);
    const TestResult result = tested(fixture, zip);
    // Exactly one error: b.txt is intact and must still pass. The assertion also guards errors[0]
    // below.
    ASSERT_EQ(result.errors.size(), 1u);
    TestResultView view(result, {});
    EXPECT_EQ(view.titleLabel()->text(), "1 Problem Found");
    EXPECT_EQ(view.size(), TestResultView::initialSizeWithErrors);
    ASSERT_TRUE(view.errorList());
    ASSERT_EQ(view.errorList()->count(), 1);
    EXPECT_EQ(view.errorList()->item(0)->text(), QString::fromStdString(result.errors[0]));
    // What the view asks for, not what the machine's fonts make of it: the fixed font that fontconfig
    // gives for "monospace" need not report a fixed pitch (Noto Sans Mono does not).
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    EXPECT_EQ(view.errorList()->font().family(), fixed.family());
    EXPECT_GE(view.errorList()->minimumHeight(), TestResultView::minimumErrorListHeight);
}

TEST(TestResultViewTest, TitlesCountProblemsAndTheTestedLineNeverChangesItsWord) {
    struct Case {
        int errors;
        QString title;
    };
    for (const Case& c : std::vector<Case>{{0, "No Errors Found"},
                                           {1, "1 Problem Found"},
                                           {2, "2 Problems Found"},
                                           {3, "3 Problems Found"}}) {
        // A made-up result, one file and 0 bytes, with the same error repeated c.errors times. The
        // markup in it would vanish from a label or list that rendered rich text.
        TestResult result{1, 0, std::vector<std::string>(static_cast<size_t>(c.errors), "<b>bad</b> entry")};
        EXPECT_EQ(TestResultView::title(result), c.title);
        EXPECT_EQ(TestResultView::testedLine(result), "Tested 1 files (Zero KB).");
        TestResultView view(result, {});
        EXPECT_EQ(view.titleLabel()->textFormat(), Qt::PlainText);
        // The list is missing for the case with 0 errors.
        if (c.errors > 0) {
            EXPECT_EQ(view.errorList()->item(0)->text(), "<b>bad</b> entry");
        }
    }
}

// A problem longer than the list is wide wraps onto more lines: the list never scrolls sideways.
TEST(TestResultViewTest, LongProblemsWrapToTheListsWidth) {
    // 56 characters here and 12 more in each of the 12 rounds make 200, too long for one row.
    std::string longProblem = "photos/2024/summer holiday/beach at sunset (edited).jpg:";
    for (int i = 0; i < 12; ++i)
        longProblem += " ZIP bad CRC";
    // The short second problem is the control: it must stay on one row while the first one wraps.
    TestResultView view(TestResult{2, 100, {longProblem, "b.txt: Truncated"}}, {});
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QListWidget* list = view.errorList();
    ASSERT_TRUE(list);
    // Polled because the layout may settle only after the window is exposed. A maximum of 0 means
    // that there is nothing to scroll to.
    EXPECT_TRUE(testloop::runUntil([&] { return list->horizontalScrollBar()->maximum() == 0; },
                                   std::chrono::seconds(1))
                    .satisfied)
        << "scrolls " << list->horizontalScrollBar()->maximum() << " pixels sideways";
    const QRect first = list->visualItemRect(list->item(0));
    EXPECT_LE(first.right(), list->viewport()->width());
    EXPECT_GE(first.height(), 2 * list->fontMetrics().lineSpacing()) << "wrapped onto several lines";
    // Less than two line spacings: the rows take their heights from their own texts, not from the
    // tallest one.
    EXPECT_LT(list->visualItemRect(list->item(1)).height(), 2 * list->fontMetrics().lineSpacing());
}

} // namespace
