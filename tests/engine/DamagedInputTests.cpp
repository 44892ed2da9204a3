#include "ArchiveError.h"
#include "Extract.h"
#include "IntegrityTest.h"
#include "TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace testsupport;
using testing::ElementsAre;

namespace {

// Runs a python3 script that writes its fixture into the folder given as its first argument.
void runPython(const fs::path& folder, const std::string& script) {
    writeFile(folder / "make.py", script);
    const auto made = run("cd " + shellQuoted(folder) + " && python3 make.py");
    ASSERT_EQ(made.exitCode, 0) << made.output;
}

} // namespace

// A pax attribute longer than libarchive accepts is dropped with a warning; the entry is still read,
// and the warning is reported with it instead of being lost.
TEST(HeaderWarningTest, ReachesExtractionWarningsAndTheTestReport) {
    if (!hasTool("python3"))
        GTEST_SKIP() << "python3 missing";
    TempDir dir;
    runPython(dir.path(), R"(
import io, tarfile
with tarfile.open('pax.tar', 'w', format=tarfile.PAX_FORMAT) as tar:
    for name, data, comment in (('big.txt', b'hello world\n', 'x' * 1000000), ('after.txt', b'after\n', None)):
        info = tarfile.TarInfo(name)
        info.size = len(data)
        if comment:
            info.pax_headers = {'comment': comment}
        tar.addfile(info, io.BytesIO(data))
)");
    const fs::path archive = dir / "pax.tar";
    const std::string warning = "big.txt: Rejecting pax extended attribute > 1MB";

    const ExtractResult extracted = ArchiveEngine::extract(archive, dir / "out");
    EXPECT_THAT(extracted.warnings, ElementsAre(warning));
    EXPECT_EQ(extracted.files, 2);
    EXPECT_EQ(readFile(dir / "out" / "after.txt"), "after\n");

    const TestResult tested = ArchiveEngine::test(archive);
    EXPECT_THAT(tested.errors, ElementsAre(warning));
    EXPECT_EQ(tested.files, 2);
}
