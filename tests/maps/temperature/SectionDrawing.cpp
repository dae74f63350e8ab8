/*
 * Gives the section tests a drawing that comes out the same on every run, picks lines out of its
 * dump, and fetches the stored text they are compared with.
 */
#include "SectionDrawing.h"

#include "nrxdbgate/NcDbGroupNames.h"

#include <QFile>
#include <QStringList>

SectionDrawing::SectionDrawing()
{
    db->setClayer(addLayer(L"SECTION", true));
    ncdbGroupNames::setClock([] { return std::int64_t(1700000000); });
}

SectionDrawing::~SectionDrawing()
{
    // The clock is set for the whole process, not per drawing, so it must not outlive this one.
    ncdbGroupNames::setClock({});
}

QStringList SectionDrawing::dumpLines(const QString& prefix) const
{
    QStringList lines;
    for (const QString& line : dump().split(QLatin1Char('\n')))
        if (line.startsWith(prefix))
            lines << line;
    return lines;
}

QString goldenText(const QString& name, const QString& actual)
{
    const QString path = QStringLiteral(VELKA_SOURCE_DIR "/tests/maps/temperature/golden/") + name;
    if (!qEnvironmentVariableIsEmpty("VELKA_UPDATE_GOLDEN")) {
        QFile out(path);
        if (out.open(QIODevice::WriteOnly))
            out.write(actual.toUtf8());
    }
    // The file is read back even after an update, so a failed write returns the old or a null
    // text, not the actual one.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}
