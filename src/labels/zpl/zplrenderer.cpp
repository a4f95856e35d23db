/*
 * Draws the first label of a ZPL text as a picture, one printer dot to a pixel. parseZpl cuts the
 * text into commands; Painter::run sizes the image, then passes the commands in order to
 * command(). Settings gather in field_ until ^FS, the next field's position or the end of the
 * label leads to flush(), which draws the field and clears it. The home position, the ^CF font and
 * the ^BY values live outside the field and last from one field to the next. What cannot be drawn
 * is noted in the result instead of stopping the picture.
 */
#include "labels/zpl/zplrenderer.h"

#include "labels/zpl/zplbarcode.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace labels::zpl {

namespace {

// Positions and sizes a printer takes (ZPL allows 0 .. 32000 dots).
constexpr int kMaxDots = 32000;
// A printer keeps at most about this much data per field.
constexpr int kMaxFieldChars = 3072;
// Glyphs larger than this cost time and memory for nothing on a preview.
constexpr int kMaxFontDots = 3000;

// A code missing here does not reach its branch in command(), so a new command must be added in
// both places. ^XA, ^XZ, ^CI, ^PW and ^LL have no branch there; being listed keeps them from being
// reported as skipped.
const QSet<QString> &drawnCommands()
{
    static const QSet<QString> set{
        QStringLiteral("^XA"), QStringLiteral("^XZ"), QStringLiteral("^CI"), QStringLiteral("^PW"), QStringLiteral("^LL"),
        QStringLiteral("^LH"), QStringLiteral("^FO"), QStringLiteral("^FT"), QStringLiteral("^A"),  QStringLiteral("^CF"),
        QStringLiteral("^FD"), QStringLiteral("^FS"), QStringLiteral("^FB"), QStringLiteral("^FR"), QStringLiteral("^GB"),
        QStringLiteral("^BY"), QStringLiteral("^BC"), QStringLiteral("^BE"), QStringLiteral("^B3"), QStringLiteral("^BQ"),
        QStringLiteral("^BX"), QStringLiteral("^XG"), QStringLiteral("~DG")};
    return set;
}

// Commands that set up the printer or the job and change nothing in the
// picture of one label (print quantity, speed, darkness, media and cutter
// settings, comments, memory and status requests): taken without a word.
const QSet<QString> &silentCommands()
{
    static const QSet<QString> set{
        QStringLiteral("^PQ"), QStringLiteral("^PR"), QStringLiteral("^MD"), QStringLiteral("~SD"), QStringLiteral("^MM"),
        QStringLiteral("^MN"), QStringLiteral("^MT"), QStringLiteral("^MF"), QStringLiteral("^MC"), QStringLiteral("^MP"),
        QStringLiteral("^MW"), QStringLiteral("^FX"), QStringLiteral("^JU"), QStringLiteral("^JZ"), QStringLiteral("^JJ"),
        QStringLiteral("^JT"), QStringLiteral("^JS"), QStringLiteral("^JW"), QStringLiteral("~JA"), QStringLiteral("~JC"),
        QStringLiteral("~JL"), QStringLiteral("~JS"), QStringLiteral("~TA"), QStringLiteral("^KL"), QStringLiteral("^KP"),
        QStringLiteral("^SZ"), QStringLiteral("~HS"), QStringLiteral("~HM"), QStringLiteral("~HI"), QStringLiteral("~HU"),
        QStringLiteral("^HH"), QStringLiteral("^PF"), QStringLiteral("^PP"), QStringLiteral("~PP"), QStringLiteral("~PS"),
        QStringLiteral("^XB"), QStringLiteral("^ID"), QStringLiteral("^IS"), QStringLiteral("^IL"), QStringLiteral("~RO"),
        QStringLiteral("^PH"), QStringLiteral("~PH")};
    return set;
}

// The scalable font of the preview: a condensed bold sans like the printers'
// own, from the system's fonts; the default family when it is missing.
QString fontFamily()
{
    // Worked out once, on the first call, so the font file is not registered again for later
    // labels. Qt needs its GUI application object to exist by then.
    static const QString family = [] {
        for (const char *file : {"/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf",
                                 "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"}) {
            const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(file));
            if (id >= 0) {
                const QStringList families = QFontDatabase::applicationFontFamilies(id);
                if (!families.isEmpty())
                    return families.first();
            }
        }
        return QStringLiteral("DejaVu Sans");
    }();
    return family;
}

QFont labelFont()
{
    QFont font(fontFamily());
    font.setWeight(QFont::Bold);
    font.setStretch(QFont::Condensed);
    return font;
}

