#include "palettes/KindManagers.h"

// Each kind's registration, defined in the kind's folder.
void registerDmManagers();
void registerGgsManagers();
void registerRpManagers();
void registerTsManagers();
void registerTsgManagers();
void registerTssManagers();

void registerKindManagers()
{
    registerDmManagers();
    registerGgsManagers();
    registerRpManagers();
    registerTsManagers();
    registerTsgManagers();
    registerTssManagers();
}
