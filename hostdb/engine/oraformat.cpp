#include "oraformat.h"

#include "error.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace hostdb {

namespace {

// Codes only the conversions raise.
enum : int {
    ORA_NUMERIC_OVERFLOW = 1426,
    ORA_FORMAT_CODE_TWICE = 1810,
    ORA_HH24_MERIDIAN = 1818,
    ORA_FORMAT_NOT_FOR_INPUT = 1820,
    ORA_PICTURE_ENDS = 1830,
    ORA_DATE_NOT_VALID_FOR_MONTH = 1839,
    ORA_INPUT_TOO_SHORT = 1840,
    ORA_YEAR_RANGE = 1841,
    ORA_DAY_OF_WEEK = 1846,
    ORA_DAY_OF_MONTH = 1847,
    ORA_DAY_OF_YEAR = 1848,
    ORA_HOUR12 = 1849,
    ORA_HOUR24 = 1850,
    ORA_MINUTES = 1851,
    ORA_SECONDS = 1852,
    ORA_SECONDS_IN_DAY = 1853,
    ORA_JULIAN = 1854,
    ORA_MERIDIAN = 1855,
    ORA_ERA = 1856,
    ORA_NON_NUMERIC = 1858,
    ORA_LITERAL_MISMATCH = 1861,
    ORA_LENGTH_MISMATCH = 1862,
};

[[noreturn]] void invalidNumber() { raise(ORA_INVALID_NUMBER, QStringLiteral("invalid number")); }
[[noreturn]] void invalidNumberModel() { raise(ORA_INVALID_NUMBER_FORMAT, QStringLiteral("invalid number format model")); }
[[noreturn]] void dateFormatNotRecognized() { raise(ORA_DATE_FORMAT, QStringLiteral("date format not recognized")); }
[[noreturn]] void yearOutOfRange()
{
    raise(ORA_YEAR_RANGE, QStringLiteral("(full) year must be between -4713 and +9999, and not be 0"));
}

bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
bool isAsciiAlnum(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}
char16_t asciiUpper(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') ? char16_t(u - 'a' + 'A') : u;
}

// Case-insensitive match of an upper-case ASCII word at text[pos].
bool matchesAt(const QString &text, int pos, QLatin1String word)
{
    if (pos + word.size() > text.size())
        return false;
    for (qsizetype k = 0; k < word.size(); ++k) {
        if (asciiUpper(text[pos + k]) != char16_t(word[k].unicode()))
            return false;
    }
    return true;
}

QString zeros(int count) { return count > 0 ? QString(count, QLatin1Char('0')) : QString(); }

// "E+05", "E-12", "E+123".
QString exponentText(int exponent)
{
    return QStringLiteral("E") + QLatin1Char(exponent < 0 ? '-' : '+')
        + QString::number(std::abs(exponent)).rightJustified(2, QLatin1Char('0'));
}

void stripTrailingZeros(std::string &digits)
{
    const auto last = digits.find_last_not_of('0');
    digits.erase(last == std::string::npos ? 0 : last + 1);
}

} // namespace

// ---------------------------------------------------------------------------
// Numbers

OraNumber OraNumber::fromDouble(double v)
{
    if (!std::isfinite(v))
        raise(ORA_NUMERIC_OVERFLOW, QStringLiteral("numeric overflow"));
    return DecimalDigits::of(v).toNumber();
}

DecimalDigits DecimalDigits::of(const OraNumber &n) { return n.isInt ? of(n.i) : of(n.d); }

DecimalDigits DecimalDigits::of(qint64 v)
{
    DecimalDigits r;
    const quint64 magnitude = v < 0 ? 0 - quint64(v) : quint64(v);
    if (magnitude == 0)
        return r;
    r.negative = v < 0;
    r.digits = std::to_string(magnitude);
    r.point = int(r.digits.size());
    stripTrailingZeros(r.digits);
    return r;
}

DecimalDigits DecimalDigits::of(double v)
{
    DecimalDigits r;
    if (v == 0.0 || !std::isfinite(v))
        return r;
    // to_chars ignores the C locale, which QCoreApplication sets from the environment.
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::scientific, 14);
    const std::string text(buffer, written.ptr);
    const auto e = text.find('e');
    for (size_t k = 0; k < e; ++k) {
        if (text[k] >= '0' && text[k] <= '9')
            r.digits += text[k];
    }
    r.negative = text[0] == '-';
    r.point = std::stoi(text.substr(e + 1)) + 1;
    stripTrailingZeros(r.digits);
    return r;
}

DecimalDigits DecimalDigits::rounded(int fraction) const
{
    const long keep = long(point) + fraction;
    if (keep >= long(digits.size()))
        return *this;
    if (keep < 0)
        return DecimalDigits();
    DecimalDigits r = *this;
    const bool up = digits[size_t(keep)] >= '5';
    r.digits.resize(size_t(keep));
    if (up) {
        while (!r.digits.empty() && r.digits.back() == '9')
            r.digits.pop_back();
        if (r.digits.empty()) {
            // Only nines were kept (or nothing): carry into a new leading digit.
            r.digits = "1";
            r.point = point + 1;
        } else {
            ++r.digits.back();
        }
    }
    stripTrailingZeros(r.digits);
    if (r.digits.empty())
        r = DecimalDigits();
    return r;
}

DecimalDigits DecimalDigits::truncated(int fraction) const
{
    const long keep = long(point) + fraction;
    if (keep >= long(digits.size()))
        return *this;
    if (keep <= 0)
        return DecimalDigits();
    DecimalDigits r = *this;
    r.digits.resize(size_t(keep));
    stripTrailingZeros(r.digits);
    return r;
}

std::string DecimalDigits::integerDigits() const
{
    if (point <= 0 || digits.empty())
        return {};
    const size_t n = digits.size();
    std::string r = digits.substr(0, std::min(n, size_t(point)));
    if (size_t(point) > n)
        r.append(size_t(point) - n, '0');
    return r;
}

std::string DecimalDigits::fractionDigits(int count) const
{
    std::string r;
    r.reserve(size_t(std::max(count, 0)));
    for (int k = 0; k < count; ++k) {
        const long index = long(point) + k;
        r += (index >= 0 && index < long(digits.size())) ? digits[size_t(index)] : '0';
    }
    return r;
}

OraNumber DecimalDigits::toNumber() const
{
    if (digits.empty())
        return OraNumber::fromInt(0);
    if (point >= int(digits.size()) && point <= 19) {
        quint64 magnitude = 0;
        bool overflow = false;
        for (int k = 0; k < point; ++k) {
            const unsigned digit = k < int(digits.size()) ? unsigned(digits[size_t(k)] - '0') : 0u;
            overflow = overflow || __builtin_mul_overflow(magnitude, 10u, &magnitude)
                || __builtin_add_overflow(magnitude, digit, &magnitude);
        }
        const quint64 limit = negative ? quint64(1) << 63 : (quint64(1) << 63) - 1;
        if (!overflow && magnitude <= limit)
            return OraNumber::fromInt(negative ? qint64(0 - magnitude) : qint64(magnitude));
    }
    const std::string text = std::string(negative ? "-0." : "0.") + digits + "e" + std::to_string(point);
    double value = 0.0;
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
    if (parsed.ec == std::errc::result_out_of_range)
        value = point > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    if (!std::isfinite(value))
        raise(ORA_NUMERIC_OVERFLOW, QStringLiteral("numeric overflow"));
    return OraNumber::raw(value);
}

QString DecimalDigits::toText(QChar decimal) const
{
    if (digits.empty())
        return QStringLiteral("0");
    const QString all = QString::fromLatin1(digits.data(), qsizetype(digits.size()));
    const int n = int(all.size());
    QString r = negative ? QStringLiteral("-") : QString();
    if (point <= 0)
        r += decimal + zeros(-point) + all;
    else if (point >= n)
        r += all + zeros(point - n);
    else
        r += all.left(point) + decimal + all.mid(point);
    if (r.size() <= 64)
        return r;
    // Too long for fixed notation: d.dddE+nn.
    const int exponent = point - 1;
    r = negative ? QStringLiteral("-") : QString();
    r += all.left(1);
    if (n > 1)
        r += decimal + all.mid(1);
    return r + exponentText(exponent);
}

