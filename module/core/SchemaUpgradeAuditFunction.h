#pragma once

#include <QString>

namespace schemaupgrade {

// The log's row audit function, public.audit_row_change(), as each version of
// it replaces the one before (its owner and rights stay): the variables every
// version has, then `variables`; rows of other schemas left out, and every
// row but the switch's while the log is switched off; an emptied table
// logged; then `body`, which leaves in old_row and new_row what is logged.
QString auditRowChange(const QString& variables, const QString& body);

// A version that logs binary columns (the function's arguments) by what it
// says of them in place of their bytes: the variables such versions have and
// `variables`; then `comment`, the rows converted without those columns,
// `columns` (a loop that writes into the converted rows what is said of
// each), and an update whose rows then read the same logged only when the
// bytes differ.
QString binaryColumnsAuditRowChange(const char* variables, const char* comment, const char* columns);

// The check whether the function's definition holds `text`, by which its
// version is known.
QString auditRowChangeHolds(const char* text);

} // namespace schemaupgrade
