/*
 * Builds the step that makes the server fill in who holds a drawing and who stored and replaced
 * it, whatever the client sends. Two BEFORE triggers do this, one on position_drawing_holds and
 * one on positions_files_replaced, sharing small helper functions that tell whether a hold's
 * session still lives, when the current session began and whether the user manages the project.
 * The trigger of heldDrawingWritesStep calls the same helpers and inserts into
 * positions_files_replaced, so their signatures and results matter there too.
 */
#include "core/SchemaUpgradeHoldRights.h"

namespace schemaupgrade {

// A hold is known by process id and session start together, since the server reuses ids: a hold by
// process 4120 from 09:00 is dead once that id belongs to a session begun at 11:30. A null start
// on either side is accepted, because pg_stat_activity hides it from users without the right to
// see it. The CASE asks for the table privilege only after a session of that user is found, as
// has_table_privilege raises an error for a role that no longer exists. A holder who has lost
// UPDATE on positions_files no longer holds.
Step drawingHoldRightsStep()
{
    // When the holding session updates its hold, held_since stays; anyone taking the hold over
    // starts at now(), and an update cannot move a hold to another position. A replaced copy needs
    // only its position_id: the trigger fetches the content, raising no_data_found if the position
    // has no row, and takes the stamps from the newest matching audit entry, leaving them null if
    // there is none. The check looks at the two triggers alone, so it stays true when only a
    // function's body changes.
    return textStep("чертеж позиции удерживает только пользователь, которому разрешено его записывать, и "
                    "забрать его может только администратор или владелец проекта; кто удерживает, сохранил "
                    "и заменил чертеж, записывает сервер",
                    R"SQL(
SELECT pg_catalog.count(*) = 2 FROM pg_catalog.pg_trigger
 WHERE (tgname, tgrelid) IN (('position_drawing_holds_stamp', 'public.position_drawing_holds'::pg_catalog.regclass),
                             ('positions_files_replaced_stamp', 'public.positions_files_replaced'::pg_catalog.regclass))
)SQL",
                    // As resources/database.sql creates them. Every name with its schema: the
                    // statements run on the loading user's connection among other steps.
                    R"SQL(
ALTER TABLE public.position_drawing_holds ADD COLUMN IF NOT EXISTS backend_start timestamp with time zone;
CREATE OR REPLACE FUNCTION public.drawing_hold_alive(holder_pid integer, holder text, holder_start timestamp with time zone)
RETURNS boolean LANGUAGE sql STABLE SET search_path = pg_catalog, pg_temp AS $$
    SELECT CASE WHEN EXISTS (SELECT 1 FROM pg_catalog.pg_stat_activity a
                              WHERE a.pid = holder_pid AND a.datname = pg_catalog.current_database()
                                AND a.usename = holder
                                AND (a.backend_start IS NULL OR holder_start IS NULL OR a.backend_start = holder_start))
                THEN pg_catalog.has_table_privilege(holder, 'public.positions_files', 'UPDATE')
                ELSE false END
$$;
CREATE OR REPLACE FUNCTION public.drawing_hold_session_start() RETURNS timestamp with time zone
LANGUAGE sql STABLE SET search_path = pg_catalog, pg_temp AS $$
    SELECT a.backend_start FROM pg_catalog.pg_stat_activity a WHERE a.pid = pg_catalog.pg_backend_pid()
$$;
CREATE OR REPLACE FUNCTION public.manages_project() RETURNS boolean
LANGUAGE sql STABLE SET search_path = pg_catalog, pg_temp AS $$
    SELECT pg_catalog.has_database_privilege(pg_catalog.current_database(), 'CONNECT WITH GRANT OPTION')
$$;
CREATE OR REPLACE FUNCTION public.position_drawing_hold_stamp() RETURNS trigger
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    mine boolean := false;
BEGIN
    -- A position's deletion takes its hold along.
    IF TG_OP = 'DELETE' AND pg_catalog.pg_trigger_depth() > 1 THEN
        RETURN OLD;
    END IF;
    IF TG_OP <> 'INSERT' THEN
        mine := OLD.backend_pid = pg_catalog.pg_backend_pid()
                AND OLD.backend_start IS NOT DISTINCT FROM public.drawing_hold_session_start();
        IF NOT mine AND public.drawing_hold_alive(OLD.backend_pid, OLD.held_by, OLD.backend_start)
           AND NOT public.manages_project() THEN
            RAISE EXCEPTION 'чертеж позиции редактирует пользователь %; забрать его может только администратор '
                            'или владелец проекта', OLD.held_by USING ERRCODE = 'insufficient_privilege';
        END IF;
    END IF;
    IF TG_OP = 'DELETE' THEN
        RETURN OLD;
    END IF;
    IF TG_OP = 'UPDATE' THEN
        NEW.position_id := OLD.position_id;
    END IF;
    NEW.held_since := CASE WHEN mine THEN OLD.held_since ELSE pg_catalog.now() END;
    NEW.held_by := session_user;
    NEW.held_from := pg_catalog.current_setting('application_name');
    NEW.backend_pid := pg_catalog.pg_backend_pid();
    NEW.backend_start := public.drawing_hold_session_start();
    RETURN NEW;
END;
$$;
-- Who stored the position's drawing last, as the audit log knows it (users may
-- read the log; the function reads it for any writer alike).
CREATE OR REPLACE FUNCTION public.last_drawing_store(of_position integer, OUT stored_by text, OUT stored_from text,
                                                     OUT stored_at timestamp with time zone)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
    SELECT a.changed_by, a.changed_from, a.changed_at FROM public.audit_log a
     WHERE a.table_name = 'positions_files' AND a.operation IN ('INSERT', 'UPDATE')
       AND (a.new_data ->> 'position_id') = of_position::text
     ORDER BY a.audit_id DESC LIMIT 1
$$;
CREATE OR REPLACE FUNCTION public.positions_files_replaced_stamp() RETURNS trigger
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    f record;
BEGIN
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
REVOKE ALL ON FUNCTION public.position_drawing_hold_stamp(), public.positions_files_replaced_stamp() FROM PUBLIC;
DROP TRIGGER IF EXISTS position_drawing_holds_stamp ON public.position_drawing_holds;
CREATE TRIGGER position_drawing_holds_stamp BEFORE INSERT OR UPDATE OR DELETE ON public.position_drawing_holds
    FOR EACH ROW EXECUTE FUNCTION public.position_drawing_hold_stamp();
DROP TRIGGER IF EXISTS positions_files_replaced_stamp ON public.positions_files_replaced;
CREATE TRIGGER positions_files_replaced_stamp BEFORE INSERT OR UPDATE OR DELETE ON public.positions_files_replaced
    FOR EACH ROW EXECUTE FUNCTION public.positions_files_replaced_stamp();
)SQL");
}

} // namespace schemaupgrade
