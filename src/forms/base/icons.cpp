#include "forms/base/icons.h"

#include "forms/base/frmvpreq.h"

#include <QApplication>
#include <QHash>
#include <QPixmapCache>

namespace {

// Keys past the style's own: the module's resource glyphs.
constexpr int kSearchGlyph = -1;
constexpr int kClearGlyph = -2;

QHash<int, QIcon> &store()
{
    static QHash<int, QIcon> icons;
    return icons;
}

template <typename Make>
QIcon shared(int key, Make make)
{
    QHash<int, QIcon> &icons = store();
    auto it = icons.constFind(key);
    if (it == icons.cend())
        it = icons.insert(key, make());
    return *it;
}

} // namespace

QIcon moduleIcon(QStyle::StandardPixmap which)
{
    return shared(int(which), [which] { return QApplication::style()->standardIcon(which); });
}

QIcon searchGlyphIcon()
{
    return shared(kSearchGlyph, [] { return QIcon(TFrmVpImagem().spdImagem()); });
}

QIcon clearGlyphIcon()
{
    return shared(kClearGlyph, [] { return QIcon(TFrmVpImagem().spdClear()); });
}

void releaseModuleIcons()
{
    store().clear();
    // What the style drew of them stays in the application's pixmap cache,
    // keyed by icons that are gone: nothing can hit those entries again.
    QPixmapCache::clear();
}
