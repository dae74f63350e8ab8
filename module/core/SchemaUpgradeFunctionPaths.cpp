/*
 * Builds the step that fixes the search path of four project functions by a setting on each,
 * leaving their bodies alone.
 */
#include "core/SchemaUpgradeFunctionPaths.h"

namespace schemaupgrade {

// pg_temp is named last because a path that omits it has temporary tables searched first, where a
// caller's own table could hide a project one. The check compares the setting as text, so the path
// must be spelled the same in both places.
Step functionPathsStep()
{
    // As resources/database.sql creates them.
    return textStep("функции проекта, которые строят геометрию и нумеруют новые строки, находят имена только в "
                    "системном каталоге и в схеме проекта",
                    R"SQL(
SELECT pg_catalog.count(*) = 4 FROM pg_catalog.pg_proc p
 WHERE p.pronamespace = 'public'::pg_catalog.regnamespace
   AND p.proname IN ('build_contour_geometry', 'build_deformation_profile_geometry', 'build_termal_profile_geometry',
                     'set_next_appearence')
   AND p.proconfig @> ARRAY['search_path=pg_catalog, public, pg_temp']
)SQL",
                    R"SQL(
ALTER FUNCTION public.build_contour_geometry(integer) SET search_path = pg_catalog, public, pg_temp;
ALTER FUNCTION public.build_deformation_profile_geometry(integer) SET search_path = pg_catalog, public, pg_temp;
ALTER FUNCTION public.build_termal_profile_geometry(integer) SET search_path = pg_catalog, public, pg_temp;
ALTER FUNCTION public.set_next_appearence() SET search_path = pg_catalog, public, pg_temp;
)SQL");
}

} // namespace schemaupgrade