// The defaults hold until ^CF changes them for later fields or ^A for one field.
struct FontChoice {
    int height = 9; // dots
    int width = 5;
    QChar orientation = u'N';
};

enum class FieldKind { None, Text, Box, Graphic, Barcode };

// The settings of one field. A default-constructed Field is the empty state that flush() goes back
// to, so a new member needs a default that means "not given".
struct Field {
    bool started = false;
    int x = 0, y = 0;
    bool baseline = false; // ^FT: y is the baseline (the bottom for bars and boxes)
    // Empty means the ^CF font in force when the field is drawn.
    std::optional<FontChoice> font;
    bool block = false;
    int blockWidth = 0, blockLines = 1, blockSpacing = 0;
    QChar blockJustify = u'L';
    bool reverse = false;
    FieldKind kind = FieldKind::None;
    // ^GB
    int boxWidth = 1, boxHeight = 1, boxThickness = 1, boxRounding = 0;
    bool boxWhite = false;
    // ^XG
    QString graphic;
    int magnifyX = 1, magnifyY = 1;
    // barcodes
    BarcodeKind barcode = BarcodeKind::Code128;
    QChar barOrientation = u'N';
    int barHeight = 0; // 0: the ^BY height
    bool interpretation = true, interpretationAbove = false;
    bool checkDigit = false;
    int moduleSize = 0; // 2D symbols
    QString data;
    bool hasData = false;
};

// Holds the state of one rendering: construct it, call run() once and read the result, which is
// kept by reference and must outlive the painter.
class Painter {
public:
    Painter(int dpi, const GraphicStore &graphics, RenderResult &result) : dpi_(dpi), graphics_(graphics), result_(result) {}

    void run(const std::vector<ZplCommand> &commands);

private:
    // Parameters, each a number within range or the default when empty.
    int number(const QStringList &p, int i, int fallback, int low, int high, const ZplCommand &c)
    {
        // An empty parameter takes the default without a message: ^GB,,3 leaves both sides out and
        // draws a 3 by 3 square.
        if (i >= p.size() || p[i].trimmed().isEmpty())
            return fallback;
        bool ok = false;
        const double v = p[i].trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(v)) {
            error(c, QStringLiteral("valor inválido \"%1\"; usado %2").arg(p[i].trimmed()).arg(fallback));
            return fallback;
        }
        // A value out of range moves to the nearest limit and is reported, so ^XGLOGO,12 magnifies
        // by 10. Fractions within range are cut off: 12.7 becomes 12.
        if (v < low || v > high) {
            const int kept = int(std::clamp<double>(v, low, high));
            error(c, QStringLiteral("valor %1 fora do limite; usado %2").arg(p[i].trimmed()).arg(kept));
            return kept;
        }
        return int(v);
    }
    static QChar letter(const QStringList &p, int i, QChar fallback)
    {
        if (i >= p.size())
            return fallback;
        const QString t = p[i].trimmed().toUpper();
        return t.isEmpty() ? fallback : t[0];
    }
    void error(const ZplCommand &c, const QString &what) { result_.errors << QStringLiteral("%1%2: %3").arg(c.code, c.params.left(20), what); }

    void prepareImage(const std::vector<ZplCommand> &commands, size_t from);
    void command(const ZplCommand &c);
    void flush();
    void drawText(const Field &f);
    void drawBox(const Field &f);
    void drawGraphic(const Field &f);
    void drawBarcode(const Field &f);
    // Maps a field's own frame (origin top-left, size w x h) onto the label.
    void place(const Field &f, QChar orientation, qreal w, qreal h, qreal baselineOffset);
    QColor ink(const Field &f, bool white = false);
    QFont fontFor(const FontChoice &choice, qreal *scaleX, qreal *ascent) const;

    int dpi_;
    // A copy, so a ~DG inside the text adds or replaces graphics for this rendering alone.
    GraphicStore graphics_;
    RenderResult &result_;
    QImage image_;
    // Declared after image_ so that it is destroyed first; a QPainter must not outlive the image
    // it paints on.
    std::unique_ptr<QPainter> painter_;
    int homeX_ = 0, homeY_ = 0;
    FontChoice defaultFont_;
    int moduleWidth_ = 2, barDefaultHeight_ = 10;
    Field field_;
};

