#pragma once

#include "core/Sql.h"

namespace sql {

// sql::connect with TLS settings of its own rather than the open project's:
// the administration dialog's, which asks for them when no project is open.
PGconn* connect(const ConnectionSecurity& security, const QString& hostaddr, const QString& port,
                const QString& database, const QString& user, const QString& password,
                int connectTimeoutSeconds = 10, int silenceBoundSeconds = kSilenceBoundSeconds);

} // namespace sql
