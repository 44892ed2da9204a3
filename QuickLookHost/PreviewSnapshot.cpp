/*
 * Shows the view off screen so that Qt lays it out, then grabs it; attribute and size stay set
 * afterwards.
 */
#include "PreviewSnapshot.h"

#include <QCoreApplication>
#include <QPixmap>
#include <QWidget>

bool savePreviewSnapshot(QWidget* view, QSize size, const QString& path) {
    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->resize(size);
    view->show();
    QCoreApplication::processEvents(); // lets the pending layout requests run
    return view->grab().save(path, "PNG");
}
