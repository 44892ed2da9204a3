#pragma once

// Brings the application to the front: its visible windows are restored when minimised, raised and
// the first one activated, or the modal window shown, which keeps the keyboard. Main thread only.
void bringApplicationToFront();
