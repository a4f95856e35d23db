#include "lexer.h"
#include "error.h"

namespace hostdb {

bool Token::is(const char *word) const
{
    return kind == Tok::Ident && text == QLatin1String(word);
}

bool Token::op(const char *symbol) const
{
    return kind == Tok::Op && text == QLatin1String(symbol);
}

static bool identStart(QChar c) { return c.isLetter() || c == u'_'; }
static bool identPart(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#'; }

std::vector<Token> tokenize(const QString &s)
{
    std::vector<Token> out;
    const int n = s.size();
    int i = 0;
    auto push = [&](Tok k, const QString &t, int start, int end) {
        Token tok;
        tok.kind = k;
        tok.text = t;
        tok.pos = start;
        tok.end = end;
        out.push_back(std::move(tok));
    };
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
            while (i < n && s[i] != u'\n' && s[i] != u'\r')
                ++i;
            continue;
        }
        if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            const int close = s.indexOf(QLatin1String("*/"), i + 2);
            if (close < 0)
                raise(ORA_INVALID_SQL, QStringLiteral("unterminated comment"));
            i = close + 2;
            continue;
        }
        const int start = i;
        if (c == u'\'') {
            QString value;
            ++i;
            for (;;) {
                if (i >= n)
                    raise(1756, QStringLiteral("quoted string not properly terminated"));
                if (s[i] == u'\'') {
                    if (i + 1 < n && s[i + 1] == u'\'') {
                        value += u'\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += s[i++];
            }
            push(Tok::String, value, start, i);
            continue;
        }
        if (c == u'"') {
            const int close = s.indexOf(u'"', i + 1);
            if (close < 0)
                raise(1740, QStringLiteral("missing double quote in identifier"));
            if (close == i + 1)
                raise(1741, QStringLiteral("illegal zero-length identifier"));
            push(Tok::QuotedIdent, s.mid(i + 1, close - i - 1), start, close + 1);
            i = close + 1;
            continue;
        }
        if (c.isDigit() || (c == u'.' && i + 1 < n && s[i + 1].isDigit())) {
            while (i < n && s[i].isDigit())
                ++i;
            if (i < n && s[i] == u'.' && !(i + 1 < n && s[i + 1] == u'.')) {
                ++i;
                while (i < n && s[i].isDigit())
                    ++i;
            }
            if (i < n && (s[i] == u'e' || s[i] == u'E')) {
                int j = i + 1;
                if (j < n && (s[j] == u'+' || s[j] == u'-'))
                    ++j;
                if (j < n && s[j].isDigit()) {
                    i = j;
                    while (i < n && s[i].isDigit())
                        ++i;
                }
            }
            push(Tok::Number, s.mid(start, i - start), start, i);
            continue;
        }
        if (c == u':' && i + 1 < n && (identPart(s[i + 1]))) {
            ++i;
            while (i < n && identPart(s[i]))
                ++i;
            push(Tok::Bind, s.mid(start + 1, i - start - 1).toUpper(), start, i);
            continue;
        }
        if (identStart(c)) {
            while (i < n && identPart(s[i]))
                ++i;
            const QString word = s.mid(start, i - start);
            if ((word == u'q' || word == u'Q' || word == u'n' || word == u'N') && i < n && s[i] == u'\'')
                unsupported(QStringLiteral("%1'...' string literal").arg(word));
            push(Tok::Ident, word.toUpper(), start, i);
            continue;
        }
        static const char *const twoChar[] = {"||", "<>", "!=", "^=", "<=", ">=", ":=", "=>", ".."};
        bool matched = false;
        if (i + 1 < n) {
            const QString pair = s.mid(i, 2);
            for (const char *op : twoChar) {
                if (pair == QLatin1String(op)) {
                    push(Tok::Op, pair, start, i + 2);
                    i += 2;
                    matched = true;
                    break;
                }
            }
        }
        if (matched)
            continue;
        if (QStringLiteral("(),.;+-*/=<>%@").contains(c)) {
            push(Tok::Op, QString(c), start, i + 1);
            ++i;
            continue;
        }
        raise(911, QStringLiteral("invalid character '%1'").arg(c));
    }
    Token end;
    end.kind = Tok::End;
    end.pos = end.end = n;
    out.push_back(end);
    return out;
}

} // namespace hostdb
