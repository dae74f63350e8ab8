/*
 * Builds the step that keeps a position's drawing when the position or its stored file goes.
 * Deleting a position first passes positions_held_delete, which refuses while another live session
 * holds the drawing. A delete or a changing update of a positions_files row passes
 * positions_files_held_write, which checks the holds again and inserts a bare position_id into
 * positions_files_replaced. There positions_files_replaced_stamp fills in the content and who
 * stored and replaced it. The two functions are tied by trigger depth: the stamp accepts a new
 * copy only when another trigger caused the insert.
 */
#include "core/SchemaUpgradeKeptDrawings.h"

namespace schemaupgrade {

// The first query is true once the result is in place, and it knows the new function bodies by
// pieces of their text: 'velka.keep_replaced' and 'pg_trigger_depth() < 2' must stay in them, or
// it would still be false after the SQL has run. The casts to regclass and regprocedure raise an
// error for a missing name, so the tables and the two older functions must exist before this query
// is asked; positions_held_delete may be missing, since to_regprocedure then gives null. Only that
// function gets a trigger here, as CREATE OR REPLACE leaves triggers on the other two attached.
Step keptDrawingsStep()
{
    // A client's own INSERT of a copy runs the stamp at depth 1 and is refused; one made by
    // positions_files_held_write runs it at depth 2. The stamp reads the content back from
    // positions_files, so the copy must be inserted while the old row is still there. With copies
    // 1 to 11 the newest ten start at 2, so copy 1 goes; with ten or fewer the minimum is the
    // oldest and nothing goes. A holder's plain save keeps no copy unless velka.keep_replaced is
    // 'on'. Holds compare backend_start besides the pid because the system reuses pids.
    return textStep("позицию, чертеж которой удерживает другой пользователь, удаляет только администратор или "
                    "владелец проекта; чертеж удаленной позиции сохраняется в positions_files_replaced, копии "
                    "пишет только сервер, у позиции хранятся десять последних",
                    R"SQL(
SELECT EXISTS (SELECT 1 FROM pg_catalog.pg_trigger
                WHERE tgrelid = 'public.positions'::pg_catalog.regclass AND tgname = 'positions_held_delete'
                  AND tgfoid = pg_catalog.to_regprocedure('public.positions_held_delete()'))
   AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_constraint
                    WHERE conrelid = 'public.positions_files_replaced'::pg_catalog.regclass AND contype = 'f')
   AND EXISTS (SELECT 1 FROM pg_catalog.pg_proc WHERE oid = 'public.positions_files_held_write()'::pg_catalog.regprocedure
                 AND prosrc LIKE '%velka.keep_replaced%')
   AND EXISTS (SELECT 1 FROM pg_catalog.pg_proc
                WHERE oid = 'public.positions_files_replaced_stamp()'::pg_catalog.regprocedure
                  AND prosrc LIKE '%pg_trigger_depth() < 2%')
)SQL",
                    // As resources/database.sql creates them; names reach the
                    // statements only through format()'s %I.
                    R"SQL(
DO $kept$
DECLARE
    k record;
BEGIN
    FOR k IN SELECT conname FROM pg_catalog.pg_constraint
              WHERE conrelid = 'public.positions_files_replaced'::pg_catalog.regclass AND contype = 'f' LOOP
        EXECUTE pg_catalog.format('ALTER TABLE public.positions_files_replaced DROP CONSTRAINT %I', k.conname);
    END LOOP;
END;
$kept$;
CREATE OR REPLACE FUNCTION public.positions_files_replaced_stamp() RETURNS trigger
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    f record;
BEGIN
    -- The copies beyond a position's newest ten, dropped by the server's keeping of a new one.
    IF TG_OP = 'DELETE' AND pg_catalog.pg_trigger_depth() > 1 THEN
        RETURN OLD;
    END IF;
    IF TG_OP <> 'INSERT' THEN
        IF NOT public.manages_project() THEN
            RAISE EXCEPTION 'сохраненную копию замененного чертежа позиции изменяет или удаляет только '
                            'администратор или владелец проекта' USING ERRCODE = 'insufficient_privilege';
        END IF;
        IF TG_OP = 'DELETE' THEN
            RETURN OLD;
        END IF;
        RETURN NEW;
    END IF;
    -- Only the server keeps a copy, when a stored drawing is replaced or deleted.
    IF pg_catalog.pg_trigger_depth() < 2 THEN
        RAISE EXCEPTION 'копию чертежа позиции сохраняет только сервер, когда чертеж заменяют или удаляют'
            USING ERRCODE = 'insufficient_privilege';
    END IF;
    SELECT p.content INTO f FROM public.positions_files p WHERE p.position_id = NEW.position_id;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'у позиции % нет сохраненного чертежа', NEW.position_id USING ERRCODE = 'no_data_found';
    END IF;
    NEW.content := f.content;
    SELECT l.stored_by, l.stored_from, l.stored_at INTO f FROM public.last_drawing_store(NEW.position_id) l;
    NEW.stored_by := f.stored_by;
    NEW.stored_from := f.stored_from;
    NEW.stored_at := f.stored_at;
    NEW.replaced_by := session_user;
    NEW.replaced_from := pg_catalog.current_setting('application_name');
    NEW.replaced_at := pg_catalog.now();
    RETURN NEW;
END;
$$;
CREATE OR REPLACE FUNCTION public.positions_files_held_write() RETURNS trigger
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    h record;
    by_holder boolean := false;
    held integer;
BEGIN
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
    -- A stored drawing deleted (its position's deletion included), written
    -- over by another than the session holding it, or replaced on purpose by
    -- the holder (whose program says so for its transaction) is kept whoever
    -- did it; of a position's copies the newest ten stay.
    IF TG_OP <> 'INSERT' AND OLD.content IS NOT NULL
       AND (TG_OP = 'DELETE' OR NOT by_holder
            OR pg_catalog.current_setting('velka.keep_replaced', true) IS NOT DISTINCT FROM 'on') THEN
        INSERT INTO public.positions_files_replaced (position_id) VALUES (OLD.position_id);
        DELETE FROM public.positions_files_replaced r
         WHERE r.position_id = OLD.position_id
           AND r.replaced_id < (SELECT pg_catalog.min(k.replaced_id)
                                  FROM (SELECT n.replaced_id FROM public.positions_files_replaced n
                                         WHERE n.position_id = OLD.position_id
                                         ORDER BY n.replaced_id DESC LIMIT 10) k);
    END IF;
    IF TG_OP = 'DELETE' THEN
        RETURN OLD;
    END IF;
    RETURN NEW;
END;
$$;
CREATE OR REPLACE FUNCTION public.positions_held_delete() RETURNS trigger
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    h record;
BEGIN
    SELECT d.held_by, d.backend_pid, d.backend_start INTO h FROM public.position_drawing_holds d
     WHERE d.position_id = OLD.position_id;
    IF FOUND AND NOT (h.backend_pid = pg_catalog.pg_backend_pid()
                      AND h.backend_start IS NOT DISTINCT FROM public.drawing_hold_session_start())
       AND public.drawing_hold_alive(h.backend_pid, h.held_by, h.backend_start) AND NOT public.manages_project() THEN
        RAISE EXCEPTION 'позиция % не удалена: ее чертеж редактирует пользователь %; удалить ее может только '
                        'администратор или владелец проекта', OLD.position_id, h.held_by
            USING ERRCODE = 'insufficient_privilege';
    END IF;
    RETURN OLD;
END;
$$;
REVOKE ALL ON FUNCTION public.positions_held_delete() FROM PUBLIC;
DROP TRIGGER IF EXISTS positions_held_delete ON public.positions;
CREATE TRIGGER positions_held_delete BEFORE DELETE ON public.positions
    FOR EACH ROW EXECUTE FUNCTION public.positions_held_delete();
)SQL");
}

} // namespace schemaupgrade
