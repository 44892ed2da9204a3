#include "AppModel.h"

namespace fs = std::filesystem;

AppModel::AppModel(QObject* parent) : QObject(parent), recents_(QStringLiteral("recents.v1")) {}
AppModel::~AppModel() = default;
AppModel* AppModel::shared() {
    return nullptr;
}
void AppModel::setPendingCreate(std::optional<std::vector<fs::path>>) {}
void AppModel::setPendingExtract(std::optional<fs::path>) {}
void AppModel::open(const fs::path&, std::optional<QString>) {}
void AppModel::closeSession() {}
QCoro::Task<void> AppModel::create(std::vector<fs::path>, CreateRequest) {
    co_return;
}
QCoro::Task<void> AppModel::extract(fs::path, ExtractRequest) {
    co_return;
}
void AppModel::showOpenPanel() {}
void AppModel::showExtractPanel() {}
