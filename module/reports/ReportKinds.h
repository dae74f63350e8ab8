#pragma once

#include <QString>

#include <memory>
#include <vector>

class ExportTemplateClass;

// The document kinds of the report generator, one template object each, in
// the order the generator lists them.
std::vector<std::unique_ptr<ExportTemplateClass>> makeReportTemplates();

// Whether a kind copies the values of the condition row of the bit.
bool reportKindReadsRow(const QString& type, int bit);

// Kinds written as a batch of files into a folder (exportBatch) rather than
// one document at a chosen path (exportTo).
bool isBatchReportKind(const QString& type);

// Kinds that are written for a chosen cycle or cycle range and not without one.
bool reportKindNeedsCycles(const QString& type);
