/*
 * Builds one upgrade step that redefines the positions_counts view with grouped subqueries.
 * textStep gets a check query and the statement to apply; the check is false only when
 * public.positions_counts is a view whose stored definition has no GROUP BY. Once the new view is
 * in place its own definition contains those words, so the check holds from then on.
 */
#include "core/SchemaUpgradePositionCounts.h"

namespace schemaupgrade {

// Each table is grouped before it is joined, so a position meets at most one row per subquery.
// Joining the raw tables would multiply rows: a position with 3 dm_elements and 2 rp_elements
// would yield 6 rows and count 6 for both. LEFT JOIN keeps positions without elements, and
// COALESCE turns their NULL into 0. Column names, types and order must stay, as CREATE OR REPLACE
// VIEW refuses other changes than columns added at the end.
Step positionCountsStep()
{
    // Only the view as earlier versions made it is replaced: a database whose
    // positions_counts is a table of its own, or missing, is left as it is.
    return textStep("количества элементов всех позиций (статистика обозревателя проекта) считаются за один "
                    "проход по каждой таблице",
                    R"SQL(
SELECT NOT EXISTS (SELECT 1 FROM pg_catalog.pg_views
                    WHERE schemaname = 'public' AND viewname = 'positions_counts'
                      AND definition NOT LIKE '%GROUP BY%')
)SQL",
                    // As resources/database.sql creates it: the same columns, so that
                    // replacing the view keeps its owner and rights.
                    R"SQL(
CREATE OR REPLACE VIEW public.positions_counts AS
    SELECT p.position_id,
           COALESCE(dm.n, 0) AS dm_count,
           COALESCE(rp.n, 0) AS rp_count,
           COALESCE(ts.n, 0) AS ts_count,
           COALESCE(tss.n, 0) AS tss_count,
           COALESCE(tsg.n, 0) AS tsg_count,
           COALESCE(ggs.n, 0) AS ggs_count,
           COALESCE(igs.n, 0) AS igs_count,
           COALESCE(dp.n, 0) AS def_prof_count,
           COALESCE(tp.n, 0) AS term_prof_count,
           COALESCE(c.n, 0) AS contour_count
      FROM public.positions p
      LEFT JOIN (SELECT position_id, count(*) AS n FROM public.dm_elements GROUP BY position_id) dm USING (position_id)
      LEFT JOIN (SELECT position_id, count(*) AS n FROM public.rp_elements GROUP BY position_id) rp USING (position_id)
      LEFT JOIN (SELECT position_id, count(*) AS n FROM public.ts_elements GROUP BY position_id) ts USING (position_id)
      LEFT JOIN (SELECT position_id, count(*) AS n FROM public.tss_elements GROUP BY position_id) tss USING (position_id)
      LEFT JOIN (SELECT position_id, count(*) AS n FROM public.tsg_elements GROUP BY position_id) tsg USING (position_id)
      LEFT JOIN (SELECT position_id, count(*) AS n FROM public.ggs_elements GROUP BY position_id) ggs USING (position_id)
      LEFT JOIN (SELECT position_id, count(*) AS n FROM public.igs_elements GROUP BY position_id) igs USING (position_id)
      LEFT JOIN (SELECT position_id, count(*) AS n FROM public.deformation_profiles GROUP BY position_id) dp USING (position_id)
      LEFT JOIN (SELECT position_id, count(*) AS n FROM public.termal_profiles GROUP BY position_id) tp USING (position_id)
      LEFT JOIN (SELECT position_id, count(*) AS n FROM public.contours GROUP BY position_id) c USING (position_id);
)SQL");
}

} // namespace schemaupgrade