// Runs ahead of the drawing because the image must exist before the first field, while ^PW and ^LL
// may come after it. When one of them is repeated, the last one counts.
void Painter::prepareImage(const std::vector<ZplCommand> &commands, size_t from)
{
    // Without ^PW and ^LL the label is 4 by 6 inches: 812 x 1218 dots at 203 dpi.
    qint64 width = qint64(dpi_) * 4, height = qint64(dpi_) * 6;
    for (size_t i = from; i < commands.size() && commands[i].code != QLatin1String("^XZ"); ++i) {
        const ZplCommand &c = commands[i];
        const QStringList p = c.params.split(u',');
        if (c.code == QLatin1String("^PW"))
            width = number(p, 0, int(width), 2, kMaxDots, c);
        else if (c.code == QLatin1String("^LL"))
            height = number(p, 0, int(height), 1, kMaxDots, c);
    }
    qint64 w = std::clamp<qint64>(width, 1, ZplRenderer::kMaxSide), h = std::clamp<qint64>(height, 1, ZplRenderer::kMaxSide);
    // Both sides can be within their limit and still give too many pixels; the width is then kept
    // and the height gives way.
    if (w * h > ZplRenderer::kMaxPixels)
        h = std::max<qint64>(1, ZplRenderer::kMaxPixels / w);
    if (w != width || h != height) {
        result_.clamped = true;
        result_.errors << QStringLiteral("etiqueta de %1 x %2 pontos mostrada em %3 x %4").arg(width).arg(height).arg(w).arg(h);
    }
    image_ = QImage(int(w), int(h), QImage::Format_RGB32);
    // Leaves painter_ empty, which tells run() to stop; the result then has its message and no
    // picture.
    if (image_.isNull()) {
        result_.errors << QStringLiteral("sem memória para a imagem de %1 x %2 pontos").arg(w).arg(h);
        return;
    }
    image_.fill(Qt::white);
    // 203 dpi gives 203 / 0.0254, rounded to 7992 dots per metre.
    const int dotsPerMeter = int(std::lround(dpi_ / 0.0254));
    image_.setDotsPerMeterX(dotsPerMeter);
    image_.setDotsPerMeterY(dotsPerMeter);
    painter_ = std::make_unique<QPainter>(&image_);
    // A thermal head prints dots or nothing: no grey edges, exact reverses.
    painter_->setRenderHint(QPainter::Antialiasing, false);
    painter_->setRenderHint(QPainter::TextAntialiasing, false);
}

void Painter::run(const std::vector<ZplCommand> &commands)
{
    GraphicStore ownGraphics;
    size_t start = commands.size();
    // Downloads ahead of ^XA are stored first, because an ^XG inside the label may name them. They
    // reach command() before a painter exists, which works because its ~DG branch draws nothing.
    for (size_t i = 0; i < commands.size(); ++i) {
        if (commands[i].code == QLatin1String("^XA")) {
            start = i;
            break;
        }
        if (commands[i].code == QLatin1String("~DG"))
            command(commands[i]);
    }
    if (start == commands.size()) {
        result_.errors << QStringLiteral("o texto não tem etiqueta (^XA)");
        return;
    }
    prepareImage(commands, start + 1);
    if (!painter_)
        return;
    bool ended = false;
    size_t i = start + 1;
    for (; i < commands.size(); ++i) {
        if (commands[i].code == QLatin1String("^XZ")) {
            ended = true;
            break;
        }
        command(commands[i]);
    }
    // Draws a field still open at ^XZ or at the end of the text.
    flush();
    if (!ended)
        result_.errors << QStringLiteral("etiqueta sem ^XZ: o texto termina antes do fim da etiqueta");
    // i stands on the ^XZ or at the end of the list, so the search for another label starts one
    // further on.
    for (++i; i < commands.size(); ++i)
        if (commands[i].code == QLatin1String("^XA")) {
            result_.errors << QStringLiteral("o texto tem mais de uma etiqueta; mostrada a primeira");
            break;
        }
    // Painting ends before the picture is handed over, since copying a QImage under an active
    // painter makes a deep copy.
    painter_->end();
    painter_.reset();
    result_.image = image_;
}

