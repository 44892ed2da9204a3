#pragma once

// Brings the application to the front: its visible windows are restored when minimised, raised and
// the first one activated. Main thread only.
void bringApplicationToFront();
