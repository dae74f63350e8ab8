/*
 * Asks the user, in modal message boxes over the CAD host's window, what to do when a position's
 * drawing exists in two diverging versions, and gathers the facts those questions quote. Each
 * question passes its text and button captions to one helper and maps the index it returns to an
 * enum, so captions and mapping must stay in the same order. The author of the last store is
 * looked up in the audit log. What a replacement would lose is found by reading both drawings'
 * bytes into side databases and comparing their model spaces as lists of texts. Nothing here
 * writes to the project database or changes a working file.
 */
#include "core/StoredDrawingQuestions.h"

#include "core/AuditChanges.h"
#include "core/PersonText.h"
#include "core/Sql.h"

#include "hostqt/qwinwidget.h"
#include "nrxhostgate/mainwnd.h"

#include "nrxdbgate/NrxDbGate.h"

#include <QHash>
#include <QMessageBox>
#include <QTemporaryFile>
#include <QPushButton>

namespace {

// A question with buttons of its own; the last one is the escape answer.
int askWithButtons(const QString& text, const QStringList& buttons)
{
    // The box takes this wrapper of the native main window as its parent. Declared first, the
    // wrapper is destroyed last, so the box leaves its parent before the parent could delete it.
    QWinWidget wrapper(ndsw_ncadMainWnd());
    QMessageBox box(QMessageBox::Question, QStringLiteral("Внимание"), text, QMessageBox::NoButton, &wrapper);
    QList<QAbstractButton*> added;
    // The role only tells Qt how to place and treat a button; the answer is the button's index in
    // `added`, which follows `buttons`.
    for (int i = 0; i < buttons.size(); ++i)
        added << box.addButton(buttons[i], i + 1 == buttons.size() ? QMessageBox::RejectRole : QMessageBox::AcceptRole);
    // Enter gives the same harmless answer as Escape. The list must hold at least one caption,
    // because last() needs an element.
    box.setDefaultButton(static_cast<QPushButton*>(added.last()));
    box.setEscapeButton(added.last());
    box.exec();
    const int chosen = added.indexOf(box.clickedButton());
    // When no button counts as clicked, indexOf gives -1 and the answer becomes the last button: 2
    // of three, 1 of two.
    return chosen < 0 ? buttons.size() - 1 : chosen;
}

} // namespace

EditedWorkingDrawing askEditedWorkingDrawing(const QString& path, const QString& copyPath)
{
    // Both paths go into one arg() call, which fills the places in a single pass: a "%1" inside a
    // file name stays as it is.
    const int answer = askWithButtons(
        QStringLiteral("Чертеж позиции в рабочей папке изменен после сохранения в БД:\n%1\n\n"
                       "«Сохранить в БД» — открыть чертеж рабочей папки и записать его в БД.\n"
                       "«Взять из БД» — открыть чертеж из БД; чертеж рабочей папки будет сохранен как %2.\n"
                       "«Отмена» — ничего не менять.")
            .arg(path, copyPath),
        {QStringLiteral("Сохранить в БД"), QStringLiteral("Взять из БД"), QStringLiteral("Отмена")});
    // Any index other than 0 and 1 falls to Cancel, the answer that changes nothing.
    return answer == 0 ? EditedWorkingDrawing::StoreWorking
                       : answer == 1 ? EditedWorkingDrawing::TakeStored : EditedWorkingDrawing::Cancel;
}

