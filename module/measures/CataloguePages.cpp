#include "measures/CataloguePages.h"

namespace {

CataloguePageReload& installedReload()
{
    static CataloguePageReload reload = nullptr;
    return reload;
}

} // namespace

void setCataloguePageReload(CataloguePageReload reload)
{
    installedReload() = reload;
}

void reloadCataloguePage(CataloguePage page)
{
    if (CataloguePageReload reload = installedReload())
        reload(page);
}
