#include "ArchiveActions.h"

#include "AppModel.h"

namespace fs = std::filesystem;

ArchiveActions::ArchiveActions(std::shared_ptr<ArchiveSession> session, AppModel& model, QObject* parent)
    : QObject(parent), session_(std::move(session)), model_(&model) {}
void ArchiveActions::setExtractTarget(std::optional<ExtractTarget>) {}
void ArchiveActions::setShowInfo(bool) {}
void ArchiveActions::setTestSheet(std::optional<TestSheet>) {}
void ArchiveActions::setShowConvert(bool) {}
void ArchiveActions::setPreviewURL(std::optional<fs::path>) {}
QCoro::Task<void> ArchiveActions::open(NodeRef) {
    co_return;
}
QCoro::Task<void> ArchiveActions::openWithDefaultApp(NodeRef) {
    co_return;
}
void ArchiveActions::report(const ExtractResult&, const fs::path&, bool) {}
QCoro::Task<void> ArchiveActions::extractHere() {
    co_return;
}
QCoro::Task<void> ArchiveActions::deleteNodes(NodeRefs) {
    co_return;
}
QCoro::Task<void> ArchiveActions::rename(NodeRef) {
    co_return;
}
QCoro::Task<void> ArchiveActions::newFolder(std::string) {
    co_return;
}
QCoro::Task<void> ArchiveActions::add(std::vector<fs::path>, std::string) {
    co_return;
}
QCoro::Task<void> ArchiveActions::test() {
    co_return;
}
QCoro::Task<void> ArchiveActions::convert(CreateRequest) {
    co_return;
}
