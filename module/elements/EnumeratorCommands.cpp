/*
 * Each command passes the project's own enumerator by reference to editEnumerator, which
 * overwrites it when the dialog is accepted and leaves it alone on cancel. The returned bool is
 * ignored, as nothing more depends on it here.
 */
#include "elements/EnumeratorCommands.h"

#include "core/ProjectContext.h"
#include "elements/EnumeratorForm.h"

void cmdInsertDmEnumerator() { editEnumerator(projectContext().enumerator(ProjectContext::DM)); }
void cmdInsertTsEnumerator() { editEnumerator(projectContext().enumerator(ProjectContext::TS)); }
void cmdInsertTssEnumerator() { editEnumerator(projectContext().enumerator(ProjectContext::TSS)); }
void cmdInsertGgsEnumerator() { editEnumerator(projectContext().enumerator(ProjectContext::GGS)); }
void cmdInsertRpEnumerator() { editEnumerator(projectContext().enumerator(ProjectContext::RP)); }
void cmdInsertIgsEnumerator() { editEnumerator(projectContext().enumerator(ProjectContext::IGS)); }
void cmdInsertTsgEnumerator() { editEnumerator(projectContext().tsgEnumerator()); }
