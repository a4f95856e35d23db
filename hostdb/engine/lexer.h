#pragma once
// Tokenizer for Oracle SQL and PL/SQL texts.
#include <QString>
#include <vector>

namespace hostdb {

enum class Tok {
    Ident,       // unquoted identifier or keyword; text upper-cased
    QuotedIdent, // "Name": text as written
    String,      // 'it''s' -> it's
    Number,      // 12, 1.5, .5, 1e3
    Bind,        // :name or :1; text upper-cased, without the colon
    Op,          // ( ) , . ; + - * / || = <> != ^= < > <= >= := % @
    End,
};

struct Token {
    Tok kind = Tok::End;
    QString text;
    int pos = 0;      // offset in the statement text
    int end = 0;      // offset after the token
    bool is(const char *word) const;   // identifier/keyword match (upper case)
    bool op(const char *symbol) const; // operator match
};

// Throws DbError on an unterminated string, quoted identifier or comment.
std::vector<Token> tokenize(const QString &text);

} // namespace hostdb
