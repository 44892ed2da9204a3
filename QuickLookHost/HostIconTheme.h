#pragma once

// Makes the desktop's freedesktop icon theme available to the plug-in. When the platform names no
// theme that has the basic icons (the offscreen platform, a bare X session), the XDG icon folders are
// searched and Adwaita is used.
void useDesktopIconTheme();