std::optional<OraNumber> parsePlainNumber(const QString &text, QChar decimal)
{
    const int n = int(text.size());
    int i = 0;
    while (i < n && text[i] == QLatin1Char(' '))
        ++i;
    int end = n;
    while (end > i && text[end - 1] == QLatin1Char(' '))
        --end;

    std::string c; // the same number in C syntax
    if (i < end && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        if (text[i] == QLatin1Char('-'))
            c += '-';
        ++i;
    }
    int mantissaDigits = 0;
    bool whole = true;
    while (i < end && isAsciiDigit(text[i])) {
        c += char(text[i++].unicode());
        ++mantissaDigits;
    }
    if (i < end && text[i] == decimal) {
        whole = false;
        c += '.';
        ++i;
        while (i < end && isAsciiDigit(text[i])) {
            c += char(text[i++].unicode());
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0)
        return std::nullopt;
    if (i < end && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        whole = false;
        c += 'e';
        ++i;
        if (i < end && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
            c += char(text[i++].unicode());
        int exponentDigits = 0;
        while (i < end && isAsciiDigit(text[i])) {
            c += char(text[i++].unicode());
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            return std::nullopt;
    }
    if (i != end)
        return std::nullopt;

    if (whole) {
        qint64 value = 0;
        const auto parsed = std::from_chars(c.data(), c.data() + c.size(), value);
        if (parsed.ec == std::errc())
            return OraNumber::fromInt(value);
    }
    double value = 0.0;
    const auto parsed = std::from_chars(c.data(), c.data() + c.size(), value);
    if (parsed.ec == std::errc::result_out_of_range) {
        // Tiny magnitudes underflow to zero; huge ones overflow.
        const auto e = c.find('e');
        if (e != std::string::npos && c.find('-', e) != std::string::npos)
            return OraNumber::fromInt(0);
        raise(ORA_NUMERIC_OVERFLOW, QStringLiteral("numeric overflow"));
    }
    return OraNumber::fromDouble(value);
}

// ---------------------------------------------------------------------------
// Number format models

QString isoCurrencyOf(const QString &territory)
{
    static const struct { const char *territory; const char *code; } codes[] = {
        {"AMERICA", "USD"}, {"ARGENTINA", "ARS"}, {"BRAZIL", "BRL"}, {"CANADA", "CAD"}, {"CHILE", "CLP"},
        {"CHINA", "CNY"}, {"FRANCE", "EUR"}, {"GERMANY", "EUR"}, {"ITALY", "EUR"}, {"JAPAN", "JPY"},
        {"MEXICO", "MXN"}, {"PARAGUAY", "PYG"}, {"PORTUGAL", "EUR"}, {"SPAIN", "EUR"},
        {"UNITED KINGDOM", "GBP"}, {"URUGUAY", "UYU"},
    };
    const QString t = territory.trimmed().toUpper();
    for (const auto &c : codes)
        if (t == QLatin1String(c.territory))
            return QLatin1String(c.code);
    return QString();
}

namespace {

struct NumberModel {
    enum class Sign { Auto, LeadingS, TrailingS, TrailingMI, Brackets };
    enum class Currency { None, Leading, Trailing };
    enum class TextMinimum { None, Fixed, Scientific };

    bool fillMode = false;
    bool blankZero = false; // B
    bool dollar = false;
    Sign sign = Sign::Auto;
    Currency local = Currency::None; // L or C
    bool iso = false;                // C: the ISO code rather than the local symbol
    std::string integer;  // '9', '0' and ',' (any group separator), left to right
    std::string fraction; // '9' and '0' after the decimal character
    bool hasDecimal = false;
    bool nlsDecimal = false; // D rather than '.'
    bool hasGroup = false;
    bool nlsGroup = false; // G rather than ','
    int shift = 0;         // digits after V
    bool scientific = false;
    int hexDigits = 0;
    bool hexZeros = false;
    bool hexLower = false;
    bool roman = false;
    bool romanLower = false;
    TextMinimum textMinimum = TextMinimum::None;

    int integerPositions() const
    {
        return int(std::count_if(integer.begin(), integer.end(), [](char c) { return c != ','; }));
    }
};

// Hexadecimal models are only zeros followed by X's.
bool parseHexModel(const QString &model, int start, NumberModel &m)
{
    int i = start;
    int zerosCount = 0;
    while (i < model.size() && model[i] == QLatin1Char('0')) {
        ++i;
        ++zerosCount;
    }
    const int firstX = i;
    while (i < model.size() && asciiUpper(model[i]) == 'X')
        ++i;
    if (i != model.size() || i == firstX)
        return false;
    m.hexDigits = i - start;
    m.hexZeros = zerosCount > 0;
    m.hexLower = model[firstX] == QLatin1Char('x');
    return true;
}

NumberModel parseNumberModel(const QString &model)
{
    NumberModel m;
    const int n = int(model.size());
    int i = 0;
    if (matchesAt(model, 0, QLatin1String("FM"))) {
        m.fillMode = true;
        i = 2;
    }
    if (parseHexModel(model, i, m))
        return m;
    for (const char *word : {"TM9", "TME", "TM"}) {
        if (matchesAt(model, i, QLatin1String(word)) && i + int(strlen(word)) == n) {
            m.textMinimum = word[2] == 'E' ? NumberModel::TextMinimum::Scientific : NumberModel::TextMinimum::Fixed;
            return m;
        }
    }
    if (matchesAt(model, i, QLatin1String("RN")) && i + 2 == n) {
        m.roman = true;
        m.romanLower = model[i].isLower();
        return m;
    }

    enum class Stage { Prefix, Digits, AfterDigits, Closed };
    Stage stage = Stage::Prefix;
    bool afterV = false;
    while (i < n) {
        if (stage == Stage::Closed)
            invalidNumberModel();
        if (matchesAt(model, i, QLatin1String("EEEE"))) {
            if (stage != Stage::Digits || afterV || m.hasGroup)
                invalidNumberModel();
            m.scientific = true;
            stage = Stage::AfterDigits;
            i += 4;
            continue;
        }
        if (matchesAt(model, i, QLatin1String("MI")) || matchesAt(model, i, QLatin1String("PR"))) {
            if (stage == Stage::Prefix || m.sign != NumberModel::Sign::Auto)
                invalidNumberModel();
            m.sign = asciiUpper(model[i]) == 'M' ? NumberModel::Sign::TrailingMI : NumberModel::Sign::Brackets;
            stage = Stage::Closed;
            i += 2;
            continue;
        }
        const char16_t c = asciiUpper(model[i]);
        switch (c) {
        case '9':
        case '0':
            if (stage == Stage::AfterDigits)
                invalidNumberModel();
            stage = Stage::Digits;
            if (afterV) {
                m.integer += char(c);
                ++m.shift;
            } else if (m.hasDecimal) {
                m.fraction += char(c);
            } else {
                m.integer += char(c);
            }
            break;
        case ',':
        case 'G':
            // A group separator can neither begin the model nor follow the decimal.
            if (stage != Stage::Digits || m.hasDecimal || afterV || m.integer.empty()
                || (m.hasGroup && m.nlsGroup != (c == 'G')))
                invalidNumberModel();
            m.hasGroup = true;
            m.nlsGroup = c == 'G';
            m.integer += ',';
            break;
        case '.':
        case 'D':
            if (stage == Stage::AfterDigits || m.hasDecimal || afterV)
                invalidNumberModel();
            m.hasDecimal = true;
            m.nlsDecimal = c == 'D';
            stage = Stage::Digits;
            break;
        case 'V':
            if (stage == Stage::AfterDigits || afterV || m.hasDecimal)
                invalidNumberModel();
            afterV = true;
            stage = Stage::Digits;
            break;
        case 'S':
            if (m.sign != NumberModel::Sign::Auto)
                invalidNumberModel();
            if (stage == Stage::Prefix) {
                m.sign = NumberModel::Sign::LeadingS;
            } else {
                m.sign = NumberModel::Sign::TrailingS;
                stage = Stage::Closed;
            }
            break;
        case '$':
            if (m.dollar)
                invalidNumberModel();
            m.dollar = true;
            break;
        case 'B':
            if (m.blankZero)
                invalidNumberModel();
            m.blankZero = true;
            break;
        case 'L':
        case 'C':
            if (m.local != NumberModel::Currency::None)
                invalidNumberModel();
            m.iso = c == 'C';
            if (stage == Stage::Prefix) {
                m.local = NumberModel::Currency::Leading;
            } else {
                m.local = NumberModel::Currency::Trailing;
                stage = Stage::AfterDigits;
            }
            break;
        case 'U':
            unsupported(QStringLiteral("number format element %1").arg(QChar(c)));
        default:
            invalidNumberModel();
        }
        ++i;
    }
    if (m.hasGroup && m.hasDecimal && m.nlsGroup != m.nlsDecimal)
        invalidNumberModel();
    if (m.integerPositions() == 0 && m.fraction.empty())
        invalidNumberModel();
    if (m.scientific && m.shift > 0)
        invalidNumberModel();
    return m;
}

QString currencyOf(const NumberModel &m, const NumericChars &chars) { return m.iso ? chars.isoCurrency : chars.currency; }

int displayWidth(const NumberModel &m, const NumericChars &chars)
{
    int width = int(m.integer.size());
    if (m.hasDecimal)
        width += 1 + int(m.fraction.size());
    if (m.scientific)
        width += 4;
    if (m.dollar)
        ++width;
    if (m.local != NumberModel::Currency::None)
        width += int(currencyOf(m, chars).size());
    // Without S, MI or PR one position is kept for the sign all the same.
    width += m.sign == NumberModel::Sign::Brackets ? 2 : 1;
    return width;
}

QString overflow(int width) { return QString(width, QLatin1Char('#')); }

// Adds currency and sign around the digits and pads to the model's width.
QString decorate(QString body, bool negative, const NumberModel &m, const NumericChars &chars, int width)
{
    QString prefix;
    if (m.dollar)
        prefix += QLatin1Char('$');
    if (m.local == NumberModel::Currency::Leading)
        prefix += currencyOf(m, chars);
    body = prefix + body;
    if (m.local == NumberModel::Currency::Trailing)
        body += currencyOf(m, chars);

    const QString minus = QStringLiteral("-");
    QString out;
    switch (m.sign) {
    case NumberModel::Sign::Auto:
        out = (negative ? minus : QString()) + body;
        break;
    case NumberModel::Sign::LeadingS:
        out = QLatin1Char(negative ? '-' : '+') + body;
        break;
    case NumberModel::Sign::TrailingS:
        out = body + QLatin1Char(negative ? '-' : '+');
        break;
    case NumberModel::Sign::TrailingMI:
        out = body + (negative ? minus : m.fillMode ? QString() : QStringLiteral(" "));
        break;
    case NumberModel::Sign::Brackets:
        if (negative)
            out = QLatin1Char('<') + body + QLatin1Char('>');
        else
            out = m.fillMode ? body : QLatin1Char(' ') + body + QLatin1Char(' ');
        break;
    }
    if (!m.fillMode && out.size() < width)
        out = QString(width - out.size(), QLatin1Char(' ')) + out;
    return out;
}

QString formatFixed(const OraNumber &value, const NumberModel &m, const NumericChars &chars)
{
    DecimalDigits d = DecimalDigits::of(value);
    if (!d.isZero())
        d.point += m.shift;
    d = d.rounded(int(m.fraction.size()));

    const int width = displayWidth(m, chars);
    const std::string intDigits = d.integerDigits();
    if (int(intDigits.size()) > m.integerPositions())
        return overflow(width);
    if (m.blankZero && d.isZero())
        return m.fillMode ? QString() : QString(width, QLatin1Char(' '));

    // Integer positions from the right; a '0' forces zeros from there rightwards.
    const QChar group = m.nlsGroup ? chars.group : QLatin1Char(',');
    const bool blankInteger = m.blankZero && intDigits.empty();
    const size_t firstZero = blankInteger ? std::string::npos : m.integer.find('0');
    QString integer(qsizetype(m.integer.size()), QLatin1Char(' '));
    int next = int(intDigits.size()) - 1;
    for (int p = int(m.integer.size()) - 1; p >= 0; --p) {
        const bool forced = firstZero != std::string::npos && size_t(p) >= firstZero;
        if (m.integer[size_t(p)] == ',') {
            if (next >= 0 || (forced && size_t(p) > firstZero))
                integer[p] = group;
        } else if (next >= 0) {
            integer[p] = QLatin1Char(intDigits[size_t(next--)]);
        } else if (forced) {
            integer[p] = QLatin1Char('0');
        }
    }

    std::string fraction = d.fractionDigits(int(m.fraction.size()));
    if (m.fillMode) {
        // FM drops trailing zeros that only 9 positions asked for.
        while (!fraction.empty() && fraction.back() == '0' && m.fraction[fraction.size() - 1] == '9')
            fraction.pop_back();
    }

    // A number never renders without any digit: zero shows as "0".
    const auto hasDigit = [](const QString &s) { return std::any_of(s.begin(), s.end(), isAsciiDigit); };
    if (!blankInteger && !hasDigit(integer) && fraction.empty()) {
        const auto last = m.integer.find_last_not_of(',');
        if (last != std::string::npos)
            integer[qsizetype(last)] = QLatin1Char('0');
    }

    QString body = integer.trimmed();
    if (m.hasDecimal) {
        body += m.nlsDecimal ? chars.decimal : QLatin1Char('.');
        body += QString::fromLatin1(fraction.data(), qsizetype(fraction.size()));
    }
    return decorate(body, d.negative, m, chars, width);
}

QString formatScientific(const OraNumber &value, const NumberModel &m, const NumericChars &chars)
{
    const int fractionCount = int(m.fraction.size());
    DecimalDigits mantissa = DecimalDigits::of(value);
    int exponent = 0;
    if (!mantissa.isZero()) {
        exponent = mantissa.point - 1;
        mantissa.point = 1;
        mantissa = mantissa.rounded(fractionCount);
        if (mantissa.point == 2) { // 9.99 rounded up to 10.0
            ++exponent;
            mantissa.point = 1;
        }
    }
    const std::string lead = mantissa.integerDigits();
    QString body = lead.empty() ? QStringLiteral("0") : QString::fromLatin1(lead.data(), qsizetype(lead.size()));
    if (m.hasDecimal) {
        const std::string fraction = mantissa.fractionDigits(fractionCount);
        body += m.nlsDecimal ? chars.decimal : QLatin1Char('.');
        body += QString::fromLatin1(fraction.data(), qsizetype(fraction.size()));
    }
    const QString exponentPart = exponentText(exponent);
    body += exponentPart;
    // Three-digit exponents widen the result by one.
    const int width = displayWidth(m, chars) + int(exponentPart.size()) - 4;
    return decorate(body, mantissa.negative, m, chars, width);
}

QString formatHex(const OraNumber &value, const NumberModel &m)
{
    const int width = m.hexDigits + 1;
    const DecimalDigits d = DecimalDigits::of(value).rounded(0);
    if (d.negative)
        return overflow(width);
    const std::string intDigits = d.integerDigits();
    QString hex;
    if (intDigits.size() <= 19) {
        quint64 v = 0;
        for (char c : intDigits)
            v = v * 10 + quint64(c - '0');
        hex = QString::number(v, 16);
    } else {
        // Beyond 64 bits the value came from a double, whose whole part is exact in base 16.
        double v = std::round(std::fabs(value.toDouble()));
        while (v >= 1.0) {
            hex.prepend(QString::number(int(std::fmod(v, 16.0)), 16));
            v = std::floor(v / 16.0);
        }
    }
    if (hex.size() > m.hexDigits)
        return overflow(width);
    if (!m.hexLower)
        hex = hex.toUpper();
    if (m.hexZeros)
        hex = hex.rightJustified(m.hexDigits, QLatin1Char('0'));
    return m.fillMode ? hex : hex.rightJustified(width, QLatin1Char(' '));
}

QString romanNumeral(int v)
{
    static const struct { int value; const char *text; } parts[] = {
        {1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"},
        {50, "L"}, {40, "XL"}, {10, "X"}, {9, "IX"}, {5, "V"}, {4, "IV"}, {1, "I"},
    };
    QString r;
    for (const auto &part : parts) {
        while (v >= part.value) {
            r += QLatin1String(part.text);
            v -= part.value;
        }
    }
    return r;
}

QString formatRoman(const OraNumber &value, const NumberModel &m)
{
    const int width = 15;
    const OraNumber whole = DecimalDigits::of(value).rounded(0).toNumber();
    if (!whole.isInt || whole.i < 1 || whole.i > 3999)
        return overflow(width);
    QString r = romanNumeral(int(whole.i));
    if (m.romanLower)
        r = r.toLower();
    return m.fillMode ? r : r.rightJustified(width, QLatin1Char(' '));
}

QString formatTextMinimum(const OraNumber &value, const NumberModel &m, const NumericChars &chars)
{
    const DecimalDigits d = DecimalDigits::of(value);
    if (m.textMinimum == NumberModel::TextMinimum::Fixed || d.isZero())
        return d.toText(chars.decimal);
    const QString all = QString::fromLatin1(d.digits.data(), qsizetype(d.digits.size()));
    const int exponent = d.point - 1;
    QString r = d.negative ? QStringLiteral("-") : QString();
    r += all.left(1);
    if (all.size() > 1)
        r += chars.decimal + all.mid(1);
    return r + exponentText(exponent);
}

} // namespace

QString formatNumber(const OraNumber &value, const QString &model, const NumericChars &chars)
{
    const NumberModel m = parseNumberModel(model);
    if (m.textMinimum != NumberModel::TextMinimum::None)
        return formatTextMinimum(value, m, chars);
    if (m.roman)
        return formatRoman(value, m);
    if (m.hexDigits > 0)
        return formatHex(value, m);
    if (m.scientific)
        return formatScientific(value, m, chars);
    return formatFixed(value, m, chars);
}

OraNumber parseNumber(const QString &text, const QString &model, const NumericChars &chars)
{
    const NumberModel m = parseNumberModel(model);
    if (m.textMinimum != NumberModel::TextMinimum::None) {
        const auto n = parsePlainNumber(text, chars.decimal);
        if (!n)
            invalidNumber();
        return *n;
    }
    if (m.roman || m.shift > 0)
        unsupported(QStringLiteral("TO_NUMBER with format element %1").arg(m.roman ? QStringLiteral("RN") : QStringLiteral("V")));

    QString s = text.trimmed();
    if (m.hexDigits > 0) {
        if (s.isEmpty() || s.size() > m.hexDigits)
            invalidNumber();
        double value = 0.0;
        quint64 exact = 0;
        for (QChar c : s) {
            bool ok = false;
            const int digit = QString(c).toInt(&ok, 16);
            if (!ok)
                invalidNumber();
            value = value * 16 + digit;
            exact = exact * 16 + quint64(digit);
        }
        if (s.size() <= 15)
            return OraNumber::fromInt(qint64(exact));
        return OraNumber::fromDouble(value);
    }

    bool negative = false;
    const auto takeFirst = [&s](QChar c) {
        if (!s.startsWith(c))
            return false;
        s.remove(0, 1);
        return true;
    };
    const auto takeLast = [&s](QChar c) {
        if (!s.endsWith(c))
            return false;
        s.chop(1);
        return true;
    };
    switch (m.sign) {
    case NumberModel::Sign::Brackets:
        if (s.startsWith(QLatin1Char('<'))) {
            if (!takeLast(QLatin1Char('>')))
                invalidNumber();
            s.remove(0, 1);
            negative = true;
        }
        break;
    case NumberModel::Sign::TrailingMI:
        negative = takeLast(QLatin1Char('-'));
        break;
    case NumberModel::Sign::TrailingS:
        negative = takeLast(QLatin1Char('-'));
        if (!negative && !takeLast(QLatin1Char('+')))
            invalidNumber();
        break;
    case NumberModel::Sign::LeadingS:
        negative = takeFirst(QLatin1Char('-'));
        if (!negative && !takeFirst(QLatin1Char('+')))
            invalidNumber();
        break;
    case NumberModel::Sign::Auto:
        negative = takeFirst(QLatin1Char('-'));
        if (!negative)
            takeFirst(QLatin1Char('+'));
        break;
    }
    if (m.dollar)
        takeFirst(QLatin1Char('$'));
    const QString currency = currencyOf(m, chars);
    if (m.local == NumberModel::Currency::Leading && !currency.isEmpty() && s.startsWith(currency))
        s.remove(0, currency.size());
    if (m.local == NumberModel::Currency::Trailing && !currency.isEmpty() && s.endsWith(currency))
        s.chop(currency.size());

    QString exponent;
    if (m.scientific) {
        const int e = int(s.indexOf(QLatin1Char('E'), 0, Qt::CaseInsensitive));
        if (e < 0)
            invalidNumber();
        exponent = s.mid(e + 1);
        s.truncate(e);
        const QString digitsOnly = exponent.startsWith(QLatin1Char('+')) || exponent.startsWith(QLatin1Char('-'))
            ? exponent.mid(1) : exponent;
        if (digitsOnly.isEmpty() || !std::all_of(digitsOnly.begin(), digitsOnly.end(), isAsciiDigit))
            invalidNumber();
    }

    const QChar decimal = m.nlsDecimal ? chars.decimal : QLatin1Char('.');
    const QChar group = m.nlsGroup ? chars.group : QLatin1Char(',');
    const int decimalAt = int(s.indexOf(decimal));
    if (decimalAt >= 0 && !m.hasDecimal)
        invalidNumber();
    const QString integerText = decimalAt >= 0 ? s.left(decimalAt) : s;
    const QString fractionText = decimalAt >= 0 ? s.mid(decimalAt + 1) : QString();
    if (fractionText.size() > qsizetype(m.fraction.size())
        || !std::all_of(fractionText.begin(), fractionText.end(), isAsciiDigit))
        invalidNumber();

    // Integer digits right-aligned with the model; separators may be left
    // out but must not appear where the model has a digit.
    std::string digits;
    int p = int(m.integer.size()) - 1;
    for (int k = int(integerText.size()) - 1; k >= 0; --k) {
        const QChar c = integerText[k];
        if (isAsciiDigit(c)) {
            while (p >= 0 && m.integer[size_t(p)] == ',')
                --p;
            if (p < 0)
                invalidNumber();
            --p;
            digits.insert(digits.begin(), char(c.unicode()));
        } else if (c == group && p >= 0 && m.integer[size_t(p)] == ',' && k > 0) {
            --p;
        } else {
            invalidNumber();
        }
    }
    if (digits.empty() && fractionText.isEmpty())
        invalidNumber();

    QString plain = (negative ? QStringLiteral("-") : QString()) + QString::fromLatin1(digits.data(), qsizetype(digits.size()));
    if (!fractionText.isEmpty())
        plain += QLatin1Char('.') + fractionText;
    if (!exponent.isEmpty())
        plain += QLatin1Char('E') + exponent;
    const auto n = parsePlainNumber(plain, QLatin1Char('.'));
    if (!n)
        invalidNumber();
    return *n;
}

// ---------------------------------------------------------------------------
// Dates

std::optional<OraDate> OraDate::fromStored(const QString &text)
{
    static const char shape[] = "dddd-dd-dd dd:dd:dd";
    if (text.size() != 19)
        return std::nullopt;
    int fields[6] = {};
    int field = 0;
    for (int k = 0; k < 19; ++k) {
        const QChar c = text[k];
        if (shape[k] == 'd') {
            if (!isAsciiDigit(c))
                return std::nullopt;
            fields[field] = fields[field] * 10 + (c.unicode() - '0');
        } else {
            if (c != QLatin1Char(shape[k]))
                return std::nullopt;
            ++field;
        }
    }
    const auto [year, month, day, hour, minute, second] = fields;
    if (year < 1 || !QDate::isValid(year, month, day) || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    return OraDate{QDate(year, month, day).toJulianDay(), hour * 3600 + minute * 60 + second};
}

QString OraDate::toStored() const
{
    const QDate d = date();
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", d.year(), d.month(), d.day(),
                             seconds / 3600, seconds / 60 % 60, seconds % 60);
}

OraDate OraDate::fromDate(const QDate &date, int seconds)
{
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        yearOutOfRange();
    return OraDate{date.toJulianDay(), seconds};
}

OraDate OraDate::fromTotalSeconds(qint64 total)
{
    qint64 day = total / 86400;
    qint64 rest = total % 86400;
    if (rest < 0) {
        rest += 86400;
        --day;
    }
    // Far outside the supported years QDate cannot even represent the day.
    if (day < QDate(1, 1, 1).toJulianDay() || day > QDate(9999, 12, 31).toJulianDay())
        yearOutOfRange();
    return fromDate(QDate::fromJulianDay(day), int(rest));
}

namespace {

const char *const kMonthNames[] = {"JANUARY", "FEBRUARY", "MARCH", "APRIL", "MAY", "JUNE", "JULY",
                                   "AUGUST", "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
const char *const kDayNames[] = {"SUNDAY", "MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY"};
const char *const kRomanMonths[] = {"I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX", "X", "XI", "XII"};
// English names: the longest month (SEPTEMBER) and day (WEDNESDAY) set the padded width.
constexpr int kNameWidth = 9;

enum class DateField {
    Literal, FillMode, Exact,
    Era, EraDots, Meridian, MeridianDots,
    Century, SignedCentury,
    DayOfWeek, DayName, DayAbbrev, DayOfMonth, DayOfYear,
    Hour12, Hour24, Minute, Second, SecondsOfDay,
    IsoYear1, IsoYear2, IsoYear3, IsoYear4, IsoWeek,
    Julian, Month, MonthAbbrev, MonthName, RomanMonth, Quarter,
    WeekOfMonth, WeekOfYear,
    Year1, Year2, Year3, Year4, SignedYear4, YearWithComma, RoundYear2, RoundYear4,
    Unsupported,
};

struct ElementDef {
    const char *name;
    DateField field;
    int width; // digits of a numeric element, 0 otherwise
};

// Longest names first so that a prefix never hides a longer element.
const ElementDef kDateElements[] = {
    {"SYYYY", DateField::SignedYear4, 4}, {"SYEAR", DateField::Unsupported, 0},
    {"Y,YYY", DateField::YearWithComma, 4}, {"MONTH", DateField::MonthName, 0},
    {"SSSSS", DateField::SecondsOfDay, 5},
    {"A.D.", DateField::EraDots, 0}, {"B.C.", DateField::EraDots, 0},
    {"A.M.", DateField::MeridianDots, 0}, {"P.M.", DateField::MeridianDots, 0},
    {"HH12", DateField::Hour12, 2}, {"HH24", DateField::Hour24, 2},
    {"IYYY", DateField::IsoYear4, 4}, {"RRRR", DateField::RoundYear4, 4},
    {"YYYY", DateField::Year4, 4}, {"YEAR", DateField::Unsupported, 0},
    {"DDD", DateField::DayOfYear, 3}, {"DAY", DateField::DayName, 0},
    {"IYY", DateField::IsoYear3, 3}, {"MON", DateField::MonthAbbrev, 0},
    {"SCC", DateField::SignedCentury, 2}, {"YYY", DateField::Year3, 3},
    {"AD", DateField::Era, 0}, {"AM", DateField::Meridian, 0}, {"BC", DateField::Era, 0},
    {"CC", DateField::Century, 2}, {"DD", DateField::DayOfMonth, 2},
    {"DL", DateField::Unsupported, 0}, {"DS", DateField::Unsupported, 0},
    {"DY", DateField::DayAbbrev, 0}, {"FM", DateField::FillMode, 0}, {"FX", DateField::Exact, 0},
    {"HH", DateField::Hour12, 2}, {"IW", DateField::IsoWeek, 2}, {"IY", DateField::IsoYear2, 2},
    {"MI", DateField::Minute, 2}, {"MM", DateField::Month, 2}, {"PM", DateField::Meridian, 0},
    {"RM", DateField::RomanMonth, 0}, {"RR", DateField::RoundYear2, 2}, {"SS", DateField::Second, 2},
    {"TS", DateField::Unsupported, 0}, {"WW", DateField::WeekOfYear, 2}, {"YY", DateField::Year2, 2},
    {"D", DateField::DayOfWeek, 1}, {"I", DateField::IsoYear1, 1}, {"J", DateField::Julian, 7},
    {"Q", DateField::Quarter, 1}, {"W", DateField::WeekOfMonth, 1}, {"Y", DateField::Year1, 1},
};

struct DateToken {
    DateField field = DateField::Literal;
    QString text; // the literal, or the element as written (its case matters)
    int width = 0;
    bool ordinal = false;     // TH suffix
    bool spelled = false;     // SP suffix
    bool lowerSuffix = false; // "th" rather than "TH"
};

std::vector<DateToken> tokenizeDateModel(const QString &model)
{
    std::vector<DateToken> tokens;
    const int n = int(model.size());
    int i = 0;
    while (i < n) {
        const QChar c = model[i];
        DateToken token;
        if (c == QLatin1Char('"')) {
            const int close = int(model.indexOf(QLatin1Char('"'), i + 1));
            if (close < 0)
                dateFormatNotRecognized();
            token.text = model.mid(i + 1, close - i - 1);
            tokens.push_back(token);
            i = close + 1;
            continue;
        }
        if (!isAsciiAlnum(c)) {
            token.text = c;
            tokens.push_back(token);
            ++i;
            continue;
        }
        const ElementDef *def = nullptr;
        for (const ElementDef &candidate : kDateElements) {
            if (matchesAt(model, i, QLatin1String(candidate.name))) {
                def = &candidate;
                break;
            }
        }
        if (!def)
            dateFormatNotRecognized();
        const int length = int(strlen(def->name));
        token.field = def->field;
        token.text = model.mid(i, length);
        token.width = def->width;
        i += length;
        if (def->field == DateField::Unsupported)
            unsupported(QStringLiteral("datetime format element %1").arg(token.text));
        if (def->width > 0) {
            for (const char *suffix : {"SPTH", "THSP", "SP", "TH"}) {
                if (matchesAt(model, i, QLatin1String(suffix))) {
                    const QString written = model.mid(i, qsizetype(strlen(suffix)));
                    token.spelled = written.contains(QLatin1String("SP"), Qt::CaseInsensitive);
                    token.ordinal = written.contains(QLatin1String("TH"), Qt::CaseInsensitive);
                    token.lowerSuffix = written.endsWith(QLatin1Char('h'));
                    i += int(written.size());
                    break;
                }
            }
        }
        tokens.push_back(token);
    }
    return tokens;
}

// Names follow the case of the element: MON -> MAR, Mon -> Mar, mon -> mar.
enum class LetterCase { Upper, Capital, Lower };

LetterCase caseOf(const QString &element)
{
    if (element[0].isLower())
        return LetterCase::Lower;
    if (element.size() > 1 && element[1].isLower())
        return LetterCase::Capital;
    return LetterCase::Upper;
}

QString applyCase(const QString &upper, LetterCase letterCase)
{
    if (letterCase == LetterCase::Upper)
        return upper;
    QString r = upper.toLower();
    if (letterCase == LetterCase::Capital) {
        bool wordStart = true;
        for (QChar &c : r) {
            if (wordStart && c.isLetter())
                c = c.toUpper();
            wordStart = !c.isLetter();
        }
    }
    return r;
}

QString spellNumber(qint64 n)
{
    static const char *const small[] = {"ZERO", "ONE", "TWO", "THREE", "FOUR", "FIVE", "SIX", "SEVEN", "EIGHT",
                                        "NINE", "TEN", "ELEVEN", "TWELVE", "THIRTEEN", "FOURTEEN", "FIFTEEN",
                                        "SIXTEEN", "SEVENTEEN", "EIGHTEEN", "NINETEEN"};
    static const char *const tens[] = {"", "", "TWENTY", "THIRTY", "FORTY", "FIFTY", "SIXTY", "SEVENTY", "EIGHTY", "NINETY"};
    if (n < 20)
        return QLatin1String(small[n]);
    if (n < 100)
        return QLatin1String(tens[n / 10]) + (n % 10 ? QLatin1Char('-') + QLatin1String(small[n % 10]) : QString());
    if (n < 1000)
        return QLatin1String(small[n / 100]) + QStringLiteral(" HUNDRED")
            + (n % 100 ? QLatin1Char(' ') + spellNumber(n % 100) : QString());
    static const struct { qint64 size; const char *name; } scales[] = {
        {1000000000, " BILLION"}, {1000000, " MILLION"}, {1000, " THOUSAND"}};
    for (const auto &scale : scales) {
        if (n >= scale.size)
            return spellNumber(n / scale.size) + QLatin1String(scale.name)
                + (n % scale.size ? QLatin1Char(' ') + spellNumber(n % scale.size) : QString());
    }
    return QString();
}

QString spellOrdinal(const QString &words)
{
    static const struct { const char *cardinal; const char *ordinal; } irregular[] = {
        {"ONE", "FIRST"}, {"TWO", "SECOND"}, {"THREE", "THIRD"}, {"FIVE", "FIFTH"},
        {"EIGHT", "EIGHTH"}, {"NINE", "NINTH"}, {"TWELVE", "TWELFTH"}};
    const int cut = int(std::max(words.lastIndexOf(QLatin1Char(' ')), words.lastIndexOf(QLatin1Char('-')))) + 1;
    const QString last = words.mid(cut);
    QString ordinal;
    for (const auto &word : irregular) {
        if (last == QLatin1String(word.cardinal))
            ordinal = QLatin1String(word.ordinal);
    }
    if (ordinal.isEmpty())
        ordinal = last.endsWith(QLatin1Char('Y')) ? last.chopped(1) + QStringLiteral("IETH") : last + QStringLiteral("TH");
    return words.left(cut) + ordinal;
}

QString ordinalSuffix(qint64 n)
{
    if (n % 100 >= 11 && n % 100 <= 13)
        return QStringLiteral("TH");
    switch (n % 10) {
    case 1: return QStringLiteral("ST");
    case 2: return QStringLiteral("ND");
    case 3: return QStringLiteral("RD");
    default: return QStringLiteral("TH");
    }
}

QString pad(const QString &name, bool fill) { return fill ? name : name.leftJustified(kNameWidth, QLatin1Char(' ')); }

int isoYearOf(const QDate &date)
{
    int year = 0;
    date.weekNumber(&year);
    return year;
}

qint64 numericValue(DateField field, const QDate &date, int seconds)
{
    const int year = date.year();
    const int hour = seconds / 3600;
    switch (field) {
    case DateField::Year4: case DateField::RoundYear4: case DateField::SignedYear4: case DateField::YearWithComma:
        return year;
    case DateField::Year3: return year % 1000;
    case DateField::Year2: case DateField::RoundYear2: return year % 100;
    case DateField::Year1: return year % 10;
    case DateField::IsoYear4: return isoYearOf(date);
    case DateField::IsoYear3: return isoYearOf(date) % 1000;
    case DateField::IsoYear2: return isoYearOf(date) % 100;
    case DateField::IsoYear1: return isoYearOf(date) % 10;
    case DateField::Century: case DateField::SignedCentury: return (year + 99) / 100;
    case DateField::Quarter: return (date.month() - 1) / 3 + 1;
    case DateField::Month: return date.month();
    case DateField::WeekOfYear: return (date.dayOfYear() - 1) / 7 + 1;
    case DateField::WeekOfMonth: return (date.day() - 1) / 7 + 1;
    case DateField::IsoWeek: return date.weekNumber();
    case DateField::DayOfYear: return date.dayOfYear();
    case DateField::DayOfMonth: return date.day();
    case DateField::DayOfWeek: return date.dayOfWeek() % 7 + 1; // Sunday is day 1
    case DateField::Julian: return date.toJulianDay();
    case DateField::Hour12: return hour % 12 == 0 ? 12 : hour % 12;
    case DateField::Hour24: return hour;
    case DateField::Minute: return seconds / 60 % 60;
    case DateField::Second: return seconds % 60;
    case DateField::SecondsOfDay: return seconds;
    default: return 0;
    }
}

QString formatNumericElement(const DateToken &t, qint64 value, bool fill)
{
    if (t.spelled) {
        QString words = spellNumber(value);
        if (t.ordinal)
            words = spellOrdinal(words);
        return applyCase(words, caseOf(t.text));
    }
    QString text;
    if (t.field == DateField::YearWithComma) {
        text = QString::number(value).rightJustified(4, QLatin1Char('0'));
        text.insert(1, QLatin1Char(','));
        if (fill && value < 1000)
            text = QString::number(value);
    } else {
        text = QString::number(value);
        if (!fill)
            text = text.rightJustified(t.width, QLatin1Char('0'));
        if (!fill && (t.field == DateField::SignedYear4 || t.field == DateField::SignedCentury))
            text.prepend(QLatin1Char(' ')); // the sign position of an AD year
    }
    if (t.ordinal) {
        const QString suffix = ordinalSuffix(value);
        text += t.lowerSuffix ? suffix.toLower() : suffix;
    }
    return text;
}

} // namespace

QString formatDate(const OraDate &value, const QString &model)
{
    const std::vector<DateToken> tokens = tokenizeDateModel(model);
    const QDate date = value.date();
    const int hour = value.seconds / 3600;
    bool fill = false;
    QString out;
    for (const DateToken &t : tokens) {
        switch (t.field) {
        case DateField::Literal:
            out += t.text;
            break;
        case DateField::FillMode:
            fill = !fill;
            break;
        case DateField::Exact:
            break;
        case DateField::MonthName:
            out += pad(applyCase(QLatin1String(kMonthNames[date.month() - 1]), caseOf(t.text)), fill);
            break;
        case DateField::MonthAbbrev:
            out += applyCase(QLatin1String(kMonthNames[date.month() - 1]).left(3), caseOf(t.text));
            break;
        case DateField::DayName:
            out += pad(applyCase(QLatin1String(kDayNames[date.dayOfWeek() % 7]), caseOf(t.text)), fill);
            break;
        case DateField::DayAbbrev:
            out += applyCase(QLatin1String(kDayNames[date.dayOfWeek() % 7]).left(3), caseOf(t.text));
            break;
        case DateField::RomanMonth: {
            QString roman = QLatin1String(kRomanMonths[date.month() - 1]);
            if (t.text[0].isLower())
                roman = roman.toLower();
            out += fill ? roman : roman.leftJustified(4, QLatin1Char(' '));
            break;
        }
        case DateField::Meridian:
            out += applyCase(hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"), caseOf(t.text));
            break;
        case DateField::MeridianDots:
            out += applyCase(hour < 12 ? QStringLiteral("A.M.") : QStringLiteral("P.M."), caseOf(t.text));
            break;
        case DateField::Era:
            out += applyCase(QStringLiteral("AD"), caseOf(t.text));
            break;
        case DateField::EraDots:
            out += applyCase(QStringLiteral("A.D."), caseOf(t.text));
            break;
        default:
            out += formatNumericElement(t, numericValue(t.field, date, value.seconds), fill);
            break;
        }
    }
    return out;
}

namespace {

// TO_DATE: reads the input element by element.
class DateParser {
public:
    DateParser(const QString &input, const std::vector<DateToken> &tokens, const TodayFn &today)
        : input_(input), tokens_(tokens), today_(today)
    {
    }

    OraDate parse()
    {
        for (size_t k = 0; k < tokens_.size(); ++k) {
            const DateToken &t = tokens_[k];
            if (t.field == DateField::FillMode) {
                fill_ = !fill_;
                continue;
            }
            if (t.field == DateField::Exact) {
                exact_ = !exact_;
                continue;
            }
            if (t.field == DateField::Literal) {
                matchLiteral(t.text);
                continue;
            }
            if (!exact_)
                skipBlanks();
            if (atEnd()) {
                // Trailing time fields may be left out; anything else is missing.
                if (onlyTimeFieldsFrom(k))
                    break;
                raise(ORA_INPUT_TOO_SHORT, QStringLiteral("input value not long enough for date format"));
            }
            readElement(t, k);
        }
        skipBlanks();
        if (!atEnd())
            raise(ORA_PICTURE_ENDS, QStringLiteral("date format picture ends before converting entire input string"));
        return build();
    }

private:
    enum Slot { SYear, SMonth, SDay, SDayOfYear, SHour, SMinute, SSecond, SSecondsOfDay, SMeridian, SJulian,
                SWeekDay, SEra, SlotCount };

    bool atEnd() const { return pos_ >= input_.size(); }
    QChar current() const { return input_[pos_]; }

    void skipBlanks()
    {
        while (!atEnd() && current().isSpace())
            ++pos_;
    }

    void set(Slot slot, int value)
    {
        if (isSet_[slot])
            raise(ORA_FORMAT_CODE_TWICE, QStringLiteral("format code appears twice"));
        isSet_[slot] = true;
        values_[slot] = value;
    }

    void matchLiteral(const QString &literal)
    {
        for (QChar c : literal) {
            if (exact_) {
                if (atEnd() || current() != c)
                    literalMismatch();
                ++pos_;
            } else if (c.isSpace()) {
                skipBlanks();
            } else if (!isAsciiAlnum(c)) {
                // Any punctuation matches, and punctuation may be left out.
                skipBlanks();
                if (!atEnd() && !isAsciiAlnum(current()) && !current().isSpace())
                    ++pos_;
            } else {
                skipBlanks();
                if (atEnd() || current().toUpper() != c.toUpper())
                    literalMismatch();
                ++pos_;
            }
        }
    }

    [[noreturn]] static void literalMismatch()
    {
        raise(ORA_LITERAL_MISMATCH, QStringLiteral("literal does not match format string"));
    }

    bool onlyTimeFieldsFrom(size_t k) const
    {
        for (; k < tokens_.size(); ++k) {
            switch (tokens_[k].field) {
            case DateField::Literal: case DateField::FillMode: case DateField::Exact:
            case DateField::Hour12: case DateField::Hour24: case DateField::Minute: case DateField::Second:
            case DateField::SecondsOfDay: case DateField::Meridian: case DateField::MeridianDots:
                break;
            default:
                return false;
            }
        }
        return true;
    }

    bool nextIsNumeric(size_t k) const
    {
        for (++k; k < tokens_.size(); ++k) {
            if (tokens_[k].field != DateField::FillMode && tokens_[k].field != DateField::Exact)
                return tokens_[k].width > 0;
        }
        return false;
    }

    // Up to maxDigits digits; in FX mode without FM exactly that many.
    int readNumber(int maxDigits, int *count = nullptr)
    {
        int value = 0;
        int digits = 0;
        while (digits < maxDigits && !atEnd() && isAsciiDigit(current())) {
            value = value * 10 + (current().unicode() - '0');
            ++pos_;
            ++digits;
        }
        if (digits == 0)
            raise(ORA_NON_NUMERIC, QStringLiteral("a non-numeric character was found where a numeric was expected"));
        if (exact_ && !fill_ && digits < maxDigits)
            raise(ORA_LENGTH_MISMATCH, QStringLiteral("the numeric value does not match the length of the format item"));
        if (count)
            *count = digits;
        return value;
    }

    // Longest of the given words at the current position, case-insensitively; -1 if none.
    int matchWord(const std::vector<QString> &words)
    {
        int best = -1;
        for (int k = 0; k < int(words.size()); ++k) {
            const QString &word = words[size_t(k)];
            if (input_.mid(pos_, word.size()).compare(word, Qt::CaseInsensitive) == 0
                && (best < 0 || word.size() > words[size_t(best)].size()))
                best = k;
        }
        if (best >= 0)
            pos_ += int(words[size_t(best)].size());
        return best;
    }

    int readMonthName()
    {
        std::vector<QString> names;
        for (const char *name : kMonthNames) {
            names.push_back(QLatin1String(name));
            names.push_back(QLatin1String(name).left(3));
        }
        const int found = matchWord(names);
        if (found < 0)
            notValidMonth();
        return found / 2 + 1;
    }

    [[noreturn]] static void notValidMonth() { raise(ORA_NOT_A_VALID_MONTH, QStringLiteral("not a valid month")); }

    static void check(bool ok, int code, const char *message)
    {
        if (!ok)
            raise(code, QLatin1String(message));
    }

    int rrYear(int twoDigits) const
    {
        const int current = today_().year();
        const int century = current - current % 100;
        const bool currentLow = current % 100 < 50;
        if (twoDigits < 50)
            return currentLow ? century + twoDigits : century + 100 + twoDigits;
        return currentLow ? century - 100 + twoDigits : century + twoDigits;
    }

    int yearWithCurrentDigits(int value, int modulus) const
    {
        const int current = today_().year();
        return current - current % modulus + value;
    }

    void readElement(const DateToken &t, size_t k)
    {
        if (t.spelled)
            unsupported(QStringLiteral("spelled datetime element %1SP in TO_DATE").arg(t.text));
        int digits = 0;
        switch (t.field) {
        case DateField::Year4:
            set(SYear, readNumber(4));
            break;
        case DateField::SignedYear4:
            if (current() == QLatin1Char('-'))
                unsupported(QStringLiteral("dates before year 1"));
            if (current() == QLatin1Char('+'))
                ++pos_;
            set(SYear, readNumber(4));
            break;
        case DateField::YearWithComma: {
            int year = readNumber(1);
            if (!atEnd() && current() == QLatin1Char(','))
                ++pos_;
            year = year * 1000 + readNumber(3);
            set(SYear, year);
            break;
        }
        case DateField::RoundYear4: {
            const int year = readNumber(4, &digits);
            set(SYear, digits <= 2 ? rrYear(year) : year);
            break;
        }
        case DateField::RoundYear2:
        case DateField::Year2: {
            // A four-digit year is accepted too when no digits follow directly.
            const int year = readNumber(nextIsNumeric(k) ? 2 : 4, &digits);
            if (digits > 2)
                set(SYear, year);
            else
                set(SYear, t.field == DateField::RoundYear2 ? rrYear(year) : yearWithCurrentDigits(year, 100));
            break;
        }
        case DateField::Year3:
            set(SYear, yearWithCurrentDigits(readNumber(3), 1000));
            break;
        case DateField::Year1:
            set(SYear, yearWithCurrentDigits(readNumber(1), 10));
            break;
        case DateField::Month:
            if (current().isLetter()) {
                set(SMonth, readMonthName());
            } else {
                const int month = readNumber(2);
                if (month < 1 || month > 12)
                    notValidMonth();
                set(SMonth, month);
            }
            break;
        case DateField::MonthName:
        case DateField::MonthAbbrev:
            set(SMonth, readMonthName());
            break;
        case DateField::RomanMonth: {
            const int found = matchWord(std::vector<QString>(std::begin(kRomanMonths), std::end(kRomanMonths)));
            if (found < 0)
                notValidMonth();
            set(SMonth, found + 1);
            break;
        }
        case DateField::DayOfMonth: {
            const int day = readNumber(2);
            check(day >= 1 && day <= 31, ORA_DAY_OF_MONTH, "day of month must be between 1 and last day of month");
            set(SDay, day);
            break;
        }
        case DateField::DayOfYear: {
            const int day = readNumber(3);
            check(day >= 1 && day <= 366, ORA_DAY_OF_YEAR, "day of year must be between 1 and 365 (366 for leap year)");
            set(SDayOfYear, day);
            break;
        }
        case DateField::DayOfWeek: {
            const int day = readNumber(1);
            check(day >= 1 && day <= 7, ORA_DAY_OF_WEEK, "not a valid day of the week");
            set(SWeekDay, day);
            break;
        }
        case DateField::DayName:
        case DateField::DayAbbrev: {
            std::vector<QString> names;
            for (const char *name : kDayNames) {
                names.push_back(QLatin1String(name));
                names.push_back(QLatin1String(name).left(3));
            }
            const int found = matchWord(names);
            check(found >= 0, ORA_DAY_OF_WEEK, "not a valid day of the week");
            set(SWeekDay, found / 2 + 1);
            break;
        }
        case DateField::Hour12: {
            const int hour = readNumber(2);
            check(hour >= 1 && hour <= 12, ORA_HOUR12, "hour must be between 1 and 12");
            set(SHour, hour);
            hour12_ = true;
            break;
        }
        case DateField::Hour24: {
            const int hour = readNumber(2);
            check(hour <= 23, ORA_HOUR24, "hour must be between 0 and 23");
            set(SHour, hour);
            hour24_ = true;
            break;
        }
        case DateField::Minute: {
            const int minute = readNumber(2);
            check(minute <= 59, ORA_MINUTES, "minutes must be between 0 and 59");
            set(SMinute, minute);
            break;
        }
        case DateField::Second: {
            const int second = readNumber(2);
            check(second <= 59, ORA_SECONDS, "seconds must be between 0 and 59");
            set(SSecond, second);
            break;
        }
        case DateField::SecondsOfDay: {
            const int seconds = readNumber(5);
            check(seconds <= 86399, ORA_SECONDS_IN_DAY, "seconds in day must be between 0 and 86399");
            set(SSecondsOfDay, seconds);
            break;
        }
        case DateField::Julian: {
            const int day = readNumber(7);
            check(day >= 1 && day <= 5373484, ORA_JULIAN, "julian date must be between 1 and 5373484");
            set(SJulian, day);
            break;
        }
        case DateField::Meridian:
        case DateField::MeridianDots: {
            const int found = matchWord({QStringLiteral("AM"), QStringLiteral("PM"), QStringLiteral("A.M."), QStringLiteral("P.M.")});
            check(found >= 0, ORA_MERIDIAN, "AM/A.M. or PM/P.M. required");
            set(SMeridian, found % 2); // 1 for PM
            break;
        }
        case DateField::Era:
        case DateField::EraDots: {
            const int found = matchWord({QStringLiteral("AD"), QStringLiteral("BC"), QStringLiteral("A.D."), QStringLiteral("B.C.")});
            check(found >= 0, ORA_ERA, "BC/B.C. or AD/A.D. required");
            if (found % 2 == 1)
                unsupported(QStringLiteral("dates before year 1"));
            set(SEra, 0);
            break;
        }
        default:
            raise(ORA_FORMAT_NOT_FOR_INPUT, QStringLiteral("format code cannot appear in date input format"));
        }
        if (t.ordinal && !t.spelled)
            matchWord({QStringLiteral("ST"), QStringLiteral("ND"), QStringLiteral("RD"), QStringLiteral("TH")});
    }

    OraDate build() const
    {
        QDate date;
        if (isSet_[SJulian]) {
            date = QDate::fromJulianDay(values_[SJulian]);
        } else {
            const int year = isSet_[SYear] ? values_[SYear] : today_().year();
            if (year < 1 || year > 9999)
                yearOutOfRange();
            if (isSet_[SDayOfYear]) {
                const int days = QDate::isLeapYear(year) ? 366 : 365;
                check(values_[SDayOfYear] <= days, ORA_DAY_OF_YEAR, "day of year must be between 1 and 365 (366 for leap year)");
                date = QDate(year, 1, 1).addDays(values_[SDayOfYear] - 1);
            } else {
                const int month = isSet_[SMonth] ? values_[SMonth] : today_().month();
                const int day = isSet_[SDay] ? values_[SDay] : 1;
                check(day <= QDate(year, month, 1).daysInMonth(), ORA_DATE_NOT_VALID_FOR_MONTH,
                      "date not valid for month specified");
                date = QDate(year, month, day);
            }
        }
        if (hour24_ && isSet_[SMeridian])
            raise(ORA_HH24_MERIDIAN, QStringLiteral("'HH24' precludes use of meridian indicator"));
        int seconds = 0;
        if (isSet_[SSecondsOfDay]) {
            seconds = values_[SSecondsOfDay];
        } else {
            int hour = values_[SHour];
            if (hour12_ && isSet_[SMeridian])
                hour = hour % 12 + (values_[SMeridian] == 1 ? 12 : 0);
            seconds = hour * 3600 + values_[SMinute] * 60 + values_[SSecond];
        }
        return OraDate::fromDate(date, seconds);
    }

    const QString &input_;
    const std::vector<DateToken> &tokens_;
    const TodayFn &today_;
    int pos_ = 0;
    bool fill_ = false;
    bool exact_ = false;
    bool hour12_ = false;
    bool hour24_ = false;
    bool isSet_[SlotCount] = {};
    int values_[SlotCount] = {};
};

} // namespace

OraDate parseDate(const QString &text, const QString &model, const TodayFn &today)
{
    const std::vector<DateToken> tokens = tokenizeDateModel(model);
    return DateParser(text, tokens, today).parse();
}

// ---------------------------------------------------------------------------
// TRUNC and ROUND of dates

namespace {

enum class DateUnit { Century, Year, IsoYear, Quarter, Month, WeekOfYear, IsoWeek, WeekOfMonth, Day, WeekStart, Hour, Minute };

DateUnit parseDateUnit(const QString &unit)
{
    static const struct { const char *name; DateUnit unit; } units[] = {
        {"CC", DateUnit::Century}, {"SCC", DateUnit::Century},
        {"SYYYY", DateUnit::Year}, {"YYYY", DateUnit::Year}, {"YEAR", DateUnit::Year}, {"SYEAR", DateUnit::Year},
        {"YYY", DateUnit::Year}, {"YY", DateUnit::Year}, {"Y", DateUnit::Year},
        {"IYYY", DateUnit::IsoYear}, {"IYY", DateUnit::IsoYear}, {"IY", DateUnit::IsoYear}, {"I", DateUnit::IsoYear},
        {"Q", DateUnit::Quarter},
        {"MONTH", DateUnit::Month}, {"MON", DateUnit::Month}, {"MM", DateUnit::Month}, {"RM", DateUnit::Month},
        {"WW", DateUnit::WeekOfYear}, {"IW", DateUnit::IsoWeek}, {"W", DateUnit::WeekOfMonth},
        {"DDD", DateUnit::Day}, {"DD", DateUnit::Day}, {"J", DateUnit::Day},
        {"DAY", DateUnit::WeekStart}, {"DY", DateUnit::WeekStart}, {"D", DateUnit::WeekStart},
        {"HH", DateUnit::Hour}, {"HH12", DateUnit::Hour}, {"HH24", DateUnit::Hour},
        {"MI", DateUnit::Minute},
    };
    for (const auto &u : units) {
        if (unit.compare(QLatin1String(u.name), Qt::CaseInsensitive) == 0)
            return u.unit;
    }
    dateFormatNotRecognized();
}

QDate isoYearStart(int isoYear)
{
    const QDate jan4(isoYear, 1, 4);
    return jan4.addDays(1 - jan4.dayOfWeek());
}

// The start of the period containing the date (time of day dropped for day-sized units).
OraDate periodStart(const OraDate &value, DateUnit unit)
{
    const QDate d = value.date();
    switch (unit) {
    case DateUnit::Century: return OraDate::fromDate(QDate((d.year() - 1) / 100 * 100 + 1, 1, 1));
    case DateUnit::Year: return OraDate::fromDate(QDate(d.year(), 1, 1));
    case DateUnit::IsoYear: return OraDate::fromDate(isoYearStart(isoYearOf(d)));
    case DateUnit::Quarter: return OraDate::fromDate(QDate(d.year(), (d.month() - 1) / 3 * 3 + 1, 1));
    case DateUnit::Month: return OraDate::fromDate(QDate(d.year(), d.month(), 1));
    case DateUnit::WeekOfYear: return OraDate::fromDate(d.addDays(-((d.dayOfYear() - 1) % 7)));
    case DateUnit::IsoWeek: return OraDate::fromDate(d.addDays(1 - d.dayOfWeek()));
    case DateUnit::WeekOfMonth: return OraDate::fromDate(d.addDays(-((d.day() - 1) % 7)));
    case DateUnit::Day: return OraDate::fromDate(d);
    case DateUnit::WeekStart: return OraDate::fromDate(d.addDays(-(d.dayOfWeek() % 7)));
    case DateUnit::Hour: return OraDate{value.julianDay, value.seconds - value.seconds % 3600};
    case DateUnit::Minute: return OraDate{value.julianDay, value.seconds - value.seconds % 60};
    }
    return value;
}

} // namespace

OraDate truncDate(const OraDate &value, const QString &unit) { return periodStart(value, parseDateUnit(unit)); }

OraDate roundDate(const OraDate &value, const QString &unit)
{
    const DateUnit u = parseDateUnit(unit);
    const OraDate start = periodStart(value, u);
    const QDate d = value.date();
    const QDate s = start.date();
    switch (u) {
    case DateUnit::Century:
        return (d.year() - 1) % 100 >= 50 ? OraDate::fromDate(s.addYears(100)) : start;
    case DateUnit::Year:
        return d.month() >= 7 ? OraDate::fromDate(s.addYears(1)) : start;
    case DateUnit::IsoYear: {
        const int isoYear = isoYearOf(d);
        return d >= QDate(isoYear, 7, 1) ? OraDate::fromDate(isoYearStart(isoYear + 1)) : start;
    }
    case DateUnit::Quarter: {
        // Rounds up from the 16th day of the quarter's second month.
        const int second = s.month() + 1;
        const bool up = d.month() > second || (d.month() == second && d.day() >= 16);
        return up ? OraDate::fromDate(s.addMonths(3)) : start;
    }
    case DateUnit::Month:
        return d.day() >= 16 ? OraDate::fromDate(s.addMonths(1)) : start;
    case DateUnit::WeekOfYear:
    case DateUnit::IsoWeek:
    case DateUnit::WeekOfMonth:
    case DateUnit::WeekStart:
        return value.totalSeconds() - start.totalSeconds() >= 7 * 86400 / 2
            ? OraDate::fromDate(s.addDays(7)) : start;
    case DateUnit::Day:
        return value.seconds >= 43200 ? OraDate::fromDate(s.addDays(1)) : start;
    case DateUnit::Hour:
        return value.seconds % 3600 >= 1800 ? OraDate::fromTotalSeconds(start.totalSeconds() + 3600) : start;
    case DateUnit::Minute:
        return value.seconds % 60 >= 30 ? OraDate::fromTotalSeconds(start.totalSeconds() + 60) : start;
    }
    return start;
}

} // namespace hostdb
