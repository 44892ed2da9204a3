/*
 * Turns the argument list into an action together with its request or its error text. parse
 * expects the list without the program's name, checks its first entry for help, version or a
 * service, and reads the remaining entries as files through absoluteFile.
 */
#include "CommandLine.h"

#include "FileUrl.h"

#include <QUrl>

#include <cstddef>

namespace fs = std::filesystem;

namespace {

CommandLine usageError(std::string message) {
    CommandLine line;
    line.action = CommandLine::Action::usageError;
    line.error = std::move(message);
    return line;
}

// Resolves "." and ".." by text alone, without following symbolic links: from /home/a,
// "../b/./c.zip" becomes /home/b/c.zip.
fs::path absoluteFile(const std::string& argument, const fs::path& workingFolder) {
    fs::path file(argument);
    if (argument.starts_with("file:"))
        file = Platform::pathFromFileUrl(QUrl(QString::fromStdString(argument)));
    // Joined to the working folder, an empty name would mean the folder itself; returned empty, it
    // is skipped by parse.
    if (file.empty())
        return file;
    return (file.is_absolute() ? file : workingFolder / file).lexically_normal();
}

} // namespace

CommandLine CommandLine::parse(const std::vector<std::string>& arguments, const fs::path& workingFolder) {
    CommandLine line;
    // Help, version and service count only in first place: "a.zip --help" ends as an unknown
    // option.
    size_t next = 0;
    bool filesOnly = false;
    if (next < arguments.size() && (arguments[next] == "--help" || arguments[next] == "-h")) {
        line.action = Action::help;
        return line;
    }
    if (next < arguments.size() && arguments[next] == "--version") {
        line.action = Action::version;
        return line;
    }
    if (next < arguments.size() && arguments[next] == "--service") {
        if (next + 1 >= arguments.size())
            return usageError("--service needs a service name");
        const auto kind = serviceKind(arguments[next + 1]);
        if (!kind)
            return usageError("unknown service: " + arguments[next + 1]);
        line.request.kind = *kind;
        next += 2;
        if (next < arguments.size() && arguments[next] == "--")
            ++next;
        // From here even a second "--" is taken as a file name.
        filesOnly = true;
    }
    for (; next < arguments.size(); ++next) {
        const std::string& argument = arguments[next];
        if (!filesOnly && argument == "--") {
            filesOnly = true;
            continue;
        }
        // A lone "-" is not an option and passes as a file name.
        if (!filesOnly && argument.starts_with("-") && argument.size() > 1)
            return usageError("unknown option: " + argument);
        if (fs::path file = absoluteFile(argument, workingFolder); !file.empty())
            line.request.files.push_back(std::move(file));
    }
    return line;
}

std::string CommandLine::usage() {
    return "Usage: Ombrix [FILE...]\n"
           "       Ombrix --service compressFiles|extractHere|openArchive [--] FILE...\n"
           "\n"
           "Opens archives, or runs one of the file-manager services on the files. When Ombrix is\n"
           "already running, the request goes to the running application.\n";
}
