#pragma once

// Keeps a choice the user made (the current position, the base or the current
// cycle, the export folder) in the module's project file at once, so that
// closing the host forgets nothing; without a project file nothing is asked or
// written.
void keepProjectChoices();
