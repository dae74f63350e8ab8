/*
 * Builds the upgrade step that leaves one row per position in positions_files and then enforces it
 * with a unique constraint. The SQL depends on its order: lock the table, copy the surplus rows
 * aside, delete them, add the constraint, then attach audit triggers to the set-aside table.
 */
#include "core/SchemaUpgradeDrawingPerPosition.h"

namespace schemaupgrade {

Step drawingPerPositionStep()
{
    // The lock lets readers through but holds off other writers, so no second row can appear
    // before the constraint is added, which would fail on one. Copy and delete share one
    // condition, that a higher file_id exists: with files 3, 7 and 9 on position 12, 3 and 7 are
    // moved and 9 stays. Rows with a null position_id equal nothing, so they stay, and the
    // constraint accepts them.
    return textStep("одна сохраненная копия чертежа на позицию (лишние копии перенесены в таблицу "
                    "positions_files_duplicates)",
                    "SELECT EXISTS (SELECT 1 FROM pg_constraint WHERE conname = 'positions_files_one_per_position' "
                    "AND conrelid = 'public.positions_files'::regclass)",
                    "LOCK TABLE positions_files IN SHARE ROW EXCLUSIVE MODE;"
                    "CREATE TABLE IF NOT EXISTS positions_files_duplicates ("
                    "    file_id integer PRIMARY KEY,"
                    "    position_id integer,"
                    "    content bytea,"
                    "    set_aside_at timestamp with time zone NOT NULL DEFAULT now());"
                    "INSERT INTO positions_files_duplicates (file_id, position_id, content)"
                    "    SELECT f.file_id, f.position_id, f.content FROM positions_files f"
                    "     WHERE EXISTS (SELECT 1 FROM positions_files g"
                    "                    WHERE g.position_id = f.position_id AND g.file_id > f.file_id);"
                    "DELETE FROM positions_files f"
                    " WHERE EXISTS (SELECT 1 FROM positions_files g WHERE g.position_id = f.position_id AND g.file_id > f.file_id);"
                    "ALTER TABLE positions_files ADD CONSTRAINT positions_files_one_per_position UNIQUE (position_id);"
                    // The set-aside rows are logged like every table's, where the log exists.
                    "DO $$ BEGIN"
                    "  IF to_regprocedure('public.audit_row_change()') IS NOT NULL AND NOT EXISTS ("
                    "       SELECT 1 FROM pg_trigger WHERE tgname = 'positions_files_duplicates_audit') THEN"
                    "    CREATE TRIGGER positions_files_duplicates_audit AFTER INSERT OR UPDATE OR DELETE"
                    "      ON public.positions_files_duplicates FOR EACH ROW EXECUTE FUNCTION public.audit_row_change('content');"
                    "    CREATE TRIGGER positions_files_duplicates_audit_truncate AFTER TRUNCATE"
                    "      ON public.positions_files_duplicates FOR EACH STATEMENT EXECUTE FUNCTION public.audit_row_change();"
                    "  END IF;"
                    "END $$;");
}

} // namespace schemaupgrade
