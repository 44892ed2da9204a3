/*
 * Each call makes a separate controller that shares nothing with earlier ones.
 */
#include "PreviewExtensionPlugin.h"

#include "PreviewViewController.h"

std::unique_ptr<PreviewingController> PreviewExtensionPlugin::makePreviewingController() {
    return std::make_unique<PreviewViewController>();
}
