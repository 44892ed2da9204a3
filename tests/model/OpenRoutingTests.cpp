// What opened or dropped files mean: a multi-part set opens as its first part, one archive opens,
// anything else goes to the New Archive sheet; parts without their first part give an alert.

#include "AppModel.h"
#include "TestSupport.h"
#include "UnwrittenPipe.h"

#include <gtest/gtest.h>

#include <variant>

namespace fs = std::filesystem;
using testsupport::TempDir;

namespace {

// What a drop led to.
struct Opened {
    std::string name; // the file name of the one session opened
};
// Names in the order they were offered; the order counts in the comparison.
struct Offered {
    std::vector<std::string> names; // the files given to the New Archive sheet
};
struct Alerted {
    std::string title;
    std::string message;
};
// The drop left no session, no offer and no alert.
struct Nothing {};
using Outcome = std::variant<Opened, Offered, Alerted, Nothing>;

// One row of the table: the files that exist, the ones among them that are dropped, and what must
// follow. Keeping the two lists apart lets a row have parts on disk that the user did not select.
struct Drop {
    const char* what;
    std::vector<std::string> onDisk;
    std::vector<std::string> dropped;
    Outcome expected;
};

// Turns an outcome into one line of text, so that two outcomes can be compared as strings and a
// failing row prints both in readable form.
std::string describe(const Outcome& outcome) {
    if (const auto* opened = std::get_if<Opened>(&outcome))
        return "opened " + opened->name;
    if (const auto* offered = std::get_if<Offered>(&outcome)) {
        std::string text = "offered";
        for (const auto& name : offered->names)
            text += " " + name;
        return text;
    }
    if (const auto* alerted = std::get_if<Alerted>(&outcome))
        return "alert " + alerted->title + ": " + alerted->message;
    return "nothing";
}

// Reads the result off the model's state: an open session, files waiting for the New Archive
// sheet, or an alert on the bus.
Outcome outcomeOf(AppModel& model) {
    const int sessions = static_cast<int>(model.macSessions().size());
    // Each kind present adds one: a session together with an alert gives 2, which is rejected
    // below instead of letting the first match hide the other.
    const int shown = (sessions > 0) + model.pendingCreate().has_value() + model.bus().alert().has_value();
    // No row expects an alert with this title, so a drop with two effects fails whatever the row
    // says.
    if (shown > 1 || sessions > 1)
        return Alerted{"more than one outcome", ""};
    if (sessions == 1)
        return Opened{model.macSessions().front()->url().filename().string()};
    if (const auto& offered = model.pendingCreate()) {
        Offered names;
        for (const fs::path& url : *offered)
            names.names.push_back(url.filename().string());
        return names;
    }
    if (const auto& alert = model.bus().alert())
        return Alerted{alert->title.toStdString(), alert->message.toStdString()};
    return Nothing{};
}

// For several selected parts that lack the first; here no exact file name is given.
std::string firstPartMissing(const char* base) {
    return std::string("The first part of ") + base +
           " wasn’t found. Make sure .001 or .part1 is with the others.";
}

// For a gap that can be named: `missing` is the file to look for, `base` the name the message
// gives the set.
std::string missingParts(const char* missing, const char* base) {
    return std::string(missing) + " wasn’t found. Put all parts of " + base +
           " in the same folder, then open the first one.";
}

} // namespace

