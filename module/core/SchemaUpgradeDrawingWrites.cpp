/*
 * Builds the step that puts a row trigger before each insert, update or delete on positions_files,
 * to check the write against position_drawing_holds. It relies on drawing_hold_alive,
 * drawing_hold_session_start and manages_project, which drawingHoldRightsStep creates, so these
 * must exist by the first write.
 */
#include "core/SchemaUpgradeDrawingWrites.h"

namespace schemaupgrade {

// An update that changes neither content nor position passes unchecked; one moving a drawing from
// position 12 to 15 is checked against the holds of both. A hold whose session has ended stops
// nobody, and someone managing the project may write despite a live one, but the old drawing is
// then still kept, as it is when there is no hold at all.
Step heldDrawingWritesStep()
{
    // The trigger has to fire BEFORE: it inserts only the position_id into
    // positions_files_replaced, and the stamp trigger there reads the content from
    // positions_files, where the old drawing is still in place. Fired afterwards, it would copy
    // the new drawing or find no row.
    return textStep("чертеж позиции, который удерживает пользователь, записывает в БД только его программа (это "
                    "проверяет сервер); удаленный или записанный поверх чужой программой чертеж сохраняется в "
                    "positions_files_replaced",
                    R"SQL(
SELECT EXISTS (SELECT 1 FROM pg_catalog.pg_trigger
                WHERE tgrelid = 'public.positions_files'::pg_catalog.regclass
                  AND tgname = 'positions_files_held_write'
                  AND tgfoid = pg_catalog.to_regprocedure('public.positions_files_held_write()'))
)SQL",
                    // The function and trigger as resources/database.sql creates them.
                    R"SQL(
CREATE OR REPLACE FUNCTION public.positions_files_held_write() RETURNS trigger
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    h record;
    by_holder boolean := false;
    held integer;
BEGIN
    -- A position's deletion takes its drawing along.
    IF TG_OP = 'DELETE' AND pg_catalog.pg_trigger_depth() > 1 THEN
        RETURN OLD;
    END IF;
    IF TG_OP = 'UPDATE' AND NEW.content IS NOT DISTINCT FROM OLD.content
       AND NEW.position_id IS NOT DISTINCT FROM OLD.position_id THEN
        RETURN NEW;
    END IF;
    FOREACH held IN ARRAY CASE TG_OP WHEN 'INSERT' THEN ARRAY[NEW.position_id]
                                     WHEN 'DELETE' THEN ARRAY[OLD.position_id]
                                     ELSE ARRAY[OLD.position_id, NEW.position_id] END LOOP
        SELECT d.held_by, d.backend_pid, d.backend_start INTO h FROM public.position_drawing_holds d
         WHERE d.position_id = held;
        CONTINUE WHEN NOT FOUND;
        IF h.backend_pid = pg_catalog.pg_backend_pid()
           AND h.backend_start IS NOT DISTINCT FROM public.drawing_hold_session_start() THEN
            by_holder := true;
        ELSIF public.drawing_hold_alive(h.backend_pid, h.held_by, h.backend_start) AND NOT public.manages_project() THEN
            RAISE EXCEPTION 'чертеж позиции % редактирует пользователь %: записывает его в БД только его программа',
                            held, h.held_by USING ERRCODE = 'insufficient_privilege';
        END IF;
    END LOOP;
    -- A stored drawing deleted, or written over by another than the session
    -- holding it, is kept whoever did it.
    IF TG_OP <> 'INSERT' AND OLD.content IS NOT NULL AND (TG_OP = 'DELETE' OR NOT by_holder) THEN
        INSERT INTO public.positions_files_replaced (position_id) VALUES (OLD.position_id);
    END IF;
    IF TG_OP = 'DELETE' THEN
        RETURN OLD;
    END IF;
    RETURN NEW;
END;
$$;
REVOKE ALL ON FUNCTION public.positions_files_held_write() FROM PUBLIC;
DROP TRIGGER IF EXISTS positions_files_held_write ON public.positions_files;
CREATE TRIGGER positions_files_held_write BEFORE INSERT OR UPDATE OR DELETE ON public.positions_files
    FOR EACH ROW EXECUTE FUNCTION public.positions_files_held_write();
)SQL");
}

} // namespace schemaupgrade
