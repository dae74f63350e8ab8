/*
 * Wraps VELKA_VERSION, which must be a string literal for QStringLiteral.
 */
#include "core/ModuleVersion.h"

QString moduleVersion()
{
    return QStringLiteral(VELKA_VERSION);
}