// Updates the state for one command; drawing happens only through flush().
void Painter::command(const ZplCommand &c)
{
    if (!drawnCommands().contains(c.code)) {
        if (!silentCommands().contains(c.code) && !result_.skipped.contains(c.code))
            result_.skipped << c.code;
        return;
    }
    // ^FD and ~DG read c.params instead of these pieces, because commas belong to their data.
    const QStringList p = c.params.split(u',');
    const QString &code = c.code;
    if (code == QLatin1String("~DG")) {
        QString name, why;
        QImage bits;
        if (decodeDownloadGraphic(c.params, &name, &bits, &why))
            graphics_.insert(name, bits);
        if (!why.isEmpty())
            result_.errors << why;
    } else if (code == QLatin1String("^LH")) {
        // The home is added when ^FO or ^FT is read, so a field already placed does not move.
        // After ^LH20,10 a ^FO5,5 lands at 25, 15.
        homeX_ = number(p, 0, 0, 0, kMaxDots, c);
        homeY_ = number(p, 1, 0, 0, kMaxDots, c);
    } else if (code == QLatin1String("^FO") || code == QLatin1String("^FT")) {
        // Settings such as ^A, ^FB or ^FR that came before the position have no content yet; they
        // are kept and apply to the field placed here.
        if (field_.kind != FieldKind::None || field_.hasData)
            flush(); // a field left without ^FS ends where the next begins
        field_.started = true;
        field_.x = homeX_ + number(p, 0, 0, 0, kMaxDots, c);
        field_.y = homeY_ + number(p, 1, 0, 0, kMaxDots, c);
        field_.baseline = code == QLatin1String("^FT");
    } else if (code == QLatin1String("^A")) {
        // The parser leaves the font letter at the head of the parameters: 0N,30,20 is font 0,
        // orientation N, height 30, width 20. A missing width takes the height.
        const QChar name = c.params.isEmpty() ? u'0' : c.params[0].toUpper();
        // Another font is listed as skipped and leaves the field's font as it was, so the text is
        // still drawn.
        if (name != u'0') {
            const QString skippedFont = QStringLiteral("^A%1").arg(name);
            if (!result_.skipped.contains(skippedFont))
                result_.skipped << skippedFont;
        }
        const QStringList q = c.params.mid(1).split(u',');
        FontChoice f = defaultFont_;
        f.orientation = letter(q, 0, u'N');
        f.height = number(q, 1, defaultFont_.height, 1, kMaxDots, c);
        f.width = number(q, 2, f.height, 1, kMaxDots, c);
        if (name == u'0')
            field_.font = f;
    } else if (code == QLatin1String("^CF")) {
        // The height is set first because a missing width falls back to it: ^CF0,40 gives 40 by
        // 40. The font name in the first parameter is not read.
        defaultFont_.height = number(p, 1, defaultFont_.height, 1, kMaxDots, c);
        defaultFont_.width = number(p, 2, defaultFont_.height, 1, kMaxDots, c);
    } else if (code == QLatin1String("^FB")) {
        // Kept apart from the width, because a block of width 0 does not wrap but still breaks at
        // its line marks.
        field_.block = true;
        field_.blockWidth = number(p, 0, 0, 0, kMaxDots, c);
        field_.blockLines = number(p, 1, 1, 1, 9999, c);
        field_.blockSpacing = number(p, 2, 0, -9999, 9999, c);
        field_.blockJustify = letter(p, 3, u'L');
    } else if (code == QLatin1String("^FR")) {
        field_.reverse = true;
    } else if (code == QLatin1String("^GB")) {
        field_.kind = FieldKind::Box;
        // Read before the sides, which need it as default and minimum: ^GB300,0,3 becomes a solid
        // line of 300 by 3.
        field_.boxThickness = number(p, 2, 1, 1, kMaxDots, c);
        // A side shorter than the thickness (0 for a line) is the thickness.
        field_.boxWidth = std::max(field_.boxThickness, number(p, 0, field_.boxThickness, 0, kMaxDots, c));
        field_.boxHeight = std::max(field_.boxThickness, number(p, 1, field_.boxThickness, 0, kMaxDots, c));
        field_.boxWhite = letter(p, 3, u'B') == u'W';
        field_.boxRounding = number(p, 4, 0, 0, 8, c);
    } else if (code == QLatin1String("^XG")) {
        field_.kind = FieldKind::Graphic;
        field_.graphic = p.value(0).trimmed();
        field_.magnifyX = number(p, 1, 1, 1, 10, c);
        field_.magnifyY = number(p, 2, 1, 1, 10, c);
    } else if (code == QLatin1String("^BY")) {
        // These stay in force for later fields, and an empty parameter keeps the present value.
        moduleWidth_ = number(p, 0, moduleWidth_, 1, 10, c);
        barDefaultHeight_ = number(p, 2, barDefaultHeight_, 1, kMaxDots, c);
    } else if (code == QLatin1String("^BC") || code == QLatin1String("^BE")) {
        field_.kind = FieldKind::Barcode;
        field_.barcode = code == QLatin1String("^BC") ? BarcodeKind::Code128 : BarcodeKind::Ean13;
        field_.barOrientation = letter(p, 0, u'N');
        field_.barHeight = number(p, 1, 0, 0, kMaxDots, c);
        field_.interpretation = letter(p, 2, u'Y') == u'Y';
        field_.interpretationAbove = letter(p, 3, u'N') == u'Y';
    } else if (code == QLatin1String("^B3")) {
        field_.kind = FieldKind::Barcode;
        field_.barcode = BarcodeKind::Code39;
        field_.barOrientation = letter(p, 0, u'N');
        // ^B3 has its check digit flag in second place, so height and text line settings stand one
        // place later than in ^BC.
        field_.checkDigit = letter(p, 1, u'N') == u'Y';
        field_.barHeight = number(p, 2, 0, 0, kMaxDots, c);
        field_.interpretation = letter(p, 3, u'Y') == u'Y';
        field_.interpretationAbove = letter(p, 4, u'N') == u'Y';
    } else if (code == QLatin1String("^BQ")) {
        field_.kind = FieldKind::Barcode;
        field_.barcode = BarcodeKind::Qr;
        field_.barOrientation = u'N';
        // 203, 300 and 600 dpi give 2, 3 and 6 dots, each about a hundredth of an inch.
        const int byResolution = dpi_ >= 600 ? 6 : dpi_ >= 300 ? 3 : dpi_ >= 200 ? 2 : 1;
        field_.moduleSize = number(p, 2, byResolution, 1, 10, c);
    } else if (code == QLatin1String("^BX")) {
        field_.kind = FieldKind::Barcode;
        field_.barcode = BarcodeKind::DataMatrix;
        field_.barOrientation = letter(p, 0, u'N');
        // The ^BY width is taken at this moment. A ^BY that follows within the field no longer
        // changes this symbol, whereas linear bars read the width when they are drawn.
        field_.moduleSize = number(p, 1, moduleWidth_, 1, kMaxDots, c);
    } else if (code == QLatin1String("^FD")) {
        field_.data = c.params;
        if (field_.data.size() > kMaxFieldChars) {
            error(c, QStringLiteral("campo de %1 caracteres cortado em %2").arg(field_.data.size()).arg(kMaxFieldChars));
            field_.data.truncate(kMaxFieldChars);
        }
        field_.hasData = true;
        // A kind already set by ^BC or another command is kept, so the data go to the bars instead
        // of becoming text.
        if (field_.kind == FieldKind::None)
            field_.kind = FieldKind::Text;
    } else if (code == QLatin1String("^FS")) {
        flush();
    }
    // ^CI: the text is already characters, whatever table the printer is told to use.
    // ^PW, ^LL: taken when the picture was made.
}

