/*
 * Stores lists of byte arrays in the user's settings, opening a new QSettings for each read or
 * write.
 */
#include "UserSettings.h"

#include <QVariant>

namespace Platform {

std::unique_ptr<QSettings> openUserSettings() {
    return std::make_unique<QSettings>("Ombrix", "Ombrix");
}

QList<QByteArray> readDataArray(const QString& key) {
    const QVariant value = openUserSettings()->value(key);
    // A missing key gives an invalid variant, which fails this type test and the next one.
    if (value.typeId() == QMetaType::QByteArrayList)
        return value.value<QByteArrayList>();
    if (value.typeId() != QMetaType::QVariantList)
        return {};
    QList<QByteArray> blobs;
    for (const QVariant& element : value.toList()) {
        // One element of another type discards the whole list, including the blobs already
        // gathered.
        if (element.typeId() != QMetaType::QByteArray)
            return {};
        blobs.append(element.toByteArray());
    }
    return blobs;
}

void writeDataArray(const QString& key, const QList<QByteArray>& blobs) {
    openUserSettings()->setValue(key, QVariant::fromValue(QByteArrayList(blobs)));
}

} // namespace Platform
