/*
 * Builds a row from an archive's path. The texts are computed once, in the constructor, so a later
 * change of the file's size shows only in a newly built row. The caption joins a size read from
 * the file system with a folder text that is worked out from strings alone.
 */
#include "home/RecentRow.h"

#include "AppFolders.h"
#include "ByteFormatter.h"
#include "PathText.h"
#include "components/ElidedLabel.h"
#include "components/FileIcon.h"
#include "components/TextStyle.h"

#include <QDir>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

constexpr qreal iconSize = 26;

// stat() follows symbolic links, so a link shows its target's size.
QString sizeText(const fs::path& url) {
    struct stat attributes {};
    if (::stat(url.c_str(), &attributes) != 0)
        return QObject::tr("Unavailable");
    return Platform::byteFormatter().string(attributes.st_size);
}

// `path` with its leading folder `prefix` (whole components only) replaced by `replacement`.
QString replacePrefix(const QString& path, const QString& prefix, const QString& replacement) {
    // An empty prefix would match every absolute path and turn "/tmp" into "~/tmp"; a root prefix
    // would turn "/" into "~".
    if (prefix.isEmpty() || prefix == QStringLiteral("/"))
        return path;
    if (path == prefix)
        return replacement;
    // The added slash keeps "/home/ab" from matching "/home/a". mid() keeps that slash, so
    // "/home/a/Desktop" becomes "~/Desktop".
    if (path.startsWith(prefix + QLatin1Char('/')))
        return replacement + path.mid(prefix.size());
    return path;
}

} // namespace

RecentRow::RecentRow(const fs::path& url, QWidget* parent)
    : QWidget(parent), icon_(new FileIcon(Platform::fileNameText(url), false, iconSize, this)),
      name_(new ElidedLabel(Platform::fileNameText(url), this)),
      subtitle_(new ElidedLabel(subtitle(url), this)) {
    name_->setElideMode(Qt::ElideMiddle);
    subtitle_->setElideMode(Qt::ElideMiddle);
    setTextStyle(subtitle_, TextStyle::caption);
    subtitle_->setTint(Tint::secondary);

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    texts->addWidget(name_);
    texts->addWidget(subtitle_);

    auto* row = new QHBoxLayout(this);
    row->setSpacing(12);
    row->setContentsMargins(8, 5, 8, 5);
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    row->addLayout(texts, 1);
}

QString RecentRow::subtitle(const fs::path& url) {
    const QString folder = folderText(Platform::pathText(url.parent_path()),
                                      Platform::pathText(documentsFolder()), QDir::homePath());
    return sizeText(url) + QStringLiteral(" · ") + folder;
}

QString RecentRow::folderText(const QString& folder, const QString& documents, const QString& home) {
    // Documents go first because they usually lie in the home folder: once "/home/a/Documents/x"
    // had become "~/Documents/x", the documents prefix would no longer match.
    return replacePrefix(replacePrefix(folder, documents, QStringLiteral("Ombrix")), home,
                         QStringLiteral("~"));
}
