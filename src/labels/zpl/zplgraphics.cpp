/*
 * Turns ~DG downloads into one-bit images and files them under a normalised name.
 * addDownloadGraphics cuts the downloads out of a text, decodeDownloadGraphic checks the declared
 * size, and expandBitmap undoes the compression into nibbles that are then packed two to a byte.
 * graphicKey names the result, so a lookup has to go through it too. Problems travel as text
 * beside the result: a short or damaged bitmap is still stored while its note is reported.
 */
#include "labels/zpl/zplgraphics.h"

#include "data/dataset/sql.h"
#include "labels/zpl/statements.h"

#include <vector>

namespace labels::zpl {

namespace {

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

// Repeat counts of the download compression: G..Y are 1..19, g..z 20..400.
int repeatValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'G' && u <= u'Y')
        return u - u'G' + 1;
    if (u >= u'g' && u <= u'z')
        return (u - u'g' + 1) * 20;
    return 0;
}

// The bitmap's nibbles, row by row, with the compression expanded.
std::vector<quint8> expandBitmap(const QString &data, int nibblesPerRow, int rows, QString *note)
{
    std::vector<quint8> out;
    out.reserve(size_t(nibblesPerRow) * size_t(rows));
    std::vector<quint8> row, previous;
    int repeat = 0;
    // Closes a row: fills it to its width, appends it and keeps it for a later ':'. At 8 nibbles a
    // row with F0 read so far, ',' gives F0000000 and '!' gives F0FFFFFF.
    const auto endRow = [&](quint8 fill) {
        row.resize(size_t(nibblesPerRow), fill);
        out.insert(out.end(), row.begin(), row.end());
        previous = row;
        row.clear();
    };
    for (const QChar c : data) {
        if (int(out.size()) >= nibblesPerRow * rows)
            break;
        // Counts add up until a digit uses them: in hMB, h is 40 and M is 7, so B stands for 47
        // nibbles.
        if (const int r = repeatValue(c)) {
            repeat += r;
            continue;
        }
        const int v = hexValue(c);
        if (v >= 0) {
            // A digit without a count stands once. A run may cross rows: 12 nibbles at 8 a row
            // fill one and put 4 in the next.
            for (int i = 0; i < std::max(1, repeat); ++i) {
                row.push_back(quint8(v));
                if (int(row.size()) == nibblesPerRow)
                    endRow(0);
            }
        } else if (c == u',') {
            endRow(0);
        } else if (c == u'!') {
            endRow(0xF);
        } else if (c == u':') {
            // A partly filled row is closed with white first, and ':' then copies that row. When
            // there is no row above, a blank one is added.
            if (!row.empty())
                endRow(0);
            row = previous.empty() ? std::vector<quint8>(size_t(nibblesPerRow), 0) : previous;
            endRow(0);
        } else if (c.unicode() > u' ') {
            *note = QStringLiteral("caractere inválido '%1' nos dados do gráfico").arg(c);
            break;
        }
        repeat = 0;
    }
    if (!row.empty())
        endRow(0);
    if (int(out.size()) < nibblesPerRow * rows && note->isEmpty())
        *note = QStringLiteral("dados do gráfico menores que o tamanho declarado; completado em branco");
    // The size is tested between characters, so a long run can overshoot the last row. Cutting or
    // padding here gives the caller exactly the number of entries it indexes.
    out.resize(size_t(nibblesPerRow) * size_t(rows), 0);
    return out;
}

} // namespace

QString graphicKey(const QString &name)
{
    QString key = name.trimmed().toUpper();
    // The device is what stands before the first colon: " r:logo " becomes LOGO.GRF.
    const int colon = key.indexOf(u':');
    if (colon >= 0)
        key = key.mid(colon + 1);
    if (!key.contains(u'.'))
        key += QStringLiteral(".GRF");
    return key;
}

