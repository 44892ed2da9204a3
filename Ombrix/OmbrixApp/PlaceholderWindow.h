#pragma once

#include <memory>

class QMainWindow;

// A stand-in for the application's main window until the real one (home and archive windows) exists:
// an empty window titled "Ombrix" of 1080 × 680. Replace this file, not its callers' logic, when the
// real window lands.
std::unique_ptr<QMainWindow> makePlaceholderWindow();