TEST(OpenRoutingTest, DroppedFilesOpenOfferOrAlert) {
    // A single part leads to its first part if that lies beside it, otherwise to an alert naming
    // the missing file; several parts without the first get the more general alert. Missing names
    // copy the style of the dropped one: x.7z.0001 asks for x.7z.0002, A.Part2.rar for
    // A.Part1.rar. For .rNN volumes the .rar head is looked for first, so x.r01 reports x.rar
    // although x.r00 is there, while UP.R01 with its head present reports UP.R00; the message then
    // uses the dropped file's name as the base.
    const Drop drops[] = {
        {"a whole numbered set", {"x.zip.001", "x.zip.002"}, {"x.zip.001", "x.zip.002"}, Opened{"x.zip.001"}},
        {"a later part whose first lies beside it",
         {"x.zip.001", "x.zip.002"},
         {"x.zip.002"},
         Opened{"x.zip.001"}},
        {"a later part alone on disk",
         {"x.zip.002"},
         {"x.zip.002"},
         Alerted{"Missing Parts", missingParts("x.zip.001", "x.zip")}},
        {"later parts without the first",
         {"x.zip.002", "x.zip.003"},
         {"x.zip.002", "x.zip.003"},
         Alerted{"First Part Missing", firstPartMissing("x.zip")}},
        {"a first part alone",
         {"x.zip.001"},
         {"x.zip.001"},
         Alerted{"Missing Parts", missingParts("x.zip.002", "x.zip")}},
        {"a set without its second part",
         {"multi_missing.zip.001", "multi_missing.zip.003"},
         {"multi_missing.zip.001"},
         Alerted{"Missing Parts", missingParts("multi_missing.zip.002", "multi_missing.zip")}},
        {"parts selected with a gap between them",
         {"x.zip.001", "x.zip.003"},
         {"x.zip.001", "x.zip.003"},
         Alerted{"Missing Parts", missingParts("x.zip.002", "x.zip")}},
        {"a first part numbered with four digits, alone",
         {"x.7z.0001", "x.7z.0003"},
         {"x.7z.0001"},
         Alerted{"Missing Parts", missingParts("x.7z.0002", "x.7z")}},
        {"a RAR volume whose first lies beside it",
         {"a.part1.rar", "a.part2.rar"},
         {"a.part2.rar"},
         Opened{"a.part1.rar"}},
        {"a RAR volume alone keeps its letter case in the base",
         {"A.Part2.rar"},
         {"A.Part2.rar"},
         Alerted{"Missing Parts", missingParts("A.Part1.rar", "A.rar")}},
        {"RAR volumes without the first",
         {"A.Part2.rar", "A.Part3.rar"},
         {"A.Part2.rar", "A.Part3.rar"},
         Alerted{"First Part Missing", firstPartMissing("A.rar")}},
        {"the first of each of two sets",
         {"a.zip.001", "b.zip.001"},
         {"a.zip.001", "b.zip.001"},
         Offered{{"a.zip.001", "b.zip.001"}}},
        {"a set and a text file",
         {"x.zip.001", "x.zip.002", "readme.txt"},
         {"x.zip.001", "x.zip.002", "readme.txt"},
         Offered{{"x.zip.001", "x.zip.002", "readme.txt"}}},
        {"the .rar head of a .r00 set", {"x.rar", "x.r00", "x.r01"}, {"x.rar"}, Opened{"x.rar"}},
        {"a .r00 volume whose .rar head lies beside it",
         {"x.rar", "x.r00", "x.r01"},
         {"x.r01"},
         Opened{"x.rar"}},
        {"a .r01 volume without its .rar head",
         {"x.r00", "x.r01"},
         {"x.r01"},
         Alerted{"Missing Parts", missingParts("x.rar", "x.r01")}},
        {"a .R01 volume without the .R00 of its set",
         {"UP.RAR", "UP.R01"},
         {"UP.R01"},
         Alerted{"Missing Parts", missingParts("UP.R00", "UP.R01")}},
        {"two .rNN volumes never form a set",
         {"x.rar", "x.r00", "x.r01"},
         {"x.r00", "x.r01"},
         Offered{{"x.r00", "x.r01"}}},
        {"a text file", {"notes.txt"}, {"notes.txt"}, Offered{{"notes.txt"}}},
        {"a ZIP file", {"photo.zip"}, {"photo.zip"}, Opened{"photo.zip"}},
        {"a compressed tar", {"src.TAR.GZ"}, {"src.TAR.GZ"}, Opened{"src.TAR.GZ"}},
        {"two ZIP files are compressed, not opened",
         {"a.zip", "b.zip"},
         {"a.zip", "b.zip"},
         Offered{{"a.zip", "b.zip"}}},
        {"a folder", {"folder/inside.txt"}, {"folder"}, Offered{{"folder"}}},
        {"nothing", {}, {}, Nothing{}},
    };
    for (const Drop& drop : drops) {
        // A new folder for each row, since parts left by an earlier one could complete a set that
        // is meant to have a gap.
        TempDir dir;
        for (const std::string& name : drop.onDisk)
            testsupport::writeFile(dir / name, "part");
        // A new model as well, so that a session or alert of one row is not counted in the next.
        AppModel model;
        std::vector<fs::path> urls;
        for (const std::string& name : drop.dropped)
            urls.push_back(dir / name);
        model.handleOpen(urls);
        // The outcome is read right after the call, without running the event loop: routing has to
        // be decided by the time handleOpen returns.
        EXPECT_EQ(describe(outcomeOf(model)), describe(drop.expected)) << drop.what;
    }
}

