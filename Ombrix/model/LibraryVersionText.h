#pragma once

#include <QString>

// The archive library's name and version as the application shows it ("libarchive 3.7.4"), read once
// from the library. Thread-safe.
QString libraryVersionText();
