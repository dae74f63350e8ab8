#pragma once

// VELKA_REPORTS: the report generator, modal over the host's main window.
void cmdReports();
