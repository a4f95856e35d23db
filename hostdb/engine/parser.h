#pragma once
// Parser for the Oracle SQL and PL/SQL subset. Anything outside the subset
// raises an error naming the construct; nothing is guessed.
#include "ast.h"
#include "lexer.h"

namespace hostdb {

StatementP parseStatement(const QString &text);

} // namespace hostdb
