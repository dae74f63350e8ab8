/*
 * Holds one hook for the whole program and passes each request to reload a page on to it.
 */
#include "measures/CataloguePages.h"

#include "core/InstalledHook.h"

namespace {

InstalledHook<CataloguePage> cataloguePageReload;

} // namespace

void setCataloguePageReload(CataloguePageReload reload)
{
    cataloguePageReload.install(reload);
}

void reloadCataloguePage(CataloguePage page)
{
    cataloguePageReload(page);
}
