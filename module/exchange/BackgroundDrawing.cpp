/*
 * Turns the working drawing into a flat background on one layer that the user picks. The command
 * runs three passes in turn: over the named block definitions, over the references to definitions,
 * and over the entities of model space. The first and last share one styling routine, while the
 * middle one sets only layer and colour. A set of upper-case names travels through the first pass
 * and its recursion, so a definition reached by several paths is worked through once. Each pass
 * closes the block table before it opens entities for write.
 */
#include "exchange/BackgroundDrawing.h"

#include "core/HostOutput.h"
#include "exchange/BlockTableRecords.h"
#include "exchange/LayerChoice.h"
#include "hostqt/qwinwidget.h"
#include "core/MapDrawing.h"
#include "nrxdbgate/NrxDbGate.h"
#include "nrxhostgate/mainwnd.h"

#include <QProgressDialog>
#include <memory>

namespace {

std::wstring wide(const QString& text)
{
    return text.toStdWString();
}

QString recordName(const NcDbSymbolTableRecord* record)
{
    return QString::fromStdWString(record->getName());
}

// The name of the definition a block reference shows; empty when it cannot be read.
QString referencedBlockName(const NcDbBlockReference* reference)
{
    NcDbBlockTableRecord* block = nullptr;
    if (ncdbOpenNcDbObject(block, reference->blockTableRecord(), NcDb::kForRead) != Nc::eOk)
        return QString();
    // The name is copied into a QString before the record is closed, so the returned value does
    // not depend on the open record.
    const QString name = recordName(block);
    block->close();
    return name;
}

// The dialog blocks only its parent window and stays hidden for quick jobs of about a second. It
// closes itself once the value reaches n, so a walk must end with setValue(n).
std::unique_ptr<QProgressDialog> progressDialog(const QString& label, int n, QWidget* parent)
{
    auto progress = std::make_unique<QProgressDialog>(label, QStringLiteral("Прервать"), 0, n, parent);
    progress->setWindowModality(Qt::WindowModal);
    progress->setAutoClose(true);
    progress->setMinimumDuration(1000);
    return progress;
}

bool chooseBackgroundLayer(NcDbDatabase* db, QWidget* parent, QString& layer)
{
    return chooseLayer(parent, QStringLiteral("Обработка подосновы для проекта"),
                       QStringLiteral("Выберите слой для сборки подложки:"), layerNamesOf(db), layer);
}

} // namespace

int backgroundProgressInterval(int n)
{
    // For 95 items this gives 9, for 7 the division gives 0 and the result is 2. It is never 0,
    // because the walks use it as a divisor in i % k.
    const int k = n / 10;
    return k < 1 ? 2 : k;
}

void applyBackgroundStyle(NcDbDatabase* db, NcDbEntity* entity, const QString& layer)
{
    if (!entity || layer.isEmpty())
        return;
    // Taken before setLayer() below replaces it: the line type has to be looked up on the layer
    // the entity is leaving.
    const std::wstring oldLayer = entity->layer();
    // Only a line type that follows the layer would change its look with the move; an explicit one
    // or ByBlock is left alone. If the old layer cannot be opened, the entity keeps ByLayer.
    if (QString::fromStdWString(entity->linetype()).compare(QLatin1String("ByLayer"), Qt::CaseInsensitive) == 0) {
        NcDbLayerTable* table = nullptr;
        if (db && db->getLayerTable(table, NcDb::kForRead) == Nc::eOk) {
            NcDbLayerTableRecord* record = nullptr;
            if (table->getAt(oldLayer.c_str(), record, NcDb::kForRead) == Nc::eOk) {
                entity->setLinetype(record->linetypeObjectId());
                record->close();
            }
            table->close();
        }
    }
    entity->setColorIndex(256);
    entity->setLayer(wide(layer).c_str(), true, false);
    // Widths set at single vertices go too, since a constant width applies to the whole polyline.
    // Old-style 2D polylines do not match this cast and keep theirs.
    if (NcDbPolyline* polyline = NcDbPolyline::cast(entity))
        polyline->setConstantWidth(0);
}

