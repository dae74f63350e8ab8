/*
 * Holds the catalogs of a project database against lists written out by hand here, so a table or
 * column added, renamed or dropped in public fails until the list follows. Each test opens a
 * TestDatabase of its own and only reads it, so no test depends on another having run. The first
 * compares names and columns with kRelations in both directions. The others cover what that list
 * can't tell apart or doesn't hold: a view from a table, a missing primary key, the order of
 * enumeration values, function signatures and the rows a new database starts with.
 */
#include "support/TestDatabase.h"

#include <QSet>

// The relations of the public schema and their columns, as the module's
// statements use them: names, order and types.
namespace {

// One expected relation, table or view alike. Both pointers refer to string literals, so an entry
// owns nothing.
struct Relation {
    // Goes unquoted into a to_regclass lookup, where PostgreSQL folds capitals to lower case,
    // while the set of names is compared as written; so it has to be a plain lower-case name to
    // pass both checks.
    const char* name;
    // The whole column list as one string: name, space, type, joined by a comma and a space in
    // attribute order. It is compared character by character, so types carry the spelling of
    // format_type: timestamp with time zone rather than timestamptz, character varying(255) with
    // its length. A bare geometry is a column without a restriction to one shape or SRID.
    const char* columns;
};

// The order of the entries is free, as their names go into a set, but the order of the columns
// inside an entry is not. filetype and geometry stand without a schema because format_type leaves
// it out for a type found on the search path; otherwise they would read with their schema in
// front. Views are listed like tables, since pg_attribute keeps the columns of both.
const Relation kRelations[] = {
    {"audit_log",
     "audit_id bigint, table_name text, operation text, changed_by text, changed_at timestamp with time zone, old_data jsonb, new_data jsonb, table_schema text, changed_from text"},
    {"audit_settings",
     "single boolean, enabled boolean"},
    {"contours",
     "contour_id integer, position_id integer, contour_name text, geom geometry"},
    {"contours_points",
     "point_id integer, contour_id integer, x double precision, y double precision, param double precision, dist double precision"},
    {"cycles",
     "cycle_id integer, number integer, date_start date, date_end date, description text, cycle_status integer"},
    {"deformation_profiles",
     "profile_id integer, position_id integer, profile_name text, geom geometry"},
    {"deformation_profiles_points",
     "profile_id integer, element_id integer, param double precision, dist double precision"},
    {"devices",
     "device_id integer, name text, serial text, description text"},
    {"dm_dynprops",
     "element_id integer, props text"},
    {"dm_elements",
     "element_id integer, type_id text, element_name text, state_id text, position_id integer, x double precision, y double precision, z double precision, h double precision, block_rotation double precision, marker_rotation double precision, scale double precision, geom geometry, row_version bigint"},
    {"dm_files",
     "file_id integer, element_id integer, file_type filetype, content bytea"},
    {"dm_inspection",
     "inspect_id integer, element_id integer, cycle_id integer, marknumber integer, markmark integer, constructintegrity integer, railset integer, inspectresult integer, note text, state_id text, h_railset integer, photos bytea"},
    {"dm_meas",
     "meas_dm_id integer, element_id integer, cycle_id integer, device_id integer, date date, meas double precision, performer_id integer"},
    {"dm_predictions",
     "prediction_id integer, name text, prediction_date date, begin_cycle_id integer, end_cycle_id integer"},
    {"dm_predictions_data",
     "meas_id integer, element_id integer, prediction_id integer, prediction_date date, meas double precision"},
    {"dm_types",
     "type_id text, name text"},
    {"geology_ege_catalog",
     "ege_id integer, project_id integer, code text, name text, description text, hatch_pattern_name text, hatch_scale double precision, color_hex text, rho double precision, rho_s double precision, rho_d double precision, e_void double precision, n_porosity double precision, w_tot double precision, sr double precision, w_l double precision, w_p double precision, ip double precision, il double precision, e_mod double precision, c_coh double precision, phi double precision, t_bf double precision, lambda_th double precision, lambda_f double precision, c_th_vol double precision, c_f_vol double precision, q_ph double precision, salinization_type text, d_sal double precision, i_tot double precision, i_i double precision, raf_exp double precision, r_c_exp double precision, soil_type_sp25 text, sand_granularity text"},
    {"geology_layers",
     "layer_table text, layer_id integer, element_id integer, ege_id integer, depth_from double precision, depth_to double precision, description text"},
    {"geometries",
     "id integer, name character varying(255), geom geometry"},
    {"ggs_dynprops",
     "element_id integer, props text"},
    {"ggs_elements",
     "element_id integer, type_id text, element_name text, state_id text, position_id integer, x double precision, y double precision, z double precision, h double precision, block_rotation double precision, marker_rotation double precision, scale double precision, geom geometry, row_version bigint"},
    {"ggs_files",
     "file_id integer, element_id integer, file_type filetype, content bytea"},
    {"ggs_inspection",
     "inspect_id integer, element_id integer, cycle_id integer, inspectresult integer, note text, state_id text, namemarked integer, protectcase integer, casecover integer, ttcover integer, insulation integer, iceinpipe integer, waterinpipe integer, h double precision, meas double precision, photos bytea"},
    {"ggs_meas",
     "meas_id integer, element_id integer, cycle_id integer, device_id integer, date date, meas double precision, performer_id integer"},
    {"ggs_types",
     "type_id text, name text"},
    {"igs_dynprops",
     "element_id integer, props text"},
    {"igs_elements",
     "element_id integer, type_id text, element_name text, state_id text, position_id integer, x double precision, y double precision, z double precision, h double precision, block_rotation double precision, marker_rotation double precision, scale double precision, geom geometry, row_version bigint"},
    {"igs_geology_elements",
     "geology_id integer, element_id integer, description text, drilling_date date, ground_water_level double precision"},
    {"igs_geology_layers",
     "layer_id integer, element_id integer, ege_id integer, depth_from double precision, depth_to double precision, description text"},
    {"igs_types",
     "type_id text, name text"},
    {"levelmaps",
     "levelmap_id integer, levelmap_name text, data text"},
    {"norm_sp22_13330",
     "norm_id integer, code text, description text, relativediff double precision, averagediff double precision, roll double precision"},
    {"objects",
     "object_id integer, project_id integer, object text, appearence integer"},
    {"performers",
     "performer_id integer, fullname text, name text, post text"},
    {"positions",
     "position_id integer, subobject_id integer, position text, position_type integer, appearence integer"},
    {"positions_attributes",
     "attr_id integer, position_id integer, temperature_deep_min double precision, temperature_deep_max double precision, temperature_h double precision, relativediff double precision, averagediff double precision, roll double precision, constr_height double precision, norm_id integer, temperature_bf double precision, base_depth double precision"},
    {"positions_counts",
     "position_id integer, dm_count bigint, rp_count bigint, ts_count bigint, tss_count bigint, tsg_count bigint, ggs_count bigint, igs_count bigint, def_prof_count bigint, term_prof_count bigint, contour_count bigint"},
    {"position_drawing_holds",
     "position_id integer, held_by text, held_from text, held_since timestamp with time zone, backend_pid integer, backend_start timestamp with time zone"},
    {"positions_files",
     "file_id integer, position_id integer, content bytea, content_digest text"},
    {"positions_files_duplicates",
     "file_id integer, position_id integer, content bytea, set_aside_at timestamp with time zone"},
    {"positions_files_store",
     "position_id integer, content bytea, content_digest text, stored_digest text"},
    {"positions_files_replaced",
     "replaced_id integer, position_id integer, content bytea, stored_by text, stored_from text, stored_at timestamp with time zone, replaced_by text, replaced_from text, replaced_at timestamp with time zone"},
    {"positions_stat",
     "stat_id integer, position_id integer, base_cycle_id integer, current_cycle_id integer, created_at timestamp with time zone, content text"},
    {"projects",
     "project_id integer, name text, owner text, location text, code text"},
    {"rp_dynprops",
     "element_id integer, props text"},
    {"rp_elements",
     "element_id integer, type_id text, element_name text, state_id text, position_id integer, x double precision, y double precision, z double precision, h double precision, block_rotation double precision, marker_rotation double precision, scale double precision, geom geometry, row_version bigint"},
    {"rp_files",
     "file_id integer, element_id integer, file_type filetype, content bytea"},
    {"rp_inspection",
     "inspect_id integer, element_id integer, cycle_id integer, fence integer, protectpit integer, protectpitcover integer, protectpipe integer, mark integer, inspectresult integer, note text, state_id text, sealing integer, photos bytea"},
    {"rp_meas",
     "meas_rp_id integer, element_id integer, cycle_id integer, device_id integer, date date, meas double precision, precis double precision, performer_id integer"},
    {"rp_types",
     "type_id text, name text"},
    {"states",
     "state_id text, note text, colorindex integer"},
    {"subobjects",
     "subobject_id integer, object_id integer, subobject text, appearence integer"},
    {"termal_profiles",
     "profile_id integer, position_id integer, profile_name text, origx double precision, origy double precision, hscale double precision, vscale double precision, pkstep double precision, byelevation integer, tofooter integer, geom geometry"},
    {"termal_profiles_points",
     "profile_id integer, element_id integer, param double precision, dist double precision"},
    {"ts_dynprops",
     "element_id integer, props text"},
    {"ts_elements",
     "element_id integer, type_id text, element_name text, state_id text, position_id integer, x double precision, y double precision, z double precision, h double precision, depth_proj double precision, depth double precision, block_rotation double precision, marker_rotation double precision, scale double precision, geom geometry, row_version bigint"},
    {"ts_files",
     "file_id integer, element_id integer, file_type filetype, content bytea"},
    {"ts_geology_layers",
     "layer_id integer, element_id integer, ege_id integer, depth_from double precision, depth_to double precision, description text"},
    {"ts_inspection",
     "inspect_id integer, element_id integer, cycle_id integer, namemarked integer, protectcase integer, casecover integer, ttcover integer, insulation integer, iceinpipe integer, waterinpipe integer, inspectresult integer, note text, state_id text, depth double precision, h double precision, photos bytea"},
    {"ts_meas",
     "meas_ts_id integer, element_id integer, cycle_id integer, device_id integer, date date, t_vozd double precision, meas text, performer_id integer"},
    {"ts_types",
     "type_id text, name text"},
    {"tsg_catalog",
     "catalog_id integer, name text, note text, condensator_area double precision, condensator_radius double precision, condensatot_eff double precision, vaporizer_area double precision, vaporizer_length double precision, vaporizer_radius double precision, vaporizer_eff double precision, exchanger_area double precision, exchanger_length double precision, exchanger_radius double precision, exchanger_switch double precision, heat_exchange_params text"},
    {"tsg_dynprops",
     "element_id integer, props text"},
    {"tsg_elements",
     "element_id integer, type_id text, element_name text, state_id text, position_id integer, x double precision, y double precision, z double precision, h double precision, e double precision, catalog_id integer, block_rotation double precision, marker_rotation double precision, scale double precision, geom geometry, row_version bigint"},
    {"tsg_files",
     "file_id integer, element_id integer, file_type filetype, content bytea"},
    {"tsg_inspection",
     "inspect_id integer, element_id integer, cycle_id integer, integrity integer, inspectresult integer, note text, state_id text"},
    {"tsg_meas",
     "meas_id integer, element_id integer, cycle_id integer, device_id integer, date date, env_temp double precision, exchanger_temp double precision, performer_id integer"},
    {"tsg_types",
     "type_id text, name text"},
    {"tss_dynprops",
     "element_id integer, props text"},
    {"tss_elements",
     "element_id integer, type_id text, element_name text, state_id text, position_id integer, x double precision, y double precision, z double precision, h double precision, block_rotation double precision, marker_rotation double precision, scale double precision, geom geometry, row_version bigint"},
    {"tss_files",
     "file_id integer, element_id integer, file_type filetype, content bytea"},
    {"tss_inspection",
     "inspect_id integer, element_id integer, cycle_id integer, inspectresult integer, note text, state_id text"},
    {"tss_meas",
     "meas_id integer, element_id integer, cycle_id integer, device_id integer, date date, meas_density double precision, meas_heigth double precision, performer_id integer"},
    {"tss_types",
     "type_id text, name text"},
    {"ucs_data",
     "ucs_id integer, ucs_name text, ucs_data text"},
};

// Relations that PostGIS brings with it.
const QSet<QString> kPostgisRelations = {"spatial_ref_sys", "geometry_columns", "geography_columns"};

} // namespace

