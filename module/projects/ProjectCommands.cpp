/*
 * Runs the project creation form over the host application's window.
 */
#include "projects/ProjectCommands.h"

#include "core/HostModal.h"
#include "projects/CreateProjectForm.h"

void cmdNewProject()
{
    execOverHost<CreateProjectForm>();
}
