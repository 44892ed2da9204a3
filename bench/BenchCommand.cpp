// One engine operation per invocation, so that bench/run.sh can time it as a whole command next to
// the peer tools (bsdtar, 7zz, zip, unzip) and read its peak memory:
//
//   ombrix-bench list [--no-tree] FILE          lists FILE and builds its folder tree, as opening an
//                                               archive does; prints the entry count
//   ombrix-bench extract FILE DEST              extracts every entry into DEST; prints files and bytes
//   ombrix-bench test FILE                      tests FILE; prints files and bytes, exits 1 on errors
//   ombrix-bench create FORMAT LEVEL OUT SRC…   writes SRC… into OUT; FORMAT is an OutFormat raw value
//                                               (zip, sevenZip, tarXz, …), LEVEL 0 to 9
//   ombrix-bench delete ARCHIVE ENTRYPATH       deletes one entry by rewriting ARCHIVE in place, with
//                                               the writer settings an edit in the application uses
//
// Temporary outputs go next to the destination, so that the final move is a rename and the timing
// does not depend on where the system temporary folder lies. Failures print the engine's error text
// and exit with 1; wrong arguments exit with 2.

#include "ArchiveError.h"
#include "Create.h"
#include "EngineSetup.h"
#include "Extract.h"
#include "FormatProbe.h"
#include "IntegrityTest.h"
#include "Listing.h"
#include "OutFormat.h"
#include "Rewrite.h"

#include <charconv>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Arguments = std::span<char* const>;
constexpr int usageError = 2;

// The folder that receives an operation's temporary output: the destination's own folder.
fs::path folderOf(const fs::path& destination) {
    return fs::absolute(destination).parent_path();
}

int list(Arguments args) {
    const bool buildTree = !(args.size() == 2 && std::string_view(args[0]) == "--no-tree");
    if (args.size() != (buildTree ? 1u : 2u)) {
        return usageError;
    }
    if (!buildTree) {
        std::cout << ArchiveEngine::list(args.back()).items.size() << '\n';
        return 0;
    }
    // As opening an archive makes and keeps them: held until the end, so the peak memory holds both.
    const ArchiveEngine::ListedTree listed = ArchiveEngine::listTree(args.back());
    std::cout << listed.listing.fileCount + listed.listing.folderCount << '\n';
    return 0;
}

int extract(Arguments args) {
    if (args.size() != 2) {
        return usageError;
    }
    const ExtractResult result = ArchiveEngine::extract(args[0], args[1]);
    std::cout << result.files << " files, " << result.bytes << " bytes\n";
    return 0;
}

int test(Arguments args) {
    if (args.size() != 1) {
        return usageError;
    }
    const TestResult result = ArchiveEngine::test(args[0]);
    std::cout << result.files << " files, " << result.bytes << " bytes\n";
    for (const std::string& error : result.errors) {
        std::cerr << error << '\n';
    }
    return result.errors.empty() ? 0 : 1;
}

int create(Arguments args) {
    if (args.size() < 4) {
        return usageError;
    }
    const auto format = outFormatFromRawValue(args[0]);
    const std::string_view levelText = args[1];
    WriterSpec spec;
    const auto [end, error] =
        std::from_chars(levelText.data(), levelText.data() + levelText.size(), spec.level);
    if (!format || error != std::errc() || end != levelText.data() + levelText.size()) {
        return usageError;
    }
    spec.format = *format;
    const fs::path destination = args[2];
    const std::vector<fs::path> sources(args.begin() + 3, args.end());
    const WriteResult result =
        ArchiveEngine::create(sources, destination, spec, false, {}, {}, folderOf(destination));
    std::cout << result.files << " files, " << result.inputBytes << " bytes in, " << result.outputBytes
              << " bytes out\n";
    return 0;
}

int deleteEntry(Arguments args) {
    if (args.size() != 2) {
        return usageError;
    }
    const fs::path archive = args[0];
    const auto spec = ArchiveEngine::rewriteSpec(archive);
    if (!spec) {
        throw ArchiveError::failed("Read-only format: " + archive.string());
    }
    ArchiveEngine::RewriteEdits edits;
    edits.deletes.emplace_back(args[1]);
    edits.keepCompression = true; // as the application edits
    const WriteResult result =
        ArchiveEngine::rewrite(archive, archive, *spec, std::nullopt, edits, {}, {}, folderOf(archive));
    std::cout << result.files << " files, " << result.outputBytes << " bytes out\n";
    return 0;
}

struct Command {
    std::function<int(Arguments)> run;
    std::string_view usage;
};

const std::map<std::string_view, Command>& commands() {
    static const std::map<std::string_view, Command> table = {
        {"list", {list, "list [--no-tree] FILE"}},
        {"extract", {extract, "extract FILE DEST"}},
        {"test", {test, "test FILE"}},
        {"create", {create, "create FORMAT LEVEL OUT SRC..."}},
        {"delete", {deleteEntry, "delete ARCHIVE ENTRYPATH"}},
    };
    return table;
}

int usage() {
    std::cerr << "usage:\n";
    for (const auto& [name, command] : commands()) {
        std::cerr << "  ombrix-bench " << command.usage << '\n';
    }
    return usageError;
}

} // namespace

int main(int argc, char** argv) {
    ArchiveEngine::readLocalTimeZoneOnce();
    const auto command = argc > 1 ? commands().find(argv[1]) : commands().end();
    if (command == commands().end()) {
        return usage();
    }
    try {
        const int status = command->second.run(Arguments(argv + 2, argv + argc));
        return status == usageError ? usage() : status;
    } catch (const ArchiveError& error) {
        std::cerr << "ombrix-bench: " << error.errorDescription() << '\n';
    } catch (const std::exception& error) {
        std::cerr << "ombrix-bench: " << error.what() << '\n';
    }
    return 1;
}
