#pragma once

#include <filesystem>

// The user's Documents folder, decided once on first use (thread-safe). Never empty: the home folder
// stands in when the desktop names no Documents folder.
const std::filesystem::path& documentsFolder();

// Where new archives and extractions go by default: the user's Downloads folder, else documentsFolder.
// Asked afresh at every call.
std::filesystem::path defaultDestinationFolder();
