#pragma once

#include <QString>

// The one line an import prints when the server connection is gone before it
// could commit: nothing of it is in the database, and how to go on. `reason`
// is the server's or libpq's message.
QString importLostConnectionText(const QString& reason);

// Why the connection went, in the module's words: libpq's and the server's
// own lines about a session that ended (a restart's "FATAL: terminating
// connection due to administrator command", "server closed the connection
// unexpectedly") never reach the user raw. Any other text is kept.
QString lostConnectionReason(const QString& reason);

// The module's words for libpq's and the server's lines about a session that
// ended, which never reach the user raw; the text itself for any other.
// sql::Result::error() and sql::connectionError() give their texts through it.
QString sessionEndedText(const QString& text);
