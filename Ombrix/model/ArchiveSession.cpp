#include "ArchiveSession.h"

namespace fs = std::filesystem;

std::shared_ptr<ArchiveSession> ArchiveSession::create(fs::path url, std::optional<QString> displayName, UIBus& bus) {
    return std::shared_ptr<ArchiveSession>(new ArchiveSession(std::move(url), std::move(displayName), bus));
}

ArchiveSession::ArchiveSession(fs::path url, std::optional<QString> displayName, UIBus& bus)
    : id_(QUuid::createUuid()), url_(std::move(url)), bus_(&bus), root_(Node::build({})) {
    displayName_ = displayName ? *displayName : QString::fromStdString(url_.filename().string());
}

ArchiveSession::~ArchiveSession() = default;

bool ArchiveSession::canEdit() const { return false; }
bool ArchiveSession::isInTempRoot() const { return false; }
QCoro::Task<void> ArchiveSession::load() { co_return; }
QCoro::Task<std::optional<ExtractResult>> ArchiveSession::extract(fs::path, std::optional<NodeRefs>, std::string,
                                                                  OverwriteMode) { co_return std::nullopt; }
QCoro::Task<std::optional<std::vector<fs::path>>> ArchiveSession::extractForPreview(NodeRefs) { co_return std::nullopt; }
QCoro::Task<std::optional<TestResult>> ArchiveSession::test() { co_return std::nullopt; }
QCoro::Task<std::optional<WriteResult>> ArchiveSession::convert(fs::path, WriterSpec) { co_return std::nullopt; }
QCoro::Task<std::optional<WriterSpec>> ArchiveSession::editSpec() { co_return std::nullopt; }
QCoro::Task<bool> ArchiveSession::modify(QString, std::vector<std::string>, std::map<std::string, std::string>,
                                         std::vector<fs::path>, std::string, std::vector<std::string>) { co_return false; }
void ArchiveSession::close() { closed_ = true; }
