#pragma once

#include <QString>

class QuaZip;

// What every template package is checked for before anything of it is read
// or copied into a report: a report sent to a client carries the template's
// parts as they are.
namespace DocxPackageCheck {

// Why the package (open for unzipping) is not taken as a template, in the
// user's words; empty for a sound package. Refused: an entry whose name leaves
// the package ("..", an absolute path, a drive), the same part twice, no
// "[Content_Types].xml", macros (a VBA project, a macro-enabled type) and
// documents embedded whole (altChunk), which Word would open from the report.
QString refusal(QuaZip& zip);

} // namespace DocxPackageCheck
