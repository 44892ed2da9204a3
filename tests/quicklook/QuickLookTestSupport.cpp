/*
 * Supplies the preview tests with file URLs, archive settings, listed paths and archives of
 * extreme size or depth. The two writers hand a Python script to the shell, run it in the caller's
 * folder, and return bare file names for the caller to join to that folder.
 */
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

// Keeps the order of the listing, so a test can compare against an ordered list.
QStringList entryPaths(const PeekListing& listing) {
    QStringList paths;
    for (const PeekEntry& entry : listing.entries)
        paths.append(entry.path);
    return paths;
}

std::vector<std::string> writeDeepNameArchives(const std::filesystem::path& folder) {
    // At depth 8000 the name has 2 * 8000 + 1 = 16001 bytes, at 200000 it has 400001; both exceed
    // the tar header's fields, so the pax format carries them in an extended header. The ZIP stays
    // at 8000 because its name length field has 16 bits, at most 65535.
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

std::vector<std::string> writeHeaderBombs(const std::filesystem::path& folder) {
    // Each piece is compressed as it comes, and the lists repeat one 1 MiB object 512 times, so
    // the script need not hold the 512 MiB it writes. The cpio name size is big + 1 for its
    // closing NUL; 110 header bytes plus that name leave 3 over a multiple of 4, hence one byte of
    // padding.
    const std::string script = R"(
import struct, zlib
def gzip_of(name, pieces):
    c = zlib.compressobj(6, zlib.DEFLATED, 31)
    with open(name, 'wb') as out:
        for piece in pieces:
            out.write(c.compress(piece))
        out.write(c.flush())
def newc(namesize, mode):
    fields = [1, mode, 0, 0, 1, 0, 0, 0, 0, 0, 0, namesize, 0]
    return b'070701' + b''.join(b'%08X' % v for v in fields)
def ar_member(name, size):
    return (name.ljust(16) + b'0'.ljust(12) + b'0'.ljust(6) + b'0'.ljust(6) + b'100644'.ljust(8)
            + str(size).encode().ljust(10) + bytes([96, 10]))
big = 512 << 20
mib = 1 << 20
trailer = newc(11, 0) + b'TRAILER!!!\0'
gzip_of('name.cpio.gz', [newc(big + 1, 0o100644)] + [b'a/' * (mib // 2)] * (big // mib)
        + [b'\0' + bytes(-(110 + big + 1) % 4), trailer, bytes(-len(trailer) % 4)])
gzip_of('table.a.gz', [b'!<arch>\n' + ar_member(b'//', big)] + [b'n' * mib] * (big // mib)
        + [ar_member(b'small.txt/', 4) + b'abc\n'])
files = 2000000
toc = zlib.compressobj(9)
body = [toc.compress(b'<xar><toc>')]
record = b'<file id="7"><name>f</name><type>file</type></file>' * 1000
body += [toc.compress(record) for _ in range(files // 1000)]
body += [toc.compress(b'</toc></xar>'), toc.flush()]
body = b''.join(body)
with open('toc.xar', 'wb') as out:
    out.write(b'xar!' + struct.pack('>HHQQI', 28, 1, len(body), 22 + 52 * files, 0) + body)
)";
    const testsupport::CommandResult made = testsupport::run(
        "cd " + testsupport::shellQuoted(folder) + " && python3 -c " + testsupport::shellQuoted(script));
    EXPECT_EQ(made.exitCode, 0) << made.output;
    return {"name.cpio.gz", "table.a.gz", "toc.xar"};
}

} // namespace quicklooktest