void restyleBlockDefinition(NcDbDatabase* db, const QString& name, const QString& layer, QSet<QString>& done)
{
    const QString key = name.toUpper();
    if (done.contains(key))
        return;
    // Marked before the entities are walked, so a definition that contains itself ends the
    // recursion at the check above. "Door" and "DOOR" give the same key.
    done.insert(key);
    NcDbBlockTableRecord* block = openBlockTableRecord(db, wide(name).c_str(), NcDb::kForRead);
    if (!block)
        return;
    // Nested names are only gathered during the walk; the recursion starts after the iterator is
    // deleted and the block closed, so no definition stays open while deeper ones are processed.
    QStringList nested;
    NcDbBlockTableRecordIterator* it = nullptr;
    if (block->newIterator(it) == Nc::eOk) {
        for (it->start(); !it->done(); it->step()) {
            NcDbEntity* entity = nullptr;
            if (it->getEntity(entity, NcDb::kForWrite) != Nc::eOk)
                continue;
            applyBackgroundStyle(db, entity, layer);
            if (const NcDbBlockReference* reference = NcDbBlockReference::cast(entity)) {
                const QString nestedName = referencedBlockName(reference);
                if (!nestedName.isEmpty())
                    nested << nestedName;
            }
            entity->close();
        }
        delete it;
    }
    block->close();
    // A definition reached again (also one that contains itself) is already restyled.
    for (const QString& nestedName : nested)
        restyleBlockDefinition(db, nestedName, layer, done);
}

void restyleAllBlockDefinitions(NcDbDatabase* db, const QString& layer, QWidget* parent, QSet<QString>& done)
{
    NcDbBlockTable* table = nullptr;
    if (!db || db->getBlockTable(table, NcDb::kForRead) != Nc::eOk)
        return;
    // All names are read first and the table closed, because openBlockTableRecord() opens the
    // table again for each definition.
    QStringList names;
    NcDbBlockTableIterator* it = nullptr;
    if (table->newIterator(it) == Nc::eOk) {
        for (it->start(); !it->done(); it->step()) {
            NcDbBlockTableRecord* record = nullptr;
            if (it->getRecord(record, NcDb::kForRead) != Nc::eOk) {
                // An unreadable record still takes a place in the list, so n counts every record
                // met; the empty name is passed over in the loop below.
                names << QString();
                continue;
            }
            names << recordName(record);
            record->close();
        }
        delete it;
    }
    table->close();

    const int n = names.size();
    hostPrint(QStringLiteral("Количество блоков: %1\n").arg(n));
    hostPrint(QStringLiteral("\nБлоков: %1\n").arg(n));
    const int k = backgroundProgressInterval(n);
    auto progress = progressDialog(QStringLiteral("Обработка блоков..."), n, parent);
    for (int i = 0; i < n; ++i) {
        // A modal progress dialog handles events inside setValue(), so a press on the cancel
        // button is noticed at these steps. With 250 blocks k is 25 and the bar moves at 0, 25, 50
        // and so on.
        if (i % k == 0)
            progress->setValue(i);
        if (progress->wasCanceled())
            break;
        // The asterisk keeps out layouts and anonymous blocks at this level. An anonymous block
        // referenced inside a named definition is still restyled, as the recursion does not filter
        // names.
        if (!names[i].isEmpty() && !names[i].contains(QLatin1Char('*')))
            restyleBlockDefinition(db, names[i], layer, done);
    }
    progress->setValue(n);
}

