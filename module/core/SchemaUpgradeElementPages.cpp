/*
 * Builds the step that returns every element table with its own fill factor to the default, using
 * one query both to decide whether work is left and to list the tables to change.
 */
#include "core/SchemaUpgradeElementPages.h"

namespace schemaupgrade {

namespace {

// The element tables that still fill their pages to a fraction.
const char* const kHalfFilled = R"SQL(
SELECT c.relname FROM pg_catalog.pg_class c
 WHERE c.relnamespace = 'public'::pg_catalog.regnamespace AND c.relkind = 'r' AND c.relname LIKE '%\_elements'
   AND EXISTS (SELECT 1 FROM pg_catalog.unnest(c.reloptions) o WHERE o LIKE 'fillfactor=%')
)SQL";

} // namespace

Step elementPagesStep()
{
    // Trimmed, and written without a closing semicolon, because the text is placed inside NOT
    // EXISTS and after FOR t IN.
    const QString halfFilled = QString::fromUtf8(kHalfFilled).trimmed();
    return textStep("таблицы элементов снова заполняют страницы целиком: импорт в большие позиции не дорожает",
                    QStringLiteral("SELECT NOT EXISTS (%1)").arg(halfFilled),
                    QStringLiteral("DO $element_pages$\n"
                                   "DECLARE\n"
                                   "    t record;\n"
                                   "BEGIN\n"
                                   "    FOR t IN %1 LOOP\n"
                                   "        EXECUTE pg_catalog.format('ALTER TABLE public.%I RESET (fillfactor)', t.relname);\n"
                                   "    END LOOP;\n"
                                   "END;\n"
                                   "$element_pages$;")
                        .arg(halfFilled));
}

} // namespace schemaupgrade