// True can come with a text in error, when the data were short or held an invalid character but
// the image was still made. On false, name and image are left untouched.
bool decodeDownloadGraphic(const QString &params, QString *name, QImage *image, QString *error)
{
    const QStringList parts = params.split(u',');
    if (parts.size() < 4) {
        *error = QStringLiteral("~DG incompleto: nome, tamanho, bytes por linha e dados são exigidos");
        return false;
    }
    bool totalOk = false, rowOk = false;
    const qint64 total = parts[1].trimmed().toLongLong(&totalOk);
    const qint64 bytesPerRow = parts[2].trimmed().toLongLong(&rowOk);
    if (!totalOk || !rowOk || total <= 0 || bytesPerRow <= 0) {
        *error = QStringLiteral("~DG %1: tamanho inválido (%2, %3)").arg(parts[0].trimmed(), parts[1].trimmed(), parts[2].trimmed());
        return false;
    }
    // The height rounds up to keep an incomplete last row: 10 bytes at 4 a row give 3 rows of 32
    // dots.
    const qint64 width = bytesPerRow * 8, height = (total + bytesPerRow - 1) / bytesPerRow;
    // Tested before expansion, because the declared size, not the length of the data, decides how
    // much memory is taken.
    if (width > kMaxGraphicSide || height > kMaxGraphicSide || width * height > kMaxGraphicDots) {
        *error = QStringLiteral("~DG %1: gráfico grande demais (%2 x %3 pontos)").arg(parts[0].trimmed()).arg(width).arg(height);
        return false;
    }
    // A comma is also a row command inside the bitmap, so the pieces are joined back with the
    // commas the split removed.
    const QString data = parts.mid(3).join(u',');
    if (data.startsWith(QLatin1String(":Z64:"), Qt::CaseInsensitive) || data.startsWith(QLatin1String(":B64:"), Qt::CaseInsensitive)) {
        *error = QStringLiteral("~DG %1: dados em base 64 não são mostrados").arg(parts[0].trimmed());
        return false;
    }
    QString note;
    const std::vector<quint8> nibbles = expandBitmap(data, int(bytesPerRow * 2), int(height), &note);
    QImage bits(int(width), int(height), QImage::Format_Mono);
    bits.setColorTable({qRgba(255, 255, 255, 0), qRgba(0, 0, 0, 255)});
    for (int y = 0; y < int(height); ++y) {
        uchar *line = bits.scanLine(y);
        for (int b = 0; b < int(bytesPerRow); ++b) {
            // Format_Mono keeps the leftmost dot in the highest bit, so the first nibble of a pair
            // is the high half: 8 and 1 give 0x81, with the two outer dots black.
            const size_t at = size_t(y) * size_t(bytesPerRow * 2) + size_t(b) * 2;
            line[b] = uchar((nibbles[at] << 4) | nibbles[at + 1]);
        }
    }
    *name = graphicKey(parts[0]);
    *image = bits;
    *error = note.isEmpty() ? QString() : QStringLiteral("~DG %1: %2").arg(parts[0].trimmed(), note);
    return true;
}

int addDownloadGraphics(GraphicStore &store, const QString &text, QStringList *errors)
{
    int added = 0;
    int at = text.indexOf(QLatin1String("~DG"), 0, Qt::CaseInsensitive);
    while (at >= 0) {
        // The download runs to the next command.
        int end = at + 3;
        while (end < text.size() && text[end] != u'^' && text[end] != u'~')
            ++end;
        QString name, error;
        QImage image;
        if (decodeDownloadGraphic(text.mid(at + 3, end - at - 3), &name, &image, &error)) {
            store.insert(name, image);
            ++added;
        }
        // Reported whether or not the graphic was added, since a padded one has a note as well.
        if (!error.isEmpty() && errors)
            errors->append(error);
        at = text.indexOf(QLatin1String("~DG"), end, Qt::CaseInsensitive);
    }
    return added;
}

// insert replaces an equal key, so of two graphics with one name the later in package and file
// order stays, though both are counted.
int loadLayoutGraphics(GraphicStore &store, double idLayout, QStringList *errors)
{
    QSqlQuery q = runStatement(namedConnection(), QLatin1String(statements::kLayoutGraphics),
                               {{QStringLiteral(":ID_LAYOUT_EXP"), idLayout}});
    int added = 0;
    while (nextRow(q)) {
        QStringList found;
        const int n = addDownloadGraphics(store, q.value(1).toString(), &found);
        // No graphic and no complaint means the file holds no ~DG; without this note it would
        // leave no trace.
        if (n == 0 && found.isEmpty())
            found << QStringLiteral("arquivo %1 sem gráfico ~DG").arg(q.value(0).toString());
        added += n;
        if (errors)
            errors->append(found);
    }
    return added;
}

} // namespace labels::zpl
