#pragma once

#include "PreviewingController.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

class QUrl;

// The plug-in's previewing controller. It keeps no state of its own: what it shows lives in its view.
// Lives on the GUI thread.
class PreviewViewController : public QObject, public PreviewingController {
    Q_OBJECT

public:
    explicit PreviewViewController(QObject* parent = nullptr);
    ~PreviewViewController() override;

    void loadView() override; // a new plain view of 640 by 480 at the origin
    QWidget* view() override;
    QSize preferredContentSize() const override { return preferredContentSize_; }

    // Copies `completion` and returns at once; preparePreview runs later from the GUI thread's event
    // loop (unless the controller is gone by then), then `completion` gets no error, or the error of
    // preparePreview.
    void preparePreviewOfFileAtURL(const QUrl& url, PreviewCompletion completion) override;

    // Reads the archive, logs one line and installs a new PeekView in the view, replacing what it held.
    // An archive that cannot be read is shown in the view, never reported as an error; a file that
    // cannot be read at all is: a pipe, socket or device, not even opened, with
    // std::runtime_error("“name” is not a regular file."), and a path that leads to no file, a folder or
    // a file the system does not let this process read with the system's reason ("Cannot open archive:
    // No such file or directory", "Cannot open archive: Permission denied").
    void preparePreview(const QUrl& url);

private:
    QPointer<QWidget> view_; // owned, unless a host's widget that it was embedded in deleted it first
    QSize preferredContentSize_;
};
