#include "core/StoredDrawingQuestions.h"

#include "core/AuditChanges.h"
#include "core/Sql.h"

#include "hostqt/qwinwidget.h"
#include "nrxhostgate/mainwnd.h"

#include "nrxdbgate/NrxDbGate.h"

#include <QMessageBox>
#include <QTemporaryFile>
#include <QPushButton>

namespace {

// A question with buttons of its own; the last one is the escape answer.
int askWithButtons(const QString& text, const QStringList& buttons)
{
    QWinWidget wrapper(ndsw_ncadMainWnd());
    QMessageBox box(QMessageBox::Question, QStringLiteral("Внимание"), text, QMessageBox::NoButton, &wrapper);
    QList<QAbstractButton*> added;
    for (int i = 0; i < buttons.size(); ++i)
        added << box.addButton(buttons[i], i + 1 == buttons.size() ? QMessageBox::RejectRole : QMessageBox::AcceptRole);
    box.setDefaultButton(static_cast<QPushButton*>(added.last()));
    box.setEscapeButton(added.last());
    box.exec();
    const int chosen = added.indexOf(box.clickedButton());
    return chosen < 0 ? buttons.size() - 1 : chosen;
}

} // namespace

EditedWorkingDrawing askEditedWorkingDrawing(const QString& path, const QString& copyPath)
{
    const int answer = askWithButtons(
        QStringLiteral("Чертеж позиции в рабочей папке изменен после сохранения в БД:\n%1\n\n"
                       "«Сохранить в БД» — открыть чертеж рабочей папки и записать его в БД.\n"
                       "«Взять из БД» — открыть чертеж из БД; чертеж рабочей папки будет сохранен как %2.\n"
                       "«Отмена» — ничего не менять.")
            .arg(path, copyPath),
        {QStringLiteral("Сохранить в БД"), QStringLiteral("Взять из БД"), QStringLiteral("Отмена")});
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
    return at.isValid() ? QStringLiteral("пользователь %1 %2").arg(user, at.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")))
                        : QStringLiteral("пользователь %1").arg(user);
}

DrawingStoreAuthor lastDrawingStore(PGconn* conn, int positionId)
{
    // The log may be switched off or closed to this user: the author is then unknown.
    const QString key = QString::number(positionId);
    const AuditChange store = lastAuditChanges(conn, QStringLiteral("positions_files"), QStringLiteral("position_id"),
                                               {key}, {QStringLiteral("INSERT"), QStringLiteral("UPDATE")})
                                  .value(key);
    return {store.user, store.at};
}

namespace {

// The element names of a drawing file's bytes; empty when they do not read as a drawing.
QStringList elementNames(const QByteArray& bytes)
{
    QTemporaryFile file;
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush())
        return {};
    NcDbDatabase drawing(false, true);
    if (drawing.readDwgFile(file.fileName().toStdWString().c_str()) != Nc::eOk)
        return {};
    QStringList names;
    NcDbObjectPointer<NcDbBlockTableRecord> space(drawing.modelSpaceId(), NcDb::kForRead);
    if (!space)
        return names;
    for (const NcDbObjectId& id : space->entityIds()) {
        NcDbObjectPointer<NcDbBlockReference> ref(id, NcDb::kForRead);
        if (!ref)
            continue;
        for (const NcDbObjectId& attributeId : ref->attributeIds()) {
            NcDbObjectPointer<NcDbAttribute> attribute(attributeId, NcDb::kForRead);
            if (attribute && attribute->tag() == L"name")
                names << QString::fromStdWString(attribute->textString());
        }
    }
    return names;
}

// "ДМ.100, ДМ.101" — the first ten, and how many there are when more.
QString firstTen(const QStringList& names)
{
    const QString listed = names.mid(0, 10).join(QStringLiteral(", "));
    return names.size() > 10 ? QStringLiteral("%1 … (всего %2)").arg(listed).arg(names.size()) : listed;
}

} // namespace

QStringList elementsMissingFrom(const QByteArray& drawing, const QByteArray& other)
{
    const QStringList kept = elementNames(other);
    QStringList missing;
    for (const QString& name : elementNames(drawing))
        if (!kept.contains(name) && !missing.contains(name))
            missing << name;
    return missing;
}

NewerStoredDrawing askNewerStoredDrawing(const DrawingStoreAuthor& author, const QString& copyPath,
                                         const QStringList& vanishing)
{
    const QString who = author.describe();
    const QString lost = vanishing.isEmpty()
                             ? QString()
                             : QStringLiteral(" Из чертежа в БД пропадут элементы: %1.").arg(firstTen(vanishing));
    const int answer = askWithButtons(
        QStringLiteral("Чертеж позиции в БД сохранен после того, как этот чертеж был получен из БД: его сохранил %1.\n"
                       "Ваш чертеж в БД не записан.\n\n"
                       "«Взять из БД» — сохранить ваш чертеж как %2 и открыть чертеж из БД.\n"
                       "«Заменить в БД» — записать ваш чертеж в БД вместо сохраненного; то, что сохранил %1, "
                       "пропадет из чертежа в БД.%3\n"
                       "«Отмена» — ничего не менять.")
            .arg(who, copyPath, lost),
        {QStringLiteral("Взять из БД"), QStringLiteral("Заменить в БД"), QStringLiteral("Отмена")});
    return answer == 0 ? NewerStoredDrawing::TakeStored
                       : answer == 1 ? NewerStoredDrawing::Replace : NewerStoredDrawing::Cancel;
}
