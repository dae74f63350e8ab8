#pragma once

class TestDatabase;

// Turns a project database back to the audit of earlier versions: one row
// trigger a table (its binary columns as arguments) calling audit_row_change,
// without the function that logs a statement's rows at once.
void auditRowByRow(TestDatabase& db);
