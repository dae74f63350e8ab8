#pragma once

// Command handlers of the database backup, administration and audit log.
void cmdDbBackup();
void cmdAdmin();
void cmdAuditLog();
