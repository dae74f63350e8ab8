#pragma once

// VELKA_SAVEPROJECT: writes the project file (asking for a path when none is known).
void cmdSaveProject();
// VELKA_SAVEPROJECT_AS: asks for a path, then writes the project file there.
void cmdSaveProjectAs();
