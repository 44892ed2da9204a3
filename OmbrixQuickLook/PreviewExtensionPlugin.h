#pragma once

#include "PreviewingController.h"

#include <QObject>

// The plug-in's root object, created by the host's QPluginLoader: makes PreviewViewController, the
// principal class named in the plug-in's metadata.
class PreviewExtensionPlugin : public QObject, public PreviewExtension {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID PreviewExtension_iid FILE "OmbrixQuickLook.json")
    Q_INTERFACES(PreviewExtension)

public:
    std::unique_ptr<PreviewingController> makePreviewingController() override;
};