OrphanedDrawingCopy askOrphanedDrawingCopy(const QString& copy, const QDateTime& saved, const QString& working,
                                           const QString& copyPath)
{
    const int answer = askWithButtons(
        QStringLiteral("Найдена копия чертежа позиции, оставшаяся от другого сеанса программы (изменена %1):\n%2\n\n"
                       "«Открыть копию» — открыть ее как чертеж позиции; чертеж рабочей папки %3 будет сохранен как %4.\n"
                       "«Оставить» — открыть чертеж позиции, копию не трогать.")
            .arg(saved.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")), copy, working, copyPath),
        {QStringLiteral("Открыть копию"), QStringLiteral("Оставить")});
    return answer == 0 ? OrphanedDrawingCopy::Open : OrphanedDrawingCopy::Leave;
}

QString DrawingStoreAuthor::describe() const
{
    if (user.isEmpty())
        return QStringLiteral("другой пользователь");
    const QString who = personText(user, from);
    return at.isValid() ? QStringLiteral("пользователь %1 %2").arg(who, at.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")))
                        : QStringLiteral("пользователь %1").arg(who);
}

DrawingStoreAuthor lastDrawingStore(PGconn* conn, int positionId)
{
    // The log may be switched off or closed to this user: the author is then unknown.
    const QString key = QString::number(positionId);
    // Only INSERT and UPDATE count as a store. Without an entry for the key, value() gives a
    // default AuditChange.
    const AuditChange store = lastAuditChanges(conn, QStringLiteral("positions_files"), QStringLiteral("position_id"),
                                               {key}, {QStringLiteral("INSERT"), QStringLiteral("UPDATE")})
                                  .value(key);
    // The order must follow the fields of DrawingStoreAuthor: user and from are both strings, so
    // swapping them would still compile.
    return {store.user, store.at, store.from};
}

namespace {

// What a model-space entity is, as the user reads it.
QString entityKindText(const NcDbEntity* entity)
{
    static const QHash<QString, QString> kinds = {
        {QStringLiteral("NcDbPolyline"), QStringLiteral("полилиния")},
        {QStringLiteral("NcDb2dPolyline"), QStringLiteral("полилиния")},
        {QStringLiteral("NcDbLine"), QStringLiteral("отрезок")},
        {QStringLiteral("NcDbCircle"), QStringLiteral("окружность")},
        {QStringLiteral("NcDbArc"), QStringLiteral("дуга")},
        {QStringLiteral("NcDbPoint"), QStringLiteral("точка")},
        {QStringLiteral("NcDbText"), QStringLiteral("текст")},
        {QStringLiteral("NcDbMText"), QStringLiteral("многострочный текст")},
        {QStringLiteral("NcDbHatch"), QStringLiteral("штриховка")},
        {QStringLiteral("NcDbTable"), QStringLiteral("таблица")},
        {QStringLiteral("NcDbBlockReference"), QStringLiteral("блок")},
    };
    // The lookup is by the exact runtime class: a class derived from a listed one is not matched
    // to its base and reads "объект".
    return kinds.value(QString::fromWCharArray(entity->isA()->name()), QStringLiteral("объект"));
}

QString coordinate(double value)
{
    // Ten significant digits, without trailing zeros: 200.0 gives "200", 1234567.891234 gives
    // "1234567.891". Entity texts are compared as strings, so a difference beyond these digits
    // does not count.
    return QString::number(value, 'g', 10);
}

// "полилиния (слой 0; 0,0 – 200,200)": kind, layer and extents.
QString entityText(const NcDbEntity* entity)
{
    // This text is also the key missingItems compares by: changing its form changes which entities
    // count as the same.
    QString text = QStringLiteral("%1 (слой %2").arg(entityKindText(entity), QString::fromStdWString(entity->layer()));
    NcDbExtents extents;
    // An entity without extents keeps only its kind and layer, so two of them on one layer have
    // equal texts. Heights (z) do not enter the text either.
    if (entity->getGeomExtents(extents) == Nc::eOk) {
        const NcGePoint3d& low = extents.minPoint();
        const NcGePoint3d& high = extents.maxPoint();
        text += QStringLiteral("; %1,%2 – %3,%4").arg(coordinate(low.x), coordinate(low.y), coordinate(high.x),
                                                        coordinate(high.y));
    }
    return text + QLatin1Char(')');
}

// The model space of a drawing file's bytes: element names and the other
// entities' texts, in drawing order; false when they do not read as a drawing.
bool drawingContents(const QByteArray& bytes, QStringList* elements, QStringList* others)
{
    QTemporaryFile file;
    // The drawing is read back by file name, so the bytes must have left Qt's buffer first. The
    // temporary file is removed when `file` goes out of scope, after `drawing`, declared later, is
    // gone.
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush())
        return false;
    NcDbDatabase drawing(false, true);
    if (drawing.readDwgFile(file.fileName().toStdWString().c_str()) != Nc::eOk)
        return false;
    NcDbObjectPointer<NcDbBlockTableRecord> space(drawing.modelSpaceId(), NcDb::kForRead);
    if (!space)
        return true;
    for (const NcDbObjectId& id : space->entityIds()) {
        NcDbObjectPointer<NcDbEntity> entity(id, NcDb::kForRead);
        if (!entity)
            continue;
        QString name;
        if (const NcDbBlockReference* ref = NcDbBlockReference::cast(entity.object())) {
            for (const NcDbObjectId& attributeId : ref->attributeIds()) {
                NcDbObjectPointer<NcDbAttribute> attribute(attributeId, NcDb::kForRead);
                if (attribute && attribute->tag() == L"name")
                    name = QString::fromStdWString(attribute->textString());
            }
        }
        // A block whose "name" attribute is absent or empty is listed among the others, as "блок"
        // with its layer and extents.
        if (!name.isEmpty())
            *elements << name;
        else
            *others << entityText(entity.object());
    }
    return true;
}

// The items of `mine` that `kept` lacks, each counted: two equal polylines
// where one is kept leave one missing.
QStringList missingItems(const QStringList& mine, const QStringList& kept, bool once)
{
    // For mine A, A, B and kept A, `left` starts as A:1. The first A uses it up, so the second A
    // and B are missing.
    QHash<QString, int> left;
    for (const QString& item : kept)
        ++left[item];
    QStringList missing;
    for (const QString& item : mine) {
        if (left.value(item) > 0) {
            --left[item];
            continue;
        }
        // With `once`, a text lacking several times is listed a single time.
        if (!once || !missing.contains(item))
            missing << item;
    }
    return missing;
}

} // namespace

QString firstTenNames(const QStringList& names)
{
    // Twelve names give the first ten and "… (всего 12)"; exactly ten are listed without a total.
    const QString listed = names.mid(0, 10).join(QStringLiteral(", "));
    return names.size() > 10 ? QStringLiteral("%1 … (всего %2)").arg(listed).arg(names.size()) : listed;
}

MissingDrawingContents drawingContentsMissingFrom(const QByteArray& drawing, const QByteArray& other)
{
    QStringList elements, others, keptElements, keptOthers;
    MissingDrawingContents missing;
    // An empty answer thus means either that nothing is missing or that `drawing` could not be
    // read.
    if (!drawingContents(drawing, &elements, &others))
        return missing;
    drawingContents(other, &keptElements, &keptOthers);
    // An element is missing when its name is nowhere in the other drawing.
    for (const QString& name : elements)
        if (!keptElements.contains(name) && !missing.elements.contains(name))
            missing.elements << name;
    // Unlike names, these texts may repeat within one drawing, so they are matched by count.
    missing.others = missingItems(others, keptOthers, false);
    return missing;
}

NewerStoredDrawing askNewerStoredDrawing(const DrawingStoreAuthor& author, const QString& copyPath,
                                         const MissingDrawingContents& vanishing)
{
    const QString who = author.describe();
    // Each sentence begins with its own space, as %3 follows a full stop directly; with nothing
    // vanishing the question shows no gap.
    QString lost;
    if (!vanishing.elements.isEmpty())
        lost += QStringLiteral(" Из чертежа в БД пропадут элементы: %1.").arg(firstTenNames(vanishing.elements));
    if (!vanishing.others.isEmpty())
        lost += QStringLiteral(" Из чертежа в БД пропадут объекты чертежа: %1.").arg(firstTenNames(vanishing.others));
    const int answer = askWithButtons(
        QStringLiteral("Чертеж позиции в БД сохранен после того, как этот чертеж был получен из БД: его сохранил %1.\n"
                       "Ваш чертеж в БД не записан.\n\n"
                       "«Взять из БД» — сохранить ваш чертеж как %2 и открыть чертеж из БД.\n"
                       "«Заменить в БД» — записать ваш чертеж в БД вместо сохраненного; то, что сохранил %1, "
                       "пропадет из чертежа в БД (замененный чертеж останется в БД, и его автору об этом будет "
                       "сказано).%3\n"
                       "«Отмена» — ничего не менять.")
            .arg(who, copyPath, lost),
        {QStringLiteral("Взять из БД"), QStringLiteral("Заменить в БД"), QStringLiteral("Отмена")});
    // Here index 0 takes the stored drawing, whereas in askEditedWorkingDrawing it stores the
    // working one.
    return answer == 0 ? NewerStoredDrawing::TakeStored
                       : answer == 1 ? NewerStoredDrawing::Replace : NewerStoredDrawing::Cancel;
}
