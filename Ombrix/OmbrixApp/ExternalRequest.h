#pragma once

#include <QByteArray>

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

// What reaches the application from outside: files opened from the file manager or named on the
// command line (an open event), or one of the three services with the files selected for it. A second
// start of the application hands its request to the running instance in the wire form below.
struct ExternalRequest {
    enum class Kind : quint8 { openFiles, compressFiles, extractHere, openArchive };

    Kind kind = Kind::openFiles;
    std::vector<std::filesystem::path> files;

    bool operator==(const ExternalRequest&) const = default;
};

// The service that the command line names: "compressFiles", "extractHere" or "openArchive".
std::optional<ExternalRequest::Kind> serviceKind(std::string_view name);

// The request as one message on the instance socket (file names as raw bytes, so that any name on disk
// survives the trip).
QByteArray encodeRequest(const ExternalRequest& request);

// The request read back from a message; none when the bytes are not exactly one well-formed message.
std::optional<ExternalRequest> decodeRequest(const QByteArray& message);

// The request with only the files that the application may act on: absolute paths of items that exist
// on the local disk, in their order. Anything else a request names is ignored.
ExternalRequest withExistingFilesOnly(ExternalRequest request);

// The files of the request that withExistingFilesOnly leaves out, in their order.
std::vector<std::filesystem::path> missingFiles(const ExternalRequest& request);
