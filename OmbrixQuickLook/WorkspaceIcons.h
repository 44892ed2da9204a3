#pragma once

#include <QIcon>
#include <QString>

// The desktop's icons of content types: the theme icon of a MIME type, or the style's generic file or
// folder icon when the theme has none.
namespace WorkspaceIcons {

QIcon folder();
QIcon zipArchive();
// The type made from the name's extension, or plain data when the name says nothing.
QIcon forFileName(const QString& fileName);

} // namespace WorkspaceIcons
