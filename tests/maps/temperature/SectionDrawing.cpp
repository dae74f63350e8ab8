#include "SectionDrawing.h"

#include "nrxdbgate/NcDbGroupNames.h"

#include <QFile>
#include <QStringList>

SectionDrawing::SectionDrawing()
{
    ncDocManagerPtr()->executeInApplicationContext(
        [](void*) { ncDocManagerPtr()->appContextNewDocument(L"no such template"); }, nullptr);
    doc = ncDocManagerPtr()->curDocument();
    db = doc->database();
    NcDbLayerTable* layers = nullptr;
    db->getLayerTable(layers, NcDb::kForWrite);
    auto* layer = new NcDbLayerTableRecord;
    layer->setName(L"SECTION");
    layer->setIsLocked(true);
    NcDbObjectId layerId;
    layers->add(layerId, layer);
    layer->close();
    layers->close();
    db->setClayer(layerId);
    ncdbGroupNames::setClock([] { return std::int64_t(1700000000); });
}

SectionDrawing::~SectionDrawing()
{
    ncdbGroupNames::setClock({});
    if (doc)
        ncDocManagerPtr()->closeDocument(doc);
}

QString SectionDrawing::dump() const
{
    return QString::fromStdWString(ncdbDumpEntities(db));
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
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}
