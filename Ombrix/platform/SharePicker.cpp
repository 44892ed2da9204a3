#include "SharePicker.h"

namespace Platform {
namespace {
SharePicker* installedSharePicker = nullptr; // not owned; main thread only
} // namespace

SharePicker* sharePicker() {
    return installedSharePicker;
}
void setSharePicker(SharePicker* picker) {
    installedSharePicker = picker;
}

} // namespace Platform
