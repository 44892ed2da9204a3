#pragma once

// The contract between the preview host and the preview plug-in, the only header they share.
// The host loads the plug-in with QPluginLoader, casts its root object to PreviewExtension, asks it for
// a PreviewingController and hands that controller the file to preview. Everything runs on the GUI
// thread; the plug-in never reports a failure to read a file: it shows it in the view.

#include <QSize>
#include <QString>
#include <QUrl>
#include <QtPlugin>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

// Called once, on the GUI thread, when a preparation has finished. An empty error means the view shows
// the preview; a value describes why it could not be prepared.
using PreviewCompletion = std::function<void(const std::optional<QString>& error)>;

// One previewing controller. It owns its view; a host may show the view as a window of its own or embed
// it in one of its widgets. The controller must be destroyed before the plug-in is unloaded.
class PreviewingController {
public:
    virtual ~PreviewingController() = default;

    // Makes a new, empty view of the preferred size, replacing the current one.
    virtual void loadView() = 0;
    // The controller's view; loads it first when there is none yet. Never null.
    virtual QWidget* view() = 0;
    // The size the host should give the view.
    virtual QSize preferredContentSize() const = 0;
    // Returns at once; the preview of the local file `url` is built later on the GUI thread, replacing
    // any earlier preview in the view, and then `completion` is called.
    virtual void preparePreviewOfFileAtURL(const QUrl& url, PreviewCompletion completion) = 0;
};

// The plug-in's root object.
class PreviewExtension {
public:
    virtual ~PreviewExtension() = default;

    // A new controller, owned by the caller.
    virtual std::unique_ptr<PreviewingController> makePreviewingController() = 0;
};

#define PreviewExtension_iid "org.ombrix.Ombrix.QuickLook.PreviewExtension/1.0"
Q_DECLARE_INTERFACE(PreviewExtension, PreviewExtension_iid)
