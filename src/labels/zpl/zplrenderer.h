#pragma once
// A picture of a ZPL label without a printer: the label text is read into
// commands and painted onto an image at the printer's resolution. Only the
// commands our label layouts use are drawn; commands that set up the printer
// or the job (quantity, speed, darkness, media) change nothing in the picture
// and are taken silently; any other command is skipped and listed, so a
// preview never fails on a layout it does not fully know.
// Text is drawn with the system's fonts: a GUI application object must exist.
#include "labels/zpl/zplgraphics.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <vector>

namespace labels::zpl {

// One command of a label text: "^FO", "~DG", "^A" (the font letter is the
// first character of params), with its parameter text as written.
struct ZplCommand {
    QString code;   // prefix and name, upper case
    QString params; // raw, line breaks removed
    int offset = 0; // where it starts in the text
};

// Splits a label text into its commands. Text before the first command and
// line breaks between commands are dropped.
std::vector<ZplCommand> parseZpl(const QString &text);

struct RenderResult {
    QImage image;        // null when nothing could be drawn
    QStringList skipped; // commands that would change the picture and were not drawn, each once, in order
    QStringList errors;  // what was wrong with the text and how it was drawn anyway
    bool clamped = false; // the label was larger than a picture may be and was cut
};

class ZplRenderer {
public:
    // dpi: 203, 300 or 600 (any positive value is taken).
    explicit ZplRenderer(int dpi = 203);

    // Graphics recalled by ^XG, e.g. those of a layout's packages; ~DG in the
    // label text adds to them for that rendering only.
    void setGraphics(const GraphicStore &graphics) { graphics_ = graphics; }
    GraphicStore &graphics() { return graphics_; }

    // Draws the first label (^XA .. ^XZ) of text.
    RenderResult render(const QString &text) const;

    int dpi() const { return dpi_; }

    // A picture is never larger than this on either side nor in area, so a
    // label of absurd size costs tens of megabytes, not gigabytes.
    static constexpr int kMaxSide = 8000;
    static constexpr qint64 kMaxPixels = 16'000'000;

private:
    int dpi_;
    GraphicStore graphics_;
};

} // namespace labels::zpl