void Painter::flush()
{
    // field_ is emptied before the drawing starts, so no setting leaks into the next field. save()
    // and restore() take back the shift, scale, font, pen and composition mode that the draw
    // methods leave on the painter.
    const Field f = std::exchange(field_, Field{});
    painter_->save();
    switch (f.kind) {
    case FieldKind::Text: drawText(f); break;
    case FieldKind::Box: drawBox(f); break;
    case FieldKind::Graphic: drawGraphic(f); break;
    case FieldKind::Barcode: drawBarcode(f); break;
    case FieldKind::None: break;
    }
    painter_->restore();
}

// More than a colour lookup: for ^FR it also switches the painter's composition mode, so it must
// be called before the drawing and inside flush()'s save and restore. The white argument has no
// effect then.
QColor Painter::ink(const Field &f, bool white)
{
    if (f.reverse) {
        // White xor-ed onto the label turns white dots black and black ones white.
        painter_->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        return Qt::white;
    }
    return white ? Qt::white : Qt::black;
}

// Returns the font for a size and, through the pointers, the horizontal scale and the ascent in
// dots. The scale is not part of the font: callers apply it to the painter and multiply measured
// widths by it.
QFont Painter::fontFor(const FontChoice &choice, qreal *scaleX, qreal *ascent) const
{
    // Sized so that ascent plus descent make the field's height in dots.
    static const qreal heightPerPixel = [] {
        QFont probe = labelFont();
        probe.setPixelSize(1000);
        const QFontMetricsF m(probe);
        // Measured on a large size so that rounding matters little. If the ratio were 1.2, a
        // height of 60 dots would need a pixel size of 50.
        return (m.ascent() + m.descent()) / 1000.0;
    }();
    // The height is 1 or more in both callers, which the division for scaleX relies on. Height 30
    // and width 20 give a scale of 2/3.
    const int height = std::min(choice.height, kMaxFontDots);
    QFont font = labelFont();
    font.setPixelSize(std::max(1, int(std::lround(height / heightPerPixel))));
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    const QFontMetricsF m(font);
    *ascent = m.ascent();
    // Font 0 at equal height and width is about as wide as this face's glyphs.
    *scaleX = qreal(std::min(choice.width, kMaxFontDots)) / qreal(height);
    return font;
}

