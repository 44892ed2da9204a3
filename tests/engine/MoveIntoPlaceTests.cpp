#include "ArchiveError.h"
#include "Create.h"
#include "EngineSetup.h"
#include "EngineTestSupport.h"
#include "SaveStepObservers.h"
#include "Rewrite.h"
#include "TempOutput.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>
#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace testsupport;

namespace {

constexpr uid_t nobody = 65534;
constexpr gid_t nogroup = 65534;

const WriterSpec zipSpec{OutFormat::zip, 0, std::nullopt, ZipEncryption::aes256};

struct stat statOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st;
}

// The access ACL of a file as getfacl lists it, without its header.
std::string aclOf(const fs::path& path) {
    return run("getfacl -cpn " + shellQuoted(path)).output;
}

bool isRoot() {
    return ::geteuid() == 0;
}

// Runs `step` in a child process that has become `uid`:`gid` (without supplementary groups), as a user
// without privileges would; returns what the step threw, as text ("" when it succeeded).
std::string asUser(uid_t uid, gid_t gid, const std::function<void()>& step) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return "(no pipe)";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        std::string failure;
        if (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 || ::setresuid(uid, uid, uid) != 0) {
            failure = "(cannot change user)";
        } else {
            try {
                step();
            } catch (const std::exception& error) {
                failure = error.what();
            }
        }
        [[maybe_unused]] const ssize_t written = ::write(pipeFds[1], failure.data(), failure.size());
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string failure;
    char buffer[512];
    for (ssize_t got; (got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        failure.append(buffer, static_cast<size_t>(got));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child < 0 ? "(no child)" : failure;
}

// Lets every user pass through the folders above `folder` (the test run's private folders among them).
void openPathTo(const fs::path& folder) {
    for (fs::path above = folder.parent_path(); above != above.root_path(); above = above.parent_path()) {
        const struct stat st = statOf(above);
        if (st.st_uid == ::geteuid() && (st.st_mode & S_IXOTH) == 0)
            ::chmod(above.c_str(), (st.st_mode & 07777) | S_IXOTH);
    }
}

class MoveIntoPlaceTest : public ::testing::Test {
protected:
    MoveIntoPlaceTest() { ArchiveEngine::localeOnce(); }

    // Deletes nothing, adds a folder: the archive is replaced by a new file.
    void edit(const fs::path& archive) {
        ArchiveEngine::rewrite(archive, archive, zipSpec, std::nullopt, {.newFolders = {"added"}}, {}, {},
                               temp.path());
    }
    // The folders an archive is edited in: beside the temporary folder (the new file is renamed over
    // the archive) and, where a tmpfs can be mounted, on another disk (it is copied in beside the
    // archive first).
    std::vector<std::pair<const char*, fs::path>> places() const {
        std::vector<std::pair<const char*, fs::path>> out = {{"renamed into place", dir.path()}};
        if (otherDisk.mounted())
            out.emplace_back("copied in from another disk", otherDisk.path());
        return out;
    }

    TempDir dir;
    TempDir temp;
    SmallFileSystem otherDisk{"4m"};
};

// A folder that takes no new name, on a disk too full for the edited archive: the in-place copy would
// stop half-way and leave a truncated archive, so nothing is written at all. The same for a new
// archive written over an existing one.
TEST_F(MoveIntoPlaceTest, AnInPlaceSaveThatCannotFitLeavesTheArchiveAsItWas) {
    SmallFileSystem full("1m");
    if (!full.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here";
    const fs::path folder = full.path() / "locked";
    const fs::path archive = folder / "big.zip";
    fs::create_directories(folder);
    writeArchive(archive, {Entry::file("old.bin", randomBytes(600 << 10, 1))}, spec("zip", "", "zip:compression=store"));
    writeFile(dir / "more" / "one.bin", randomBytes(600 << 10, 2));
    writeFile(dir / "more" / "two.bin", randomBytes(600 << 10, 3));
    const std::string before = readFile(archive);
    const ImmutableFolder immutable(folder);
    if (!immutable.made())
        GTEST_SKIP() << "cannot make a folder on a tmpfs immutable here";

    const std::pair<const char*, std::function<void()>> writes[] = {
        {"edit",
         [&] {
             ArchiveEngine::rewrite(archive, archive, zipSpec, std::nullopt, {.adds = {dir / "more"}}, {}, {},
                                    temp.path());
         }},
        {"new archive over it",
         [&] { ArchiveEngine::create({dir / "more"}, archive, zipSpec, false, {}, {}, temp.path()); }},
    };
    for (const auto& [name, write] : writes) {
        SCOPED_TRACE(name);
        EXPECT_EQ(errorOf(write).message(), "There isn’t enough space to save “big.zip” in place.");
        EXPECT_TRUE(readFile(archive) == before);
        EXPECT_EQ(sortedNamesIn(folder), std::vector<std::string>{"big.zip"});
        EXPECT_TRUE(fs::is_empty(temp.path()));
    }
}

// Every way a save puts a file under a name flushes the file's data before it takes the name and the
// folder after, so that a power cut never leaves an empty or partly written archive there; a save in
// place (the folder takes no new name) flushes the file once the whole of it is written.
TEST_F(MoveIntoPlaceTest, ANewFileReachesTheDiskBeforeItsNameAndTheFolderAfter) {
    writeFile(dir / "in" / "a.txt", "alpha");
    for (const auto& [place, folder] : places()) {
        const fs::path archive = folder / "a.zip";
        const fs::path source = folder / "source.tar";
        writeArchive(source, {Entry::file("s.txt", "from the tar")}, spec("pax"));
        const struct {
            const char* name;
            std::function<void()> save;
            bool inPlace;
        } saves[] = {
            {"new archive under a new name",
             [&] { ArchiveEngine::create({dir / "in"}, archive, zipSpec, false, {}, {}, temp.path()); }, false},
            {"new archive over a name",
             [&] { ArchiveEngine::create({dir / "in"}, archive, zipSpec, false, {}, {}, temp.path()); }, false},
            {"edit", [&] { edit(archive); }, false},
            {"conversion over a name",
             [&] { ArchiveEngine::rewrite(source, archive, zipSpec, std::nullopt, {}, {}, {}, temp.path()); },
             false},
            {"edit in place", [&] { edit(archive); }, true},
        };
        for (const auto& save : saves) {
            SCOPED_TRACE(std::string(place) + ": " + save.name);
            std::optional<ImmutableFolder> locked;
            if (save.inPlace && !locked.emplace(folder).made())
                continue; // no folder can be made to refuse names here
            const FlushRecorder recorder(archive);
            save.save();
            if (!save.inPlace) {
                EXPECT_TRUE(recorder.flushedBeforeItsNameAndFolderAfter());
                continue;
            }
            const ino_t inode = FlushRecorder::inodeAt(archive);
            const auto size = static_cast<off_t>(fs::file_size(archive));
            EXPECT_TRUE(std::ranges::any_of(recorder.flushes(), [&](const RecordedFlush& flush) {
                return flush.step == ArchiveEngine::SaveStep::fileFlushed && flush.flushed == inode &&
                       flush.flushedSize == size;
            })) << "the archive was not flushed once written over";
        }
        EXPECT_EQ(readArchive(archive).size(), 2u) << "the converted entry and the added folder";
    }
}

// The in-place save (the folder takes no new name) opens the archive after the check for another
// program's change. Whoever may rename in the folder swaps the archive meanwhile for a link to a file of
// the editing user, or for a hard link to it: the save is refused, and neither that file nor what was
// swapped in is written.
TEST_F(MoveIntoPlaceTest, AnArchiveSwappedBeforeTheInPlaceSaveIsNeitherFollowedNorWritten) {
    const fs::path folder = dir / "shared";
    const fs::path archive = folder / "a.zip";
    const fs::path important = dir / "important.txt";
    const std::pair<const char*, std::function<void()>> swaps[] = {
        {"a symbolic link", [&] { fs::create_symlink(important, archive); }},
        {"a hard link", [&] { fs::create_hard_link(important, archive); }},
    };
    for (const auto& [name, swapIn] : swaps) {
        SCOPED_TRACE(name);
        fs::create_directories(folder);
        writeArchive(archive, {Entry::file("a.txt", "alpha")});
        writeFile(important, "the user's own file");
        ::chmod(important.c_str(), 0600);
        std::optional<ImmutableFolder> locked(folder);
        if (!locked->made())
            GTEST_SKIP() << "cannot make a folder immutable here";
        bool swapped = false;
        const SaveStepHook swapAtTheOpen([&](ArchiveEngine::SaveStep step, int) {
            if (step != ArchiveEngine::SaveStep::inPlaceOpening || swapped)
                return;
            locked.reset();
            fs::remove(archive);
            swapIn();
            locked.emplace(folder);
            swapped = true;
        });
        EXPECT_EQ(errorOf([&] { edit(archive); }).message(),
                  "“a.zip” was changed by another program while it was being edited. Nothing was saved.");
        ASSERT_TRUE(swapped);
        locked.reset();
        EXPECT_EQ(readFile(important), "the user's own file");
        if (fs::is_symlink(archive))
            EXPECT_EQ(fs::read_symlink(archive), important);
        else
            EXPECT_EQ(fs::hard_link_count(important), 2u);
        EXPECT_TRUE(fs::is_empty(temp.path()));
        fs::remove_all(folder);
    }
}

// Run as root: an archive of another user keeps its owner and group, and its mode.
TEST_F(MoveIntoPlaceTest, AReplacedArchiveKeepsItsOwnerAndGroup) {
    if (!isRoot())
        GTEST_SKIP() << "only root can give a file to another user";
    for (const auto& [name, folder] : places()) {
        SCOPED_TRACE(name);
        const fs::path archive = folder / "theirs.zip";
        writeArchive(archive, {Entry::file("a.txt", "alpha")});
        ASSERT_EQ(::chown(archive.c_str(), nobody, nogroup), 0);
        ASSERT_EQ(::chmod(archive.c_str(), 0600), 0);
        const ino_t oldInode = statOf(archive).st_ino;
        edit(archive);
        const struct stat after = statOf(archive);
        EXPECT_NE(after.st_ino, oldInode) << "replaced, not written over";
        EXPECT_EQ(after.st_uid, nobody);
        EXPECT_EQ(after.st_gid, nogroup);
        EXPECT_EQ(after.st_mode & 07777, 0600u);
        EXPECT_EQ(readArchive(archive).size(), 2u);
        EXPECT_EQ(sortedNamesIn(folder), std::vector<std::string>{"theirs.zip"});
    }
}

// An archive with an ACL that denies its group what the mode seems to grant, and a user attribute: both
// stay as they were (the ACL compared as getfacl lists it).
TEST_F(MoveIntoPlaceTest, AReplacedArchiveKeepsItsAclAndExtendedAttributes) {
    if (!hasTool("setfacl") || !hasTool("getfacl") || !hasTool("setfattr") || !hasTool("getfattr"))
        GTEST_SKIP() << "setfacl, getfacl, setfattr or getfattr missing (Debian packages acl and attr)";
    int checked = 0;
    for (const auto& [name, folder] : places()) {
        SCOPED_TRACE(name);
        const fs::path archive = folder / "shared.zip";
        writeArchive(archive, {Entry::file("a.txt", "alpha")});
        ::chmod(archive.c_str(), 0600);
        if (run("setfacl -m u:1000:rw,g::--- " + shellQuoted(archive)).exitCode != 0 ||
            run("setfattr -n user.tag -v 1 " + shellQuoted(archive)).exitCode != 0)
            continue; // this file system keeps no ACL or no user attribute
        ++checked;
        const std::string acl = aclOf(archive);
        ASSERT_NE(acl.find("user:1000:rw-"), std::string::npos) << acl;
        edit(archive);
        EXPECT_EQ(aclOf(archive), acl);
        EXPECT_EQ(statOf(archive).st_mode & 07777, 0660u) << "the group bits show the ACL's mask";
        EXPECT_EQ(run("getfattr --absolute-names --only-values -n user.tag " + shellQuoted(archive)).output, "1");
        EXPECT_EQ(readArchive(archive).size(), 2u);
    }
    if (checked == 0)
        GTEST_SKIP() << "no file system here keeps ACLs and user attributes";
}

// An archive root:4242 0660 whose ACL lets user 4243 read and write it and its group nothing: at no step
// of the save (each attribute the new file takes, its flush) may a member of group 4242 read the new
// file, while the saved archive lets user 4243 read it as before.
TEST_F(MoveIntoPlaceTest, TheNewFileIsNeverReadableByAGroupTheAclShutOut) {
    if (!isRoot())
        GTEST_SKIP() << "needs root to give the archive a group and to read as other users";
    if (!hasTool("setfacl") || !hasTool("getfacl"))
        GTEST_SKIP() << "setfacl or getfacl missing (Debian package acl)";
    constexpr gid_t shutOut = 4242;
    constexpr uid_t named = 4243;
    const auto readsAs = [](uid_t uid, gid_t gid, const fs::path& path) {
        return asUser(uid, gid, [&] {
                   const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
                   if (fd >= 0)
                       throw std::runtime_error("read");
               }) == "read";
    };
    openPathTo(temp / "output");
    int checked = 0;
    for (const auto& [name, folder] : places()) {
        SCOPED_TRACE(name);
        const fs::path archive = folder / "group.zip";
        openPathTo(archive);
        writeArchive(archive, {Entry::file("a.txt", "alpha")});
        ASSERT_EQ(::chown(archive.c_str(), 0, shutOut), 0);
        ASSERT_EQ(::chmod(archive.c_str(), 0660), 0);
        if (run("setfacl -m u:4243:rw,g::---,m::rw " + shellQuoted(archive)).exitCode != 0)
            continue; // this file system keeps no ACL
        ++checked;
        const std::string acl = aclOf(archive);
        ASSERT_FALSE(readsAs(named + 1, shutOut, archive));
        std::vector<ArchiveEngine::SaveStep> readableAt;
        int steps = 0;
        {
            const SaveStepHook watch([&](ArchiveEngine::SaveStep step, int fd) {
                if (step == ArchiveEngine::SaveStep::folderFlushed || fd < 0)
                    return;
                ++steps;
                if (readsAs(named + 1, shutOut, fs::read_symlink("/proc/self/fd/" + std::to_string(fd))))
                    readableAt.push_back(step);
            });
            edit(archive);
        }
        EXPECT_GT(steps, 3);
        EXPECT_TRUE(readableAt.empty()) << readableAt.size() << " steps, the first "
                                        << static_cast<int>(readableAt.front());
        EXPECT_EQ(aclOf(archive), acl);
        EXPECT_FALSE(readsAs(named + 1, shutOut, archive));
        EXPECT_TRUE(readsAs(named, named, archive));
        EXPECT_EQ(readArchive(archive).size(), 2u);
    }
    if (checked == 0)
        GTEST_SKIP() << "no file system here keeps ACLs";
}

// An archive that carries file capabilities, set-user-ID: its new content carries neither (nor any
// other attribute the kernel takes from a file whose content is written).
TEST_F(MoveIntoPlaceTest, FileCapabilitiesAndSetUserIdAreNotPutBackOnNewContent) {
    if (!isRoot())
        GTEST_SKIP() << "only root can give a file capabilities";
    vfs_cap_data capabilities{};
    capabilities.magic_etc = VFS_CAP_REVISION_2 | VFS_CAP_FLAGS_EFFECTIVE;
    capabilities.data[0].permitted = 1u << CAP_NET_RAW;
    int checked = 0;
    for (const auto& [name, folder] : places()) {
        SCOPED_TRACE(name);
        const fs::path archive = folder / "privileged.zip";
        writeArchive(archive, {Entry::file("a.txt", "alpha")});
        ASSERT_EQ(::chmod(archive.c_str(), 04755), 0);
        if (::setxattr(archive.c_str(), "security.capability", &capabilities, XATTR_CAPS_SZ_2, 0) != 0)
            continue; // this file system, or this process, sets no capabilities
        ++checked;
        edit(archive);
        EXPECT_EQ(::getxattr(archive.c_str(), "security.capability", nullptr, 0), -1);
        EXPECT_EQ(errno, ENODATA);
        EXPECT_EQ(statOf(archive).st_mode & 07777, 0755u);
        EXPECT_EQ(readArchive(archive).size(), 2u);
    }
    if (checked == 0)
        GTEST_SKIP() << "no file system here keeps file capabilities";
}

// A user who may not give the new file the old one's group or ACL: the new file is theirs, and its
// group (a group the old file never gave access) gets no more than the old file gave to others; without
// the ACL, the old group bits (the ACL's mask) grant nothing.
TEST_F(MoveIntoPlaceTest, WhereTheGroupOrAclCannotBeKeptTheNewFileIsNoMoreOpen) {
    if (!isRoot())
        GTEST_SKIP() << "needs root to edit as another user";
    if (!hasTool("setfacl") || !hasTool("getfacl"))
        GTEST_SKIP() << "setfacl or getfacl missing (Debian package acl)";
    const fs::path shared = dir / "shared";
    fs::create_directories(shared);
    openPathTo(shared);
    openPathTo(temp.path());
    ::chmod(shared.c_str(), 0777);
    ASSERT_EQ(::chown(temp.path().c_str(), nobody, nogroup), 0);
    const struct {
        const char* name;
        mode_t mode;
        const char* acl; // given to root's archive so that nobody may read and write it
        mode_t expected;
    } cases[] = {
        {"ACL: named user nobody, group denied", 0600, "u:65534:rw,g::---,o::---", 0600},
        {"plain mode: others may write", 0676, nullptr, 0666},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path archive = shared / "root.zip";
        writeArchive(archive, {Entry::file("a.txt", "alpha")});
        ASSERT_EQ(::chmod(archive.c_str(), c.mode), 0);
        if (c.acl) {
            ASSERT_EQ(run("setfacl -m " + std::string(c.acl) + " " + shellQuoted(archive)).exitCode, 0);
        }
        EXPECT_EQ(asUser(nobody, nogroup, [&] { edit(archive); }), "");
        const struct stat after = statOf(archive);
        EXPECT_EQ(after.st_uid, nobody);
        EXPECT_EQ(after.st_gid, nogroup);
        EXPECT_EQ(after.st_mode & 07777, c.expected);
        EXPECT_EQ(aclOf(archive).find("user:65534"), std::string::npos) << "no ACL without its group";
        EXPECT_EQ(readArchive(archive).size(), 2u);
        fs::remove(archive);
    }
}

// A failed write names the user's file, never the hidden copy staged beside it or the staged file that
// stands for it.
TEST_F(MoveIntoPlaceTest, AFailedMoveNamesTheUsersFile) {
    SmallFileSystem full("1m");
    if (!full.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here";
    const fs::path wanted = full.path() / "r.zip";
    const fs::path staged = ArchiveEngine::hiddenSiblingURL(wanted);
    EXPECT_EQ(ArchiveEngine::visiblePath(staged), wanted);
    EXPECT_EQ(ArchiveEngine::visiblePath(ArchiveEngine::hiddenSiblingURL(staged)), wanted);
    EXPECT_EQ(ArchiveEngine::visiblePath(wanted), wanted);
    writeFile(dir / "big.bin", randomBytes(2 << 20));
    try {
        ArchiveEngine::create({dir / "big.bin"}, staged, zipSpec, false, {}, {}, temp.path());
        ADD_FAILURE() << "a 2 MiB archive fitted on a 1 MiB disk";
    } catch (const fs::filesystem_error& error) {
        EXPECT_EQ(error.code(), std::errc::no_space_on_device);
        EXPECT_EQ(error.path1(), wanted);
        EXPECT_TRUE(error.path2().empty());
    }
    EXPECT_TRUE(fs::is_empty(full.path()));
    EXPECT_TRUE(fs::is_empty(temp.path()));
}

} // namespace
