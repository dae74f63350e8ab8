#pragma once

// Points the report engine at the project context: templates folder, the
// current project and position, and the host's command line.
void installReportEnvironment();
