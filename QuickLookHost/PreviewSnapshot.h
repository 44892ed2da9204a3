#pragma once

#include <QSize>
#include <QString>

class QWidget;

// Lays `view` out at `size` without showing it on screen and saves a picture of it as a PNG file at
// `path`. Returns false when the file cannot be written.
bool savePreviewSnapshot(QWidget* view, QSize size, const QString& path);