// w and h are the sizes before turning. The origin is shifted first, so that the turned frame
// still has its upper left corner at the field's position. With ^FT at y 100 and an offset of 24,
// the frame starts at 76.
void Painter::place(const Field &f, QChar orientation, qreal w, qreal h, qreal baselineOffset)
{
    // ^FT gives the baseline (text) or bottom (bars, boxes) of the field's first line.
    const qreal x = f.x, y = f.baseline ? f.y - baselineOffset : f.y;
    switch (orientation.unicode()) {
    case u'R':
        // With w 100 and h 30 at x 50 the origin moves to x 80; after the quarter turn the frame
        // covers x 50 to 80 and runs 100 dots down from y.
        painter_->translate(x + h, y);
        painter_->rotate(90);
        break;
    case u'I':
        painter_->translate(x + w, y + h);
        painter_->rotate(180);
        break;
    case u'B':
        // The text runs upwards here, so its start lies w dots below y.
        painter_->translate(x, y + w);
        painter_->rotate(270);
        break;
    default: painter_->translate(x, y); break;
    }
}

void Painter::drawText(const Field &f)
{
    if (f.data.isEmpty())
        return;
    const FontChoice choice = f.font.value_or(defaultFont_);
    qreal scaleX = 1, ascent = 0;
    const QFont font = fontFor(choice, &scaleX, &ascent);
    const QFontMetricsF m(font);
    const int lineHeight = std::min(choice.height, kMaxFontDots);

    QStringList lines;
    // The metrics do not include the horizontal scale, so the width is converted to unscaled
    // units: 300 dots at a scale of 2/3 allow 450. A width of 0 gets a limit no line reaches.
    if (f.block) {
        // Words wrap at the block's width; "\&" breaks a line.
        const qreal limit = f.blockWidth > 0 ? f.blockWidth / scaleX : 1e9;
        for (const QString &paragraph : f.data.split(QStringLiteral("\\&"))) {
            QString line;
            for (const QString &word : paragraph.split(u' ')) {
                // The word is tried on the current line before it wraps. An empty line takes its
                // first word unmeasured, so a word wider than the block stands alone and sticks
                // out instead of leaving an empty line before it.
                const QString candidate = line.isEmpty() ? word : line + u' ' + word;
                if (!line.isEmpty() && m.horizontalAdvance(candidate) > limit) {
                    lines << line;
                    line = word;
                } else {
                    line = candidate;
                }
            }
            lines << line;
        }
        // Lines beyond the number given in ^FB, 1 by default, are left out.
        if (lines.size() > f.blockLines)
            lines = lines.mid(0, f.blockLines);
    } else {
        lines << f.data;
    }
    // Without a block width the widest line sets the frame, which place() needs for turned text.
    qreal widest = 0;
    for (const QString &line : lines)
        widest = std::max(widest, m.horizontalAdvance(line) * scaleX);
    const qreal blockWidth = f.block && f.blockWidth > 0 ? f.blockWidth : widest;
    const qreal step = lineHeight + (f.block ? f.blockSpacing : 0);
    // Spacing counts between lines but not after the last: three lines of 30 with spacing 5 make
    // 35 * 2 + 30 = 100.
    const qreal totalHeight = step * (lines.size() - 1) + lineHeight;

    place(f, choice.orientation, blockWidth, totalHeight, ascent);
    painter_->setFont(font);
    painter_->setPen(ink(f));
    for (int i = 0; i < lines.size(); ++i) {
        const qreal advance = m.horizontalAdvance(lines[i]) * scaleX;
        // A line of 120 dots in a block of 300 starts at 90 when centred and at 180 when set to
        // the right.
        qreal x = 0;
        if (f.block && f.blockJustify == u'C')
            x = (blockWidth - advance) / 2;
        else if (f.block && f.blockJustify == u'R')
            x = blockWidth - advance;
        painter_->save();
        // Shifting before scaling keeps x in label dots. The ascent is added because drawText puts
        // the baseline, not the top, at the origin; the save and restore keep the scale from
        // building up line by line.
        painter_->translate(x, i * step + ascent);
        painter_->scale(scaleX, 1);
        painter_->drawText(QPointF(0, 0), lines[i]);
        painter_->restore();
    }
}