// Works from the definitions to their references, so it also reaches references placed on paper
// space sheets, which the model space walk does not visit.
void restyleBlockReferences(NcDbDatabase* db, const QString& layer)
{
    NcDbBlockTable* table = nullptr;
    if (!db || db->getBlockTable(table, NcDb::kForRead) != Nc::eOk)
        return;
    // The ids are collected while the table is open and used after it is closed; each reference is
    // then opened for write on its own.
    QVector<NcDbObjectIdArray> references;
    NcDbBlockTableIterator* it = nullptr;
    if (table->newIterator(it) == Nc::eOk) {
        for (it->start(); !it->done(); it->step()) {
            NcDbBlockTableRecord* record = nullptr;
            if (it->getRecord(record, NcDb::kForRead) != Nc::eOk)
                continue;
            const QString name = recordName(record);
            NcDbObjectIdArray ids;
            record->getBlockReferenceIds(ids, true, false);
            record->close();
            if (name.compare(QLatin1String("*MODEL_SPACE"), Qt::CaseInsensitive) != 0 &&
                name.compare(QLatin1String("*PAPER_SPACE"), Qt::CaseInsensitive) != 0)
                references << ids;
        }
        delete it;
    }
    table->close();
    const std::wstring target = wide(layer);
    for (const NcDbObjectIdArray& ids : references) {
        for (int i = 0; i < ids.length(); ++i) {
            NcDbEntity* reference = nullptr;
            if (ncdbOpenNcDbObject(reference, ids[i], NcDb::kForWrite) != Nc::eOk)
                continue;
            reference->setLayer(target.c_str(), true, false);
            reference->setColorIndex(256);
            reference->close();
        }
    }
}

bool restyleModelSpace(NcDbDatabase* db, const QString& layer, QWidget* parent)
{
    NcDbBlockTableRecord* modelSpace = openBlockTableRecord(db, L"*Model_Space", NcDb::kForWrite);
    if (!modelSpace)
        return false;
    int n = 0;
    NcDbBlockTableRecordIterator* it = nullptr;
    if (modelSpace->newIterator(it) == Nc::eOk) {
        // A first walk only counts, to give the dialog its range; the second restarts the same
        // iterator.
        for (it->start(); !it->done(); it->step())
            ++n;
        const int k = backgroundProgressInterval(n);
        auto progress = progressDialog(QStringLiteral("Обработка элементов плана..."), n, parent);
        int i = 0;
        for (it->start(); !it->done(); it->step()) {
            NcDbEntity* entity = nullptr;
            if (it->getEntity(entity, NcDb::kForWrite) != Nc::eOk)
                continue;
            if (i % k == 0)
                progress->setValue(i);
            // Counts only the entities that opened, so i can end below n; the setValue(n) after
            // the loop completes the bar in that case.
            ++i;
            if (progress->wasCanceled()) {
                // The entity is already open when the cancel is seen, so it must be closed before
                // leaving the loop; it keeps its old style.
                entity->close();
                break;
            }
            applyBackgroundStyle(db, entity, layer);
            entity->close();
        }
        progress->setValue(n);
        delete it;
    }
    modelSpace->close();
    return true;
}

void cmdDrawingBackground()
{
    NcDbDatabase* db = ncdbHostApplicationServices()->workingDatabase();
    const wchar_t* fileName = nullptr;
    // A drawing without a file name is treated like no drawing at all.
    if (!db || db->getFilename(fileName) != Nc::eOk || !fileName || !*fileName) {
        hostPrint(QStringLiteral("Отсутствует открытый чертеж."));
        return;
    }
    hostPrint(QStringLiteral("Текущий файл чертежа: %1").arg(QString::fromWCharArray(fileName)));
    QWinWidget wrapper(ndsw_ncadMainWnd());
    wrapper.showCentered();
    QString layer;
    if (!chooseBackgroundLayer(db, &wrapper, layer))
        return;
    // Lives for one run of the command, so a later run with another layer visits every definition
    // again.
    QSet<QString> done;
    restyleAllBlockDefinitions(db, layer, &wrapper, done);
    restyleBlockReferences(db, layer);
    if (restyleModelSpace(db, layer, &wrapper))
        hostPrint(QStringLiteral("\nЧертеж оформлен как подложка: объекты перенесены на слой %1.\n").arg(layer));
}
