/*
 * Opens the report generator form modally through execOverHost.
 */
#include "reports/ReportCommands.h"

#include "core/HostModal.h"
#include "reports/ReportGeneratorForm.h"

void cmdReports()
{
    execOverHost<ReportGeneratorForm>();
}
