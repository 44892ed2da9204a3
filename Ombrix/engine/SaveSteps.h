#pragma once

#include <functional>

namespace ArchiveEngine {

// The moments at which a save puts a file on disk, for tests to watch (the order of flushes and
// renames, who may read a new file at each step) or to act at (a file swapped between a check and an
// open). The program never sets an observer; without one, reporting a step does nothing.
enum class SaveStep {
    fileFlushed,     // a file's data reached the disk; `fd` is that file
    folderFlushed,   // a folder's names reached the disk; `fd` is that folder
    attributeSet,    // a new file took one more attribute of the file it replaces; `fd` is the new file
    inPlaceOpening,  // the checked destination is about to be opened to be written over; `fd` is -1
};

using SaveStepObserver = std::function<void(SaveStep step, int fd)>;

// Sets the observer that every later step is reported to, on the thread that takes the step; an empty
// one removes it. For tests: set it only while no save runs.
void observeSaveSteps(SaveStepObserver observer);

// Reports `step` of the file or folder open as `fd` to the observer, if one is set.
void reportSaveStep(SaveStep step, int fd);

} // namespace ArchiveEngine