void Painter::drawBox(const Field &f)
{
    const qreal w = f.boxWidth, h = f.boxHeight, t = f.boxThickness;
    place(f, u'N', w, h, h);
    const QColor color = ink(f, f.boxWhite);
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    // Rounding runs from 0 to 8, where 8 makes fully round ends: on a 200 by 100 box, 8 * 100 / 16
    // = 50, half the shorter side.
    const qreal radius = f.boxRounding * std::min(w, h) / 16.0;
    path.addRoundedRect(QRectF(0, 0, w, h), radius, radius);
    // Under the odd-even rule the second outline cuts a hole: thickness 10 in a 200 by 100 box
    // leaves 180 by 80 open. A box with no room for a hole stays solid, which is how lines are
    // drawn.
    if (t * 2 < w && t * 2 < h)
        path.addRoundedRect(QRectF(t, t, w - 2 * t, h - 2 * t), std::max<qreal>(0, radius - t), std::max<qreal>(0, radius - t));
    painter_->fillPath(path, color);
}

void Painter::drawGraphic(const Field &f)
{
    // Downloads are stored under the same kind of key. One inside the label must come before this
    // field is drawn.
    const auto found = graphics_.constFind(graphicKey(f.graphic));
    if (found == graphics_.constEnd()) {
        result_.errors << QStringLiteral("^XG%1: gráfico %2 não carregado").arg(f.graphic, graphicKey(f.graphic));
        return;
    }
    const QImage &bits = *found;
    const qreal w = qreal(bits.width()) * f.magnifyX, h = qreal(bits.height()) * f.magnifyY;
    // Placed by its magnified size and scaled afterwards, so each stored dot covers magnifyX by
    // magnifyY label dots.
    place(f, u'N', w, h, h);
    painter_->scale(f.magnifyX, f.magnifyY);
    painter_->drawImage(QPointF(0, 0), bits);
}

// ^BC in its normal mode reads ">" and the next character as a start or
// subset code of the printer's; they are not data.
QString code128Data(const QString &data)
{
    QString out;
    for (int i = 0; i < data.size(); ++i) {
        // The choice of subsets is left to the encoder: >:AB>5123 becomes AB123. A '>' at the end
        // or before another character stays as data.
        if (data[i] == u'>' && i + 1 < data.size() && QStringLiteral(":;56789").contains(data[i + 1])) {
            ++i;
            continue;
        }
        out += data[i];
    }
    return out;
}

