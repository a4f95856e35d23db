#pragma once
// The icons of the module's buttons, one of each kind while the module is
// loaded. Every QIcon made anew keys its pixmaps afresh in the application's
// pixmap cache, so screens opened all day long would keep filling it; shared
// icons are drawn from the same entries each time.
#include <QIcon>
#include <QStyle>

// The application style's icon of that kind.
QIcon moduleIcon(QStyle::StandardPixmap which);
// The filter panel's search and clear glyphs.
QIcon searchGlyphIcon();
QIcon clearGlyphIcon();

// Lets the icons go; the module is being unloaded.
void releaseModuleIcons();
