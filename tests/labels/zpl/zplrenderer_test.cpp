// The label preview: the sample carcass layout at its three resolutions,
// filled from a sample registration, drawn with its barcode (read back with
// ZXing), text, rule and logos where the layout puts them; every barcode
// kind; stored graphics; commands outside the drawn set; broken label texts.
#include "labels/zpl/zplbarcode.h"
#include "labels/zpl/zplgraphics.h"
#include "labels/zpl/zplrenderer.h"

#include "labels/labelengine.h"
#include "data/dataset/sql.h"
#include "screenfixture.h"
#include "sessionfixture.h"

// Results as UTF-8 text.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <QDir>
#include <QRegularExpression>
#include <QSqlRecord>

#include <gtest/gtest.h>

using namespace labels::zpl;

namespace {

bool dark(const QImage &image, int x, int y)
{
    return x >= 0 && y >= 0 && x < image.width() && y < image.height() && qGray(image.pixel(x, y)) < 128;
}

// The smallest rectangle holding every dark dot of area; null when none.
QRect inkBounds(const QImage &image, const QRect &area)
{
    const QRect a = area.intersected(image.rect());
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    for (int y = a.top(); y <= a.bottom(); ++y)
        for (int x = a.left(); x <= a.right(); ++x)
            if (dark(image, x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

struct Decoded {
    bool found = false;
    std::string text;
};

Decoded decode(const QImage &image, ZXing::BarcodeFormat format, bool pure = false)
{
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum, int(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(format);
    hints.setTryHarder(true);
    hints.setIsPure(pure);
    const ZXing::Result r = ZXing::ReadBarcode(view, hints);
    return {r.isValid(), r.isValid() ? r.text() : std::string()};
}

// ------------------------------------------------------------------ the sample layout

class SampleLabelTest : public testsupport::SessionTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        // Text needs the fonts of a GUI application; the port form's tests share this program.
        testsupport::ensureWidgetApplication();
        SessionTest::SetUp();
        connect(QStringLiteral("1"));
    }

    QSqlDatabase ownerDb()
    {
        owner(QStringLiteral("SELECT 1 FROM DUAL"));
        return QSqlDatabase::database(kOwner);
    }

    // The carcass layout's template at a resolution, filled from the first
    // label row of a registration of company 1, as the engine fills it.
    QString filledTemplate(int dotsPerMm, QString *barcodeText)
    {
        const char *column = dotsPerMm == 8 ? "LAYOUT_ETIQUETA" : dotsPerMm == 12 ? "LAYOUT_ETIQUETA_300DPI" : "LAYOUT_ETIQUETA_600DPI";
        QSqlQuery layout = runStatement(ownerDb(), QStringLiteral("SELECT SQL, %1 FROM VORPA_VEN.LAYOUT_EXP WHERE ID_LAYOUT_EXP = 1")
                                                       .arg(QLatin1String(column)));
        EXPECT_TRUE(nextRow(layout));
        const QString sql = layout.value(0).toString();
        QString label = layout.value(1).toString();
        QSqlQuery registration = runStatement(ownerDb(), QStringLiteral("SELECT DATA_ABATE, CRACHA FROM VORPA_PEC.REGISTRO_ABATE "
                                                                        "WHERE CODIGO_EMPRESA = 1 AND PROCEDENCIA_FINAL IS NOT NULL "
                                                                        "ORDER BY DATA_ABATE, CRACHA"));
        EXPECT_TRUE(nextRow(registration));
        QSqlQuery rows = runStatement(ownerDb(), sql,
                                      {{QStringLiteral(":DATA_ABATE"), registration.value(0)},
                                       {QStringLiteral(":EMPRESA"), 1},
                                       {QStringLiteral(":CRACHA"), registration.value(1)},
                                       {QStringLiteral(":BANDA"), QStringLiteral("AB")}});
        EXPECT_TRUE(nextRow(rows));
        const QSqlRecord record = rows.record();
        for (int i = 0; i < record.count(); ++i) {
            const QString name = record.fieldName(i).toUpper();
            label.replace(QStringLiteral("<<UNICODE %1>>").arg(name), DecodificaTextoUnicode(rows.value(i).toString().toLatin1()));
            label.replace(QStringLiteral("<<%1>>").arg(name), rows.value(i).toString());
        }
        *barcodeText = rows.value(QStringLiteral("CODIGO_BARRAS")).toString();
        return label;
    }
};

TEST_P(SampleLabelTest, DrawsTheCarcassLabelWhereTheLayoutPutsItsFields)
{
    const int dotsPerMm = GetParam();
    const int dpi = dotsPerMm == 8 ? 203 : dotsPerMm == 12 ? 300 : 600;
    const int magnification = dotsPerMm == 8 ? 1 : dotsPerMm == 12 ? 2 : 3;
    const auto d = [&](int dotsAt8) { return dotsAt8 * dotsPerMm / 8; };
    QString barcodeText;
    const QString label = filledTemplate(dotsPerMm, &barcodeText);
    ASSERT_FALSE(label.contains(QLatin1String("<<"))) << label.toStdString();
    ASSERT_EQ(barcodeText.size(), 13);

    ZplRenderer renderer(dpi);
    QStringList loadErrors;
    EXPECT_EQ(loadLayoutGraphics(renderer.graphics(), 1, &loadErrors), 3);
    EXPECT_TRUE(loadErrors.isEmpty()) << loadErrors.join(u'\n').toStdString();
    const RenderResult r = renderer.render(label);
    ASSERT_FALSE(r.image.isNull());
    EXPECT_TRUE(r.errors.isEmpty()) << r.errors.join(u'\n').toStdString();
    EXPECT_EQ(r.skipped, QStringList()) << "the print quantity changes nothing in the picture";
    EXPECT_EQ(r.image.size(), QSize(d(800), d(800)));
    EXPECT_EQ(r.image.dotsPerMeterX(), qRound(dpi / 0.0254));

    // The Code 128 barcode reads back as exactly its field data.
    const Decoded code = decode(r.image, ZXing::BarcodeFormat::Code128);
    ASSERT_TRUE(code.found);
    EXPECT_EQ(code.text, barcodeText.toStdString());
    const QRect bars = inkBounds(r.image, QRect(0, d(515), d(800), d(140) + d(10)));
    EXPECT_EQ(bars.left(), d(60));
    EXPECT_EQ(bars.top(), d(520));

    // Text fields start at their ^FO: nothing above or left of the origin,
    // ink within the first third of the font height below it.
    const struct {
        int x, y, height, width; // dots at 8 per mm; width: of the area searched
    } texts[] = {{80, 30, 28, 600}, {20, 110, 30, 400}, {440, 110, 30, 340}, {20, 160, 30, 760},
                 {20, 210, 30, 760}, {20, 260, 30, 760}, {20, 320, 50, 760}, {20, 390, 36, 760}, {20, 450, 36, 760}};
    for (const auto &t : texts) {
        SCOPED_TRACE(testing::Message() << "field at " << t.x << "," << t.y);
        const QRect area(d(t.x) - d(10), d(t.y) - d(8), d(t.width), d(t.height) + d(20));
        const QRect ink = inkBounds(r.image, area);
        ASSERT_FALSE(ink.isNull());
        EXPECT_GE(ink.left(), d(t.x));
        EXPECT_LE(ink.left(), d(t.x) + d(t.height) / 2);
        EXPECT_GE(ink.top(), d(t.y));
        EXPECT_LE(ink.top(), d(t.y) + d(t.height) / 3);
        EXPECT_LE(ink.bottom(), d(t.y) + d(t.height));
    }

    // The rule under the company name: 760 x 3 at 8 per mm, white around it.
    for (int x = d(20); x < d(780); x += d(20))
        for (int y = d(90); y < d(93); ++y)
            ASSERT_TRUE(dark(r.image, x, y)) << x << "," << y;
    EXPECT_FALSE(dark(r.image, d(20) - 1, d(91)));
    EXPECT_FALSE(dark(r.image, d(780), d(91)));
    EXPECT_TRUE(inkBounds(r.image, QRect(d(20), d(93), d(760), d(110) - d(93))).isNull());

    // The logo: a 32-dot frame magnified, open inside; the stamp: a ring.
    const int m = magnification, lx = d(20), ly = d(20);
    EXPECT_EQ(inkBounds(r.image, QRect(lx - 4, ly - 4, 32 * m + 8, 32 * m + 8)), QRect(lx, ly, 32 * m, 32 * m));
    EXPECT_TRUE(dark(r.image, lx + 31 * m, ly + 31 * m));
    EXPECT_FALSE(dark(r.image, lx + 3 * m, ly + 3 * m));
    const int sx = d(700), sy = d(20);
    EXPECT_TRUE(dark(r.image, sx + 12 * m, sy + 2 * m));
    EXPECT_FALSE(dark(r.image, sx + 12 * m, sy + 12 * m));

    if (const QByteArray shots = qgetenv("ZPL_SHOTS_DIR"); !shots.isEmpty())
        r.image.save(QDir(QString::fromLocal8Bit(shots)).filePath(QStringLiteral("carcass-%1dpi.png").arg(dpi)));
}

TEST_P(SampleLabelTest, WithoutTheLayoutsGraphicsTheLogosAreMissingAndSaid)
{
    QString barcodeText;
    const RenderResult r = ZplRenderer(203).render(filledTemplate(8, &barcodeText));
    ASSERT_FALSE(r.image.isNull());
    EXPECT_EQ(r.errors, (QStringList{QStringLiteral("^XGR:LOGO.GRF: gráfico LOGO.GRF não carregado"),
                                     QStringLiteral("^XGR:SIF.GRF: gráfico SIF.GRF não carregado")}));
    EXPECT_TRUE(inkBounds(r.image, QRect(20, 20, 32, 32)).isNull());
}

INSTANTIATE_TEST_SUITE_P(Resolutions, SampleLabelTest, ::testing::Values(8, 12, 24),
                         [](const auto &info) { return std::to_string(info.param) + "DotsPerMm"; });

// The GRF files of a layout's packages, read through the module's session.
class LayoutGraphicsTest : public testsupport::SessionTest {
protected:
    void SetUp() override
    {
        testsupport::ensureWidgetApplication();
        SessionTest::SetUp();
        connect(QStringLiteral("1"));
    }
};

TEST_F(LayoutGraphicsTest, OnlyTheLinkedPackagesFilesAreLoadedAndJunkIsSaid)
{
    GraphicStore store;
    QStringList errors;
    // Layout 1 links the logo and the inspection stamps; layout 2 none.
    EXPECT_EQ(loadLayoutGraphics(store, 2, &errors), 0);
    EXPECT_TRUE(store.isEmpty());
    owner(QStringLiteral("UPDATE VORPA_PCP.ARQUIVOS_GRF SET ARQUIVO = 'lixo' WHERE NOME_ARQUIVO = 'UE.GRF'"));
    EXPECT_EQ(loadLayoutGraphics(store, 1, &errors), 2);
    EXPECT_EQ(store.keys(), (QStringList{QStringLiteral("LOGO.GRF"), QStringLiteral("SIF.GRF")}));
    EXPECT_EQ(store.value(QStringLiteral("LOGO.GRF")).size(), QSize(32, 32));
    EXPECT_EQ(errors, QStringList{QStringLiteral("arquivo UE.GRF sem gráfico ~DG")});
}

TEST_F(LayoutGraphicsTest, ADatabaseFailureIsRaisedAndLoadsNothing)
{
    owner(QStringLiteral("DROP TABLE VORPA_VEN.LAYOUT_EXP_GRF"));
    GraphicStore store;
    const QString error = testsupport::errorOf([&] { loadLayoutGraphics(store, 1); });
    EXPECT_TRUE(error.contains(QLatin1String("LAYOUT_EXP_GRF"), Qt::CaseInsensitive)) << error.toStdString();
    EXPECT_TRUE(store.isEmpty());
}

// ------------------------------------------------------------------ barcodes

class ZplRendererTest : public ::testing::Test {
protected:
    void SetUp() override { testsupport::ensureWidgetApplication(); }
};

TEST_F(ZplRendererTest, EveryBarcodeKindReadsBackAsItsData)
{
    const struct {
        const char *zpl;
        ZXing::BarcodeFormat format;
        const char *expected;
        bool pure = false; // ZXing finds a Data Matrix on a drawn picture only when told it is one
    } cases[] = {
        {"^XA^PW600^LL400^FO50,50^BY3^BCN,120,Y,N,N^FD2403050001211^FS^XZ", ZXing::BarcodeFormat::Code128, "2403050001211"},
        {"^XA^PW600^LL400^FO50,50^BY3^BCN,120,N,N,N^FD>:ABC-123^FS^XZ", ZXing::BarcodeFormat::Code128, "ABC-123"},
        {"^XA^PW600^LL400^FO50,50^BY3^BEN,120,Y,N^FD789123456789^FS^XZ", ZXing::BarcodeFormat::EAN13, "7891234567895"},
        {"^XA^PW800^LL400^FO50,50^BY2^B3N,N,120,Y,N^FDBOI-42^FS^XZ", ZXing::BarcodeFormat::Code39, "BOI-42"},
        {"^XA^PW600^LL600^FO50,50^BQN,2,6^FDQA,https://example.com/carcaca/42^FS^XZ", ZXing::BarcodeFormat::QRCode,
         "https://example.com/carcaca/42"},
        {"^XA^PW600^LL600^FO50,50^BXN,8,200^FDLOTE 0042 BANDA A^FS^XZ", ZXing::BarcodeFormat::DataMatrix, "LOTE 0042 BANDA A", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.zpl);
        const RenderResult r = ZplRenderer(203).render(QString::fromLatin1(c.zpl));
        ASSERT_FALSE(r.image.isNull());
        EXPECT_TRUE(r.errors.isEmpty()) << r.errors.join(u'\n').toStdString();
        EXPECT_TRUE(r.skipped.isEmpty());
        const Decoded code = decode(r.image, c.format, c.pure);
        ASSERT_TRUE(code.found);
        EXPECT_EQ(code.text, c.expected);
        EXPECT_EQ(inkBounds(r.image, r.image.rect()).topLeft(), QPoint(50, 50));
    }
}

TEST_F(ZplRendererTest, BarcodeDataTheSymbologyRefusesIsReportedNotDrawn)
{
    const RenderResult r = ZplRenderer(203).render(QStringLiteral("^XA^FO10,10^BEN,80^FDABCDEFGHIJKL^FS^XZ"));
    ASSERT_FALSE(r.image.isNull());
    ASSERT_EQ(r.errors.size(), 1);
    EXPECT_TRUE(r.errors[0].startsWith(QStringLiteral("código de barras \"ABCDEFGHIJKL\" não desenhado: "))) << r.errors[0].toStdString();
    EXPECT_TRUE(inkBounds(r.image, r.image.rect()).isNull());
}

// ------------------------------------------------------------------ text, boxes, graphics

TEST_F(ZplRendererTest, FieldPlacementFollowsHomeOriginBaselineBlockAndReverse)
{
    ZplRenderer renderer(203);
    // ^LH moves every origin.
    RenderResult r = renderer.render(QStringLiteral("^XA^PW400^LL300^LH30,40^FO10,10^A0N,40,40^FDHI^FS^XZ"));
    QRect ink = inkBounds(r.image, r.image.rect());
    EXPECT_GE(ink.left(), 40);
    EXPECT_LE(ink.left(), 45);
    EXPECT_GE(ink.top(), 50);
    EXPECT_LE(ink.bottom(), 90);

    // ^FT: the baseline; capitals end on it.
    r = renderer.render(QStringLiteral("^XA^PW400^LL300^FT20,100^A0N,40,40^FDHI^FS^XZ"));
    ink = inkBounds(r.image, r.image.rect());
    EXPECT_GE(ink.bottom(), 97);
    EXPECT_LE(ink.bottom(), 100);

    // ^FB centres each line in the block and wraps at its width.
    r = renderer.render(QStringLiteral("^XA^PW600^LL300^FO100,20^A0N,30,30^FB400,3,0,C^FDBOI^FS^XZ"));
    ink = inkBounds(r.image, r.image.rect());
    EXPECT_NEAR((ink.left() + ink.right()) / 2.0, 300, 4);
    r = renderer.render(QStringLiteral("^XA^PW600^LL300^FO10,20^A0N,30,30^FB200,3,0,L^FDBOI BOI BOI BOI BOI BOI BOI BOI BOI BOI BOI BOI^FS^XZ"));
    ink = inkBounds(r.image, r.image.rect());
    EXPECT_LE(ink.right(), 210);
    EXPECT_GT(ink.bottom(), 20 + 30 * 2); // three lines
    EXPECT_LE(ink.bottom(), 20 + 30 * 3);

    // ^A0 width narrows the text.
    const int wide = inkBounds(renderer.render(QStringLiteral("^XA^FO10,10^A0N,40,40^FDCARCACA^FS^XZ")).image, QRect(0, 0, 800, 100)).width();
    const int narrow = inkBounds(renderer.render(QStringLiteral("^XA^FO10,10^A0N,40,20^FDCARCACA^FS^XZ")).image, QRect(0, 0, 800, 100)).width();
    EXPECT_NEAR(double(narrow) / wide, 0.5, 0.08);

    // ^CF sets the height of fields without ^A0; R turns the text down the label.
    r = renderer.render(QStringLiteral("^XA^CF0,60^FO10,10^FDMMMM^FS^XZ"));
    EXPECT_GT(inkBounds(r.image, r.image.rect()).height(), 30);
    r = renderer.render(QStringLiteral("^XA^FO10,10^A0R,40,40^FDMMMM^FS^XZ"));
    ink = inkBounds(r.image, r.image.rect());
    EXPECT_GT(ink.height(), ink.width());

    // ^FR over a filled box: the text comes out white on black.
    r = renderer.render(QStringLiteral("^XA^FO10,10^GB300,80,80^FS^FO20,20^FR^A0N,60,60^FDIIII^FS^XZ"));
    int white = 0;
    for (int x = 20; x < 300; ++x)
        white += dark(r.image, x, 50) ? 0 : 1;
    EXPECT_GT(white, 10);
    EXPECT_EQ(inkBounds(r.image, r.image.rect()), QRect(10, 10, 300, 80));
}

TEST_F(ZplRendererTest, BoxesAndLinesCoverTheirRectangleOnly)
{
    const RenderResult r = ZplRenderer(203).render(
        QStringLiteral("^XA^PW400^LL400^FO50,60^GB200,100,4^FS^FO50,300^GB300,0,6^FS^FO10,10^GB20,20,20,W^FS^XZ"));
    // Frame: its outline dark, the inside white.
    EXPECT_EQ(inkBounds(r.image, QRect(0, 0, 400, 200)), QRect(50, 60, 200, 100));
    EXPECT_TRUE(dark(r.image, 51, 110));
    EXPECT_TRUE(dark(r.image, 150, 63));
    EXPECT_FALSE(dark(r.image, 150, 64));
    EXPECT_FALSE(dark(r.image, 150, 110));
    // A line: zero height is the thickness.
    EXPECT_EQ(inkBounds(r.image, QRect(0, 200, 400, 200)), QRect(50, 300, 300, 6));
}

TEST_F(ZplRendererTest, DownloadedGraphicsDecodeWithAndWithoutCompression)
{
    // 2 bytes by 4 rows: full, full, empty, left byte only.
    const QString plain = QStringLiteral("R:BOX.GRF,8,2,FFFFFFFF0000FF00");
    const QString compressed = QStringLiteral("R:BOX.GRF,8,2,JF:,HFH0");
    QImage a, b;
    QString nameA, nameB, error;
    ASSERT_TRUE(decodeDownloadGraphic(plain, &nameA, &a, &error)) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    ASSERT_TRUE(decodeDownloadGraphic(compressed, &nameB, &b, &error)) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(nameA, QStringLiteral("BOX.GRF"));
    EXPECT_EQ(nameB, nameA);
    ASSERT_EQ(a.size(), QSize(16, 4));
    EXPECT_EQ(a, b);
    EXPECT_EQ(qAlpha(a.pixel(15, 1)), 255);
    EXPECT_EQ(qAlpha(a.pixel(0, 2)), 0);
    EXPECT_EQ(qAlpha(a.pixel(7, 3)), 255);
    EXPECT_EQ(qAlpha(a.pixel(8, 3)), 0);

    // ~DG in the label text itself, recalled magnified by ^XG without device.
    const RenderResult r = ZplRenderer(203).render(QStringLiteral("~DG") + plain + QStringLiteral("^XA^FO100,100^XGBOX,2,3^FS^XZ"));
    EXPECT_TRUE(r.errors.isEmpty()) << r.errors.join(u'\n').toStdString();
    EXPECT_EQ(inkBounds(r.image, r.image.rect()), QRect(100, 100, 32, 12));
    EXPECT_FALSE(dark(r.image, 100, 106));
    EXPECT_TRUE(dark(r.image, 115, 110));
    EXPECT_FALSE(dark(r.image, 116, 110));

    // Short data is padded white and said; broken sizes are refused.
    ASSERT_TRUE(decodeDownloadGraphic(QStringLiteral("R:S.GRF,8,2,FF"), &nameA, &a, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(a.size(), QSize(16, 4));
    for (const char *bad : {"R:X.GRF,0,2,FF", "R:X.GRF,8,-2,FF", "R:X.GRF,abc,2,FF", "R:X.GRF,8", "R:X.GRF,999999999999,1,FF", "R:X.GRF,4000000,1000,00",
                            "R:X.GRF,8,2,:Z64:eJzT:1234"}) {
        error.clear();
        EXPECT_FALSE(decodeDownloadGraphic(QString::fromLatin1(bad), &nameA, &a, &error)) << bad;
        EXPECT_FALSE(error.isEmpty()) << bad;
    }
}

// ------------------------------------------------------------------ what is not drawn

// Job and printer settings (quantity, speed, darkness, media, comments) change
// nothing in the picture and are taken silently; commands that would change
// it and are not drawn are listed, each once.
TEST_F(ZplRendererTest, CommandsOutsideTheDrawnSetAreListedOnceAndSkipped)
{
    const RenderResult r = ZplRenderer(203).render(
        QStringLiteral("^XA^MMT^PR4^MD10~SD15^FO10,10^A0N,30,30^FDBOI^FS^FX comentário^PQ2^MMT^PMY^ADN,18,10^FO10,60"
                       "^FDVACA^FS^POI^PMY^XZ"));
    ASSERT_FALSE(r.image.isNull());
    EXPECT_EQ(r.skipped, (QStringList{QStringLiteral("^PM"), QStringLiteral("^AD"), QStringLiteral("^PO")}));
    EXPECT_TRUE(r.errors.isEmpty());
    EXPECT_FALSE(inkBounds(r.image, QRect(0, 0, 200, 50)).isNull());
    EXPECT_FALSE(inkBounds(r.image, QRect(0, 55, 200, 50)).isNull()); // drawn in the default font
}

TEST_F(ZplRendererTest, ParserSplitsCommandsAndKeepsFieldDataWhole)
{
    const auto commands = parseZpl(QStringLiteral("junk^XA\r\n^A0N,30,30^fo5,6\r\n^FDa,b c^FS~DGR:X.GRF,1,1,FF\r\n^XZ"));
    QStringList seen;
    for (const ZplCommand &c : commands)
        seen << c.code + u'|' + c.params;
    EXPECT_EQ(seen, (QStringList{QStringLiteral("^XA|"), QStringLiteral("^A|0N,30,30"), QStringLiteral("^FO|5,6"), QStringLiteral("^FD|a,b c"),
                                 QStringLiteral("^FS|"), QStringLiteral("~DG|R:X.GRF,1,1,FF"), QStringLiteral("^XZ|")}));
}

// Broken label texts give a picture or a clear error, never a crash nor a
// picture of absurd size.
TEST_F(ZplRendererTest, BrokenLabelTextsGiveAPictureOrAClearError)
{
    const struct {
        const char *zpl;
        bool picture;
        const char *error; // part of one of the errors; empty: none expected
    } cases[] = {
        {"^XA^FO10,10^A0N,30,30^FDCorta", true, "etiqueta sem ^XZ"},
        {"^XA^FO10,10^A0N,30,30^FDCorta^FS^FO10,50^GB10", true, "etiqueta sem ^XZ"},
        {"^FO10,10^FDsem inicio^FS^XZ", false, "o texto não tem etiqueta (^XA)"},
        {"", false, "o texto não tem etiqueta (^XA)"},
        {"^XA^PW99999^LL99999^FO10,10^FDX^FS^XZ", true, "fora do limite"},
        {"^XA^PW32000^LL32000^FO31000,31000^GB32000,32000,32000^FS^XZ", true, "mostrada em 8000 x 2000"},
        {"^XA^FO-50,-20^A0N,30,30^FDNEG^FS^XZ", true, "valor -50 fora do limite; usado 0"},
        {"^XA^FO10,10^A0N,32000,32000^FDGRANDE^FS^XZ", true, ""},
        {"^XA^FOabc,10^A0N,x,y^FDX^FS^XZ", true, "valor inválido \"abc\""},
        {"^XA^BY99,9,99999^FO10,10^BCN,99999^FD123^FS^XZ", true, "fora do limite"},
        {"^XA^FO10,10^BCN,50^FD^FS^XZ", true, "código de barras sem dados"},
        {"^XA^FO10,10^XGR:NADA.GRF,99,99^FS^XZ", true, "gráfico NADA.GRF não carregado"},
        {"^XA~DGR:X.GRF,99999999,99999,00^FO0,0^XGR:X.GRF^FS^XZ", true, "gráfico grande demais"},
        {"^XA^FO10,10^FB-5,-1,x,Q^A0N,30^FDbloco\\&quebrado^FS^XZ", true, "fora do limite"},
        {"^XA^^^~~~^FO,^A^FD^FS^GB^XG^BQ^BX^B3^BE^BC^XZ", true, ""},
        {"^XA^XZ^XA^FO1,1^FDsegunda^FS^XZ", true, "mostrada a primeira"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.zpl);
        const RenderResult r = ZplRenderer(203).render(QString::fromLatin1(c.zpl));
        EXPECT_EQ(!r.image.isNull(), c.picture);
        EXPECT_LE(qint64(r.image.width()) * r.image.height(), ZplRenderer::kMaxPixels);
        if (*c.error) {
            EXPECT_TRUE(std::any_of(r.errors.begin(), r.errors.end(), [&](const QString &e) { return e.contains(QString::fromUtf8(c.error)); }))
                << r.errors.join(u'\n').toStdString();
        }
    }
    const RenderResult huge = ZplRenderer(203).render(QStringLiteral("^XA^PW32000^LL32000^XZ"));
    EXPECT_TRUE(huge.clamped);
    EXPECT_EQ(huge.image.size(), QSize(8000, 2000));
    // A field longer than any printer keeps is cut and said.
    const RenderResult longField = ZplRenderer(203).render(QStringLiteral("^XA^FO0,0^FD") + QString(100000, u'W') + QStringLiteral("^FS^XZ"));
    EXPECT_TRUE(longField.errors.join(u'\n').contains(QLatin1String("cortado em 3072")));
}

} // namespace
