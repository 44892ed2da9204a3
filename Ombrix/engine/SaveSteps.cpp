/*
 * Holds one process-wide callback, built empty on first use, for reports to call.
 */
#include "SaveSteps.h"

#include <utility>

namespace ArchiveEngine {
namespace {

SaveStepObserver& observer() {
    static SaveStepObserver current;
    return current;
}

} // namespace

void observeSaveSteps(SaveStepObserver observer) {
    // Qualified because the parameter hides the function's name.
    ArchiveEngine::observer() = std::move(observer);
}

void reportSaveStep(SaveStep step, int fd) {
    if (const SaveStepObserver& current = observer())
        current(step, fd);
}

} // namespace ArchiveEngine
