#pragma once

#include "PreviewingController.h"

#include <QPluginLoader>
#include <QStringList>

// Finds and loads the preview plug-in. Where it looks, in order:
// - the file named by the environment variable OMBRIX_QUICKLOOK_PLUGIN (when set, the only place);
// - the installed plug-in, relative to the running program (bin/../lib/ombrix/);
// - the plug-in in the build tree the program was built in.
// The plug-in stays loaded for the life of the process; its controllers must be gone before exit.
class PreviewPluginLoader {
public:
    static QStringList candidatePaths();

    // Loads the first candidate that exists and casts its root object to PreviewExtension. On failure
    // returns false and errorString() says why.
    bool load();

    PreviewExtension* extension() const { return extension_; } // null until loaded; owned by the plug-in
    QString fileName() const { return loader_.fileName(); }
    QString errorString() const { return error_; }

private:
    QPluginLoader loader_;
    PreviewExtension* extension_ = nullptr;
    QString error_;
};