// Works in two passes: the loop compares the columns of each listed relation and gathers the
// names, then the catalog is asked which relations there are. The loop alone would miss a table
// that nobody listed; the set comparison alone would miss a changed column. The checks are EXPECT,
// so one run reports every relation that differs.
TEST(SchemaCatalog, RelationsAndColumnsAreTheOnesTheModuleUses)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    QSet<QString> expected;
    for (const auto& rel : kRelations) {
        expected.insert(rel.name);
        // string_agg builds the same text as the list: audit_settings has single as attribute 1
        // and enabled as 2, giving "single boolean, enabled boolean". System columns have a
        // negative attnum, and a dropped column keeps its row in pg_attribute, so both are
        // filtered out. Without the ORDER BY the aggregate would take the rows in no fixed order.
        // For a missing relation to_regclass gives NULL instead of an error, so no attribute
        // matches and the aggregate is NULL.
        const QString columns = db.scalar(QStringLiteral(
            "SELECT string_agg(a.attname || ' ' || format_type(a.atttypid, a.atttypmod), ', ' ORDER BY a.attnum) "
            "FROM pg_attribute a WHERE a.attrelid = to_regclass('public.%1') AND a.attnum > 0 AND NOT a.attisdropped")
                                              .arg(rel.name));
        // The message names the relation because the column text may not: dm_types and ts_types
        // have the same columns.
        EXPECT_EQ(columns, QString::fromUtf8(rel.columns)) << rel.name;
    }
    QSet<QString> present;
    // relkind r is an ordinary table and v a view; indexes and sequences share pg_class and would
    // otherwise turn up as unknown names. A materialized view or a partitioned table has another
    // relkind (m, p) and is not seen here.
    for (const QString& name : db.rows("SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                       "WHERE n.nspname = 'public' AND c.relkind IN ('r', 'v')"))
        if (!kPostgisRelations.contains(name))
            present.insert(name);
    EXPECT_EQ(present, expected);
}

// Checks what the column lists leave open. The primary key query looks at relkind r only, since a
// view can't have one; spatial_ref_sys needs no exception, as PostGIS gives it a key on srid. The
// identity query counts columns declared GENERATED ALWAYS, which refuse an explicit value unless
// the INSERT says OVERRIDING SYSTEM VALUE, and expects none. A new table without a key fails here
// until it gets one or joins the exceptions.
TEST(SchemaCatalog, ViewsTablesAndKeys)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    // The statistics writer only writes when pg_tables lists positions_stat.
    EXPECT_EQ(db.scalar("select count(*) from pg_tables where tablename='positions_stat'"), "1");
    // In the relation check a table with the same name and columns would pass; this asks that the
    // two be views. Further views in public are not reported, as the query names just these. ORDER
    // BY 1 is needed because a list is compared position by position.
    EXPECT_EQ(db.rows("SELECT table_name FROM information_schema.views WHERE table_schema = 'public' "
                      "AND table_name IN ('positions_counts', 'geology_layers') ORDER BY 1"),
              QStringList({"geology_layers", "positions_counts"}));
    // Every table has a primary key, except the profile point lists.
    EXPECT_EQ(db.rows("SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                      "WHERE n.nspname = 'public' AND c.relkind = 'r' AND NOT EXISTS "
                      "(SELECT 1 FROM pg_constraint k WHERE k.conrelid = c.oid AND k.contype = 'p') ORDER BY 1"),
              QStringList({"deformation_profiles_points", "termal_profiles_points"}));
    // Generated keys also accept an explicit value (the project row is written with its own id).
    EXPECT_EQ(db.scalar("SELECT count(*) FROM information_schema.columns WHERE table_schema = 'public' "
                        "AND is_identity = 'YES' AND identity_generation <> 'BY DEFAULT'"),
              "0");
}

