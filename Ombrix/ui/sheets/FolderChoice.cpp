/*
 * Shows a folder as shortened text while keeping the real path beside it. The panel's result goes
 * through setFolder() too, so the label, the tooltip and folder() change together. No signal
 * announces a change: a sheet reads folder() when it needs the path.
 */
#include "sheets/FolderChoice.h"

#include "FilePanels.h"
#include "PathText.h"
#include "components/ElidedLabel.h"

#include <QDir>
#include <QHBoxLayout>
#include <QPushButton>

namespace fs = std::filesystem;

QString abbreviatedFolderText(const fs::path& path) {
    QString text = Platform::pathText(path);
    const QString home = QDir::homePath();
    // A home folder at the root would turn every separator into "~".
    if (!home.isEmpty() && home != QStringLiteral("/"))
        text.replace(home, QStringLiteral("~"));
    return text;
}

FolderChoice::FolderChoice(const QString& panelTitle, QWidget* parent)
    : QWidget(parent), panelTitle_(panelTitle), path_(new ElidedLabel(this)),
      choose_(new QPushButton(tr("Choose…"), this)) {
    path_->setElideMode(Qt::ElideMiddle);
    path_->setTint(Tint::secondary);
    // Ignoring the label's width hint keeps a long path from widening the sheet; the stretch of 1
    // below gives it the room the button leaves.
    path_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    choose_->setAutoDefault(false);
    connect(choose_, &QPushButton::clicked, this, &FolderChoice::choose);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(path_, 1);
    row->addWidget(choose_);
}

void FolderChoice::setFolder(const fs::path& folder) {
    folder_ = folder;
    path_->setText(abbreviatedFolderText(folder));
    path_->setToolTip(Platform::pathText(folder));
}

void FolderChoice::choose() {
    if (const auto chosen = chooseFolder(panelTitle_, folder_))
        setFolder(*chosen);
}
