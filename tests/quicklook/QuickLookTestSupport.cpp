#include "QuickLookTestSupport.h"

#include "PeekListing.h"

#include <gtest/gtest.h>

namespace quicklooktest {

QUrl fileUrl(const std::filesystem::path& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path.string()));
}

testsupport::ArchiveSpec archiveSpec(std::string format, std::string filter, std::string options,
                                     std::string passphrase) {
    testsupport::ArchiveSpec spec;
    spec.format = std::move(format);
    spec.filter = std::move(filter);
    spec.options = std::move(options);
    spec.passphrase = std::move(passphrase);
    return spec;
}

QStringList entryPaths(const PeekListing& listing) {
    QStringList paths;
    for (const PeekEntry& entry : listing.entries)
        paths.append(entry.path);
    return paths;
}

std::vector<std::string> writeDeepNameArchives(const std::filesystem::path& folder) {
    const std::string script = R"(
import tarfile, zipfile
for name, depth in (('deep8k.tar.gz', 8000), ('deep200k.tar.gz', 200000)):
    with tarfile.open(name, 'w:gz', format=tarfile.PAX_FORMAT) as t:
        t.addfile(tarfile.TarInfo('a/' * depth + 'a'))
with zipfile.ZipFile('deep.zip', 'w') as z:
    z.writestr('a/' * 8000 + 'a', '')
)";
    const testsupport::CommandResult made = testsupport::run(
        "cd " + testsupport::shellQuoted(folder) + " && python3 -c " + testsupport::shellQuoted(script));
    EXPECT_EQ(made.exitCode, 0) << made.output;
    return {"deep8k.tar.gz", "deep200k.tar.gz", "deep.zip"};
}

} // namespace quicklooktest