// Enumerations and functions have no row in pg_class, so the relation check can't see them.
TEST(SchemaCatalog, EnumerationAndFunctions)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    // enum_range takes only the type from its NULL argument and returns the values in declared
    // order. The list therefore pins that order too, by which SQL compares the values, and an
    // added value fails wherever it is put.
    EXPECT_EQ(db.rows("SELECT unnest(enum_range(NULL::filetype))::text"), QStringList({"abris", "photo", "geocol"}));
    // The doubled backslash reaches the server as a single one, which makes the underscore
    // literal; a bare underscore in LIKE stands for any one character. The signatures include
    // parameter names, so renaming p_contour_id fails just as a changed type does. An overload of
    // one of these functions would add a row of its own and fail as well.
    EXPECT_EQ(db.rows("SELECT format('%s(%s) %s', proname, pg_get_function_arguments(oid), pg_get_function_result(oid)) "
                      "FROM pg_proc WHERE proname LIKE 'build\\_%\\_geometry' ORDER BY 1"),
              QStringList({"build_contour_geometry(p_contour_id integer) text",
                           "build_deformation_profile_geometry(p_profile_id integer) text",
                           "build_termal_profile_geometry(p_profile_id integer) text"}));
}

// The rows a database holds before a project is written into it. The lists are compared in full,
// so a new type code in the schema script has to be entered here too.
TEST(SchemaCatalog, SeedRows)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    EXPECT_EQ(db.scalar("SELECT count(*) FROM projects"), "0");
    // The states and types below are there without having left a row in the log.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM audit_log"), "0");
    // A row comes back with its columns joined by a bar and booleans as t or f, so this is exactly
    // one row with both columns true.
    EXPECT_EQ(db.rows("SELECT single, enabled FROM audit_settings"), QStringList({"t|t"}));
    EXPECT_EQ(db.rows("select state_id, colorindex from states"), QStringList({"exist|5"}));
    // One type per element kind, the kind code as type_id.
    const struct {
        // An identifier can't be sent as a query parameter, so the name goes into the SQL text
        // itself; that works for plain lower-case names like these.
        const char* table;
        // Has to be in byte order, as the query sorts: dm comes before dm_gl because a prefix
        // sorts first, then dm_pv and dm_t.
        QStringList codes;
    } types[] = {{"dm_types", {"dm", "dm_gl", "dm_pv", "dm_t"}}, {"ts_types", {"ts", "tt"}},
                 {"rp_types", {"rp_gl", "rp_gr", "rp_st", "rp_vr"}}, {"tss_types", {"tss_h", "tss_p"}},
                 {"ggs_types", {"ggs"}}, {"tsg_types", {"tsg", "tsg_g", "tsg_vs"}}, {"igs_types", {"skv"}}};
    for (const auto& t : types) {
        // COLLATE "C" compares bytes, so the order does not hang on the server's locale, where a
        // linguistic collation may give the underscore little weight.
        EXPECT_EQ(db.rows(QStringLiteral("SELECT type_id FROM %1 ORDER BY type_id COLLATE \"C\"").arg(t.table)), t.codes)
            << t.table;
        // coalesce turns a NULL name into an empty one so that both are counted; a plain
        // comparison with '' would yield NULL for a NULL name and pass over the row.
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE coalesce(name, '') = ''").arg(t.table)), "0");
    }
}
