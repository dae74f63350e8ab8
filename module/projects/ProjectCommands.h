#pragma once

// Command handlers of projects and positions.
void cmdNewProject();
void cmdGetUcs();
void cmdSetUcs();
