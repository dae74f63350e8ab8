/*
 * Assembles the SQL text of public.audit_row_change() and the query that recognises its version. A
 * step hands its own fragments to binaryColumnsAuditRowChange(), which wraps them in the handling
 * of binary columns and passes the result to auditRowChange() for the outer frame. Nothing is run
 * here: the functions only return text, and the fragments must fit together as PL/pgSQL.
 */
#include "core/SchemaUpgradeAuditFunction.h"

namespace schemaupgrade {

// Each fragment must begin with a line break, because the text before it ends right after a
// semicolon, and `variables` must hold complete declarations.
QString auditRowChange(const QString& variables, const QString& body)
{
    // The pieces are joined with + and not with arg(), which would replace the %1 in a fragment's
    // own %1$I. The function runs with its owner's rights, so session_user is logged: current_user
    // would name the owner. An empty audit_settings leaves enabled NULL, which counts as switched
    // on.
    return QStringLiteral(R"SQL(
CREATE OR REPLACE FUNCTION public.audit_row_change() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    enabled boolean;
    old_row jsonb;
    new_row jsonb;)SQL") + variables
        + QStringLiteral(R"SQL(
BEGIN
    IF TG_TABLE_SCHEMA <> 'public' THEN
        RETURN NULL;
    END IF;
    -- The switch itself and the emptying of the log are always logged.
    IF TG_TABLE_NAME NOT IN ('audit_settings', 'audit_log') THEN
        SELECT s.enabled INTO enabled FROM public.audit_settings s;
        IF enabled IS NOT NULL AND NOT enabled THEN
            RETURN NULL;
        END IF;
    END IF;
    IF TG_OP = 'TRUNCATE' THEN
        INSERT INTO public.audit_log (table_schema, table_name, operation, changed_by, changed_at, old_data, new_data)
        VALUES (TG_TABLE_SCHEMA, TG_TABLE_NAME, TG_OP, session_user, pg_catalog.now(), NULL, NULL);
        RETURN NULL;
    END IF;)SQL") + body
        + QStringLiteral(R"SQL(
    INSERT INTO public.audit_log (table_schema, table_name, operation, changed_by, changed_at, old_data, new_data)
    VALUES (TG_TABLE_SCHEMA, TG_TABLE_NAME, TG_OP, session_user, pg_catalog.now(), old_row, new_row);
    RETURN NULL;
END;
$$;
)SQL");
}

// The three texts go into the function unescaped, so they must be SQL written in the code, encoded
// as UTF-8.
QString binaryColumnsAuditRowChange(const char* variables, const char* comment, const char* columns)
{
    // `differs` starts as false, so an update that changes nothing in a table without binary
    // columns skips the loop and is not logged.
    const QString allVariables = QStringLiteral("\n    binary_nulls jsonb;\n    col text;\n    old_size bigint;\n"
                                                "    new_size bigint;")
        + QString::fromUtf8(variables) + QStringLiteral("\n    differs boolean := false;");
    // The line break that opens the next piece ends the SQL comment; without it the assignment
    // would become part of that comment. Arguments ('content') give {"content": null}, which
    // blanks that column before to_jsonb. With no arguments the aggregate is NULL and the row is
    // converted as it is. The coalesce is there because FOREACH raises an error on a NULL array.
    return auditRowChange(allVariables, QString::fromUtf8(comment) + QStringLiteral(R"SQL(
    binary_nulls := (SELECT pg_catalog.jsonb_object_agg(c, NULL::text) FROM pg_catalog.unnest(TG_ARGV) c);
    IF TG_OP <> 'INSERT' THEN
        old_row := pg_catalog.to_jsonb(CASE WHEN binary_nulls IS NULL THEN OLD
                                            ELSE pg_catalog.jsonb_populate_record(OLD, binary_nulls) END);
    END IF;
    IF TG_OP <> 'DELETE' THEN
        new_row := pg_catalog.to_jsonb(CASE WHEN binary_nulls IS NULL THEN NEW
                                            ELSE pg_catalog.jsonb_populate_record(NEW, binary_nulls) END);
    END IF;)SQL")
                                            + QString::fromUtf8(columns) + QStringLiteral(R"SQL(
    IF TG_OP = 'UPDATE' AND old_row = new_row THEN
        -- The rows differ at most in bytes of the same size: the bytes decide.
        FOREACH col IN ARRAY coalesce(TG_ARGV, '{}'::text[]) LOOP
            IF col = 'content' THEN
                differs := OLD.content IS DISTINCT FROM NEW.content;
            ELSIF col = 'photos' THEN
                differs := OLD.photos IS DISTINCT FROM NEW.photos;
            ELSE
                EXECUTE pg_catalog.format('SELECT ($1).%1$I IS DISTINCT FROM ($2).%1$I', col)
                    INTO differs USING OLD, NEW;
            END IF;
            EXIT WHEN differs;
        END LOOP;
        IF NOT differs THEN
            RETURN NULL;
        END IF;
    END IF;)SQL"));
}

// `text` ends up inside a single-quoted SQL literal, so it must not contain a quote. The match is
// exact, including case and spaces.
QString auditRowChangeHolds(const char* text)
{
    // The regprocedure cast raises an error when the function does not exist, and a check that
    // fails counts as the step being absent.
    return QStringLiteral("\nSELECT pg_catalog.strpos(pg_catalog.pg_get_functiondef("
                          "'public.audit_row_change()'::pg_catalog.regprocedure),\n"
                          "                         '%1') > 0\n")
        .arg(QString::fromUtf8(text));
}

} // namespace schemaupgrade
