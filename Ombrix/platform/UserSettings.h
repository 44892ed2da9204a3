#pragma once

#include <QByteArray>
#include <QList>
#include <QSettings>
#include <QString>

#include <memory>

namespace Platform {

// The user's settings store (organisation and application "Ombrix").
std::unique_ptr<QSettings> openUserSettings();

// The array of data blobs stored under `key`. A missing key, a value that is not an array, or an array
// holding anything but data blobs reads as the empty list.
QList<QByteArray> readDataArray(const QString& key);

// Stores `blobs` under `key`, replacing what was there.
void writeDataArray(const QString& key, const QList<QByteArray>& blobs);

} // namespace Platform
