#pragma once

// A private folder for one fuzz input, removed with its files when the input is done.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

class InputFolder {
public:
    // `target` names the fuzzer in the folder's name ("ombrix-fuzz-<target>-XXXXXX").
    explicit InputFolder(std::string_view target) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / ("ombrix-fuzz-" + std::string(target) + "-XXXXXX"))
                .string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        path_ = pattern;
    }
    ~InputFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    InputFolder(const InputFolder&) = delete;
    InputFolder& operator=(const InputFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};