// Opening a pipe that nobody writes to would block for good: pipes and devices are refused at once,
// unopened, and the other files dropped with them go their usual way.
TEST(OpenRoutingTest, PipesAndDevicesAreRefusedUnopened) {
    // The pipe is named like a ZIP, so it would be taken for an archive if only the name were
    // looked at.
    TempDir dir;
    const testsupport::UnwrittenPipe pipe(dir / "fifo.zip");
    testsupport::writeFile(dir / "notes.txt", "notes");
    {
        AppModel model;
        model.handleOpen({pipe.path()});
        EXPECT_EQ(describe(outcomeOf(model)), "alert Can’t Open: “fifo.zip” is not a regular file.");
    }
    {
        AppModel model;
        model.handleOpen({"/dev/null"});
        EXPECT_EQ(describe(outcomeOf(model)), "alert Can’t Open: “null” is not a regular file.");
    }
    {
        AppModel model;
        // The refusal and the normal route happen side by side here, so the two are checked
        // directly: outcomeOf would report more than one outcome.
        model.handleOpen({pipe.path(), dir / "notes.txt"});
        ASSERT_TRUE(model.bus().alert());
        EXPECT_EQ(model.bus().alert()->message.toStdString(), "“fifo.zip” is not a regular file.");
        ASSERT_TRUE(model.pendingCreate());
        EXPECT_EQ(*model.pendingCreate(), std::vector<fs::path>{dir / "notes.txt"});
    }
    // Checked once at the end, for both drops that contained the pipe.
    EXPECT_FALSE(pipe.readerWasBlocked());
}

TEST(OpenRoutingTest, OnlyLocalFilesCount) {
    TempDir dir;
    testsupport::writeFile(dir / "photo.zip", "zip");
    AppModel model;
    // A relative path and an empty one are dropped silently, without an alert.
    model.handleOpen({"relative.zip", ""});
    EXPECT_EQ(describe(outcomeOf(model)), "nothing");
    // The relative path is removed before the files are counted: one archive is left and opens,
    // where two would have gone to the New Archive sheet.
    model.handleOpen({"relative.zip", dir / "photo.zip"});
    EXPECT_EQ(describe(outcomeOf(model)), "opened photo.zip");
}

// Works on names alone; nothing under /d is created. Letter case is ignored in deciding whether
// the parts belong together but counts in the fallback order: B.zip.002 wins because B sorts
// before b, and A.PART3.RAR comes before a.part2.rar despite its higher number. Widths may differ,
// as x.7z.0001 is the first part beside x.7z.002. Different bases, a mix of part styles, a file
// that is no part, or two .rNN volumes give nothing, and so does .01, which has too few digits.
TEST(OpenRoutingTest, ThePartToStartFromIsTheNamedFirstElseTheFirstByPlainName) {
    const struct {
        std::vector<fs::path> urls;
        std::optional<fs::path> part;
    } cases[] = {
        {{"/d/x.zip.002", "/d/x.zip.001"}, "/d/x.zip.001"},
        {{"/d/x.7z.002", "/d/x.7z.0001"}, "/d/x.7z.0001"},
        {{"/d/b.zip.003", "/d/b.zip.002"}, "/d/b.zip.002"},
        {{"/d/b.ZIP.010", "/d/B.zip.002", "/d/b.zip.003"}, "/d/B.zip.002"},
        {{"/d/a.part02.rar", "/d/a.part01.rar"}, "/d/a.part01.rar"},
        {{"/d/A.PART3.RAR", "/d/a.part2.rar"}, "/d/A.PART3.RAR"},
        {{"/d/x.r00"}, "/d/x.r00"},
        {{"/d/x.r00", "/d/x.r01"}, std::nullopt},
        {{"/d/x.zip.001", "/d/y.zip.002"}, std::nullopt},
        {{"/d/a.part2.rar", "/d/a.zip.002"}, std::nullopt},
        {{"/d/x.zip.001", "/d/notes.txt"}, std::nullopt},
        {{"/d/x.zip"}, std::nullopt},
        {{"/d/x.zip.01"}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppModel::detectMultiPart(c.urls), c.part) << c.urls.front();
}