// Removes what is addressed to the printer from the data, has the rest encoded, and draws matrix
// symbols as squares or linear ones as bars with an optional text line.
void Painter::drawBarcode(const Field &f)
{
    QString data = f.data;
    BarcodeOptions options;
    options.checkDigit = f.checkDigit;
    if (f.barcode == BarcodeKind::Code128) {
        data = code128Data(data);
    } else if (f.barcode == BarcodeKind::Ean13) {
        data = data.left(12); // the printer computes the check digit
    } else if (f.barcode == BarcodeKind::Qr && data.size() >= 3 && data[2] == u',') {
        // "QA,data": error correction level, input mode, then the data.
        options.qrEccLevel = QStringLiteral("LMQH").indexOf(data[0].toUpper()) + 1;
        // The level just read is 1 to 4, Q giving 3; an unknown letter gives 0, which leaves the
        // choice to the encoder.
        const bool manual = data[1].toUpper() == u'M';
        data = data.mid(3);
        // In manual mode a letter for the character mode stands before the data, and B is followed
        // by a four-digit length: B0005hello becomes hello, N123 becomes 123.
        if (manual && !data.isEmpty())
            data = data[0].toUpper() == u'B' ? data.mid(5) : data.mid(1);
    }
    const BarcodeSymbol symbol = encodeBarcode(f.barcode, data, options);
    if (!symbol.error.isEmpty()) {
        result_.errors << QStringLiteral("código de barras \"%1\" não desenhado: %2").arg(f.data.left(40), symbol.error);
        return;
    }
    const QColor color = ink(f);
    // Matrix symbols use their own module size and have no text line, so they are finished here.
    if (!symbol.linear()) {
        const qreal module = f.moduleSize;
        const qreal side = module * symbol.columns;
        place(f, f.barOrientation, side, module * symbol.rows, module * symbol.rows);
        for (int r = 0; r < symbol.rows; ++r)
            for (int c = 0; c < symbol.columns; ++c)
                if (symbol.at(r, c))
                    painter_->fillRect(QRectF(c * module, r * module, module, module), color);
        return;
    }
    const qreal module = moduleWidth_;
    const qreal bars = f.barHeight > 0 ? f.barHeight : barDefaultHeight_;
    const qreal width = module * symbol.columns;
    FontChoice textSpec;
    // The text grows with the bars: modules of 2 dots give characters 20 high and 12 wide.
    textSpec.height = std::max(9, moduleWidth_ * 10);
    textSpec.width = textSpec.height * 3 / 5;
    qreal scaleX = 1, ascent = 0;
    const QFont font = fontFor(textSpec, &scaleX, &ascent);
    // Includes a gap of two modules between text and bars: 20 + 4 = 24 dots with 2-dot modules, or
    // 0 without a text line.
    const qreal textHeight = f.interpretation ? textSpec.height + module * 2 : 0;
    const qreal barsTop = f.interpretationAbove ? textHeight : 0;
    // The last argument is the bottom of the bars, not of the whole frame, so ^FT sets the bars on
    // y and a text line below hangs under it.
    place(f, f.barOrientation, width, bars + textHeight, barsTop + bars);
    for (int c = 0; c < symbol.columns; ++c)
        if (symbol.at(0, c))
            painter_->fillRect(QRectF(c * module, barsTop, module, bars), color);
    if (f.interpretation) {
        painter_->setFont(font);
        painter_->setPen(color);
        // The encoder's text is preferred because it can hold a check digit that the data lack.
        const QString text = symbol.text.isEmpty() ? data : symbol.text;
        const qreal advance = QFontMetricsF(font).horizontalAdvance(text) * scaleX;
        const qreal top = f.interpretationAbove ? 0 : bars + module * 2;
        // Adds to the shift and turn from place(), so the line turns with the bars. A text wider
        // than the symbol starts to the left of it.
        painter_->translate((width - advance) / 2, top + ascent);
        painter_->scale(scaleX, 1);
        painter_->drawText(QPointF(0, 0), text);
    }
}

} // namespace

// Cuts the text at each ^ or ~ and drops what stands before the first. Codes are put in upper
// case, while parameters keep their case and blanks because they may be ^FD data; line breaks are
// removed from both.
std::vector<ZplCommand> parseZpl(const QString &text)
{
    std::vector<ZplCommand> commands;
    const auto isPrefix = [](QChar c) { return c == u'^' || c == u'~'; };
    int i = 0;
    while (i < text.size() && !isPrefix(text[i]))
        ++i;
    while (i < text.size()) {
        ZplCommand c;
        c.offset = i;
        const QChar prefix = text[i];
        int at = i + 1;
        // ^A and a font letter (^A0, ^AN) is one command; ^A@ is a font by name.
        const bool fontCommand = prefix == u'^' && at < text.size() && text[at].toUpper() == u'A'
                                 && !(at + 1 < text.size() && text[at + 1] == u'@');
        // ^A0N,30 gives the code ^A with 0N,30 as parameters; ^A@N,30 gives ^A@, which is later
        // listed as skipped.
        const int nameLength = fontCommand ? 1 : 2;
        QString name;
        // The next prefix ends a name early, so a lone ^ gives a code of one character instead of
        // swallowing the command behind it.
        while (int(name.size()) < nameLength && at < text.size() && !isPrefix(text[at])) {
            if (text[at] != u'\r' && text[at] != u'\n')
                name += text[at].toUpper();
            ++at;
        }
        c.code = QString(prefix) + name;
        int end = at;
        while (end < text.size() && !isPrefix(text[end]))
            ++end;
        c.params = text.mid(at, end - at);
        c.params.remove(u'\r');
        c.params.remove(u'\n');
        commands.push_back(c);
        // end lies at least one past i, so the loop moves on even for an empty command.
        i = end;
    }
    return commands;
}

// A resolution of 0 or less falls back to 203, since the default label size and QR module size are
// worked out from it.
ZplRenderer::ZplRenderer(int dpi) : dpi_(dpi > 0 ? dpi : 203) {}

RenderResult ZplRenderer::render(const QString &text) const
{
    RenderResult result;
    // A new Painter for each call starts with the default font, home and bar settings, and its own
    // copy of the graphics keeps a label's downloads out of this renderer.
    Painter painter(dpi_, graphics_, result);
    painter.run(parseZpl(text));
    return result;
}

} // namespace labels::zpl
