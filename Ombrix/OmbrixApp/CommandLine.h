#pragma once

#include "ExternalRequest.h"

#include <filesystem>
#include <string>
#include <vector>

// The application's command line:
//   Ombrix [FILE...]                                              open the files (an open event)
//   Ombrix --service compressFiles|extractHere|openArchive FILE...  run a service on the files
//   Ombrix --help | --version
// Everything after the service's name (and an optional "--" there), or after "--", is a file, even when
// it begins with "-".
// Relative names are made absolute against `workingFolder`; "file:" URLs name local files.
struct CommandLine {
    enum class Action { run, help, version, usageError };

    Action action = Action::run;
    ExternalRequest request; // for run
    std::string error;       // for usageError

    static CommandLine parse(const std::vector<std::string>& arguments,
                             const std::filesystem::path& workingFolder);
    static std::string usage();
};
