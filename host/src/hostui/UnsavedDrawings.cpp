/*
 * Decides what happens to changed drawings before they are closed or replaced. settle() handles
 * one document: it gets an answer through the given asker and saves, discards or keeps the edits
 * accordingly. settleAll() does this for every open document, and replaceCurrent() for the current
 * one before another is opened. The asker is passed in, so a script can report that no answer is
 * left where a user would see the message box.
 */
#include "hostui/UnsavedDrawings.h"

#include "nrxdbgate/NcApDocManager.h"
#include "nrxdbgate/NcDbDatabase.h"
#include "nrxhostgate/hostfiledialogs.h"
#include "nrxhostgate/hostoutput.h"
#include "nrxhostgate/mainwnd.h"

#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QVariantMap>
#include <QWidget>

#include <memory>
#include <vector>

namespace {

void say(const QString& text)
{
    HostOutput::instance().echo(QStringLiteral("\n") + text + QStringLiteral("\n"));
}

bool hasUnsavedEdits(NcApDocument* doc)
{
    // No document, or one without a database, counts as having nothing to save.
    return doc && doc->database() && doc->database()->isModified();
}

// Saves the drawing under its name, or a new one under the name the user chooses.
bool save(NcApDocument* doc)
{
    NcDbDatabase* db = doc->database();
    QString path = QString::fromStdWString(db->filename());
    // No file name means that the drawing has no file yet. An empty choice in the dialog is a
    // cancel, and false then tells settle() that the edits are still unsaved.
    if (path.isEmpty()) {
        path = hostGetSaveFileName(hostMainWindow(), QStringLiteral("Сохранить чертеж как"),
                                   QString::fromStdWString(doc->fileName()),
                                   QStringLiteral("Чертежи (*.dwg *.dxf *.dwt);;Все файлы (*)"));
        if (path.isEmpty())
            return false;
    }
    if (db->saveAs(path.toStdWString().c_str()) != Nc::eOk) {
        say(QString::fromStdWString(db->lastFileError()));
        return false;
    }
    ncDocManagerPtr()->notifyChanged();
    return true;
}

// What the question names a document by: the words a module gave for its file in the main window's
// "drawingSubjects" (file path -> words read after "в", as "чертеже позиции «ПК 10»"), else the file.
QString shownName(NcApDocument* doc)
{
    const QString file = QString::fromStdWString(doc->fileName());
    if (const QWidget* window = hostMainWindow()) {
        const QVariantMap subjects = window->property("drawingSubjects").toMap();
        // Both paths are cleaned before they are compared, so "a//b.dwg" matches "a/b.dwg". An
        // entry with empty words is passed over.
        for (auto it = subjects.cbegin(); it != subjects.cend(); ++it)
            if (QDir::cleanPath(it.key()) == QDir::cleanPath(file) && !it.value().toString().isEmpty())
                return it.value().toString();
    }
    return file;
}

void noteNotSaved(NcApDocument* doc)
{
    say(QStringLiteral("Изменения в %1 не сохранены: на вопрос о сохранении нет ответа")
            .arg(QString::fromStdWString(doc->fileName())));
}

} // namespace

namespace UnsavedDrawings {

QString question(const QString& file) { return QStringLiteral("Сохранить изменения в %1?").arg(file); }

Answer ask(QWidget* parent, const QString& file)
{
    QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(), question(file), QMessageBox::NoButton,
                    parent);
    box.setObjectName(QStringLiteral("saveChangesBox"));
    QPushButton* yes = box.addButton(QStringLiteral("Да"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("Нет"), QMessageBox::NoRole);
    QPushButton* cancel = box.addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole);
    box.setDefaultButton(yes);
    // Esc and closing the box count as a cancel, so the edits are never dropped without a clear
    // "Нет".
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == yes)
        return Answer::Save;
    if (box.clickedButton() == no)
        return Answer::Discard;
    return Answer::Cancel;
}

bool settle(NcApDocument* doc, const Asker& ask, bool* discarded)
{
    // Reset first, so the caller has a defined value on each way out.
    if (discarded)
        *discarded = false;
    if (!hasUnsavedEdits(doc))
        return true;
    switch (ask(shownName(doc))) {
    case Answer::Save:
        // A failed or cancelled save returns false, the same as a cancelled question: the edits
        // are not settled.
        return save(doc);
    case Answer::Discard:
        if (discarded)
            *discarded = true;
        return true;
    // Having no answer is not a refusal: the loss is noted in the output and the caller may go on.
    case Answer::Unanswered:
        noteNotSaved(doc);
        return true;
    case Answer::Cancel:
        break;
    }
    return false;
}

bool settleAll(const Asker& ask, bool cancelStops)
{
    // The list is complete before the first question, so no iterator is open while drawings are
    // saved. The current document comes first and is skipped in the loop.
    std::vector<NcApDocument*> docs;
    NcApDocument* current = ncDocManagerPtr()->curDocument();
    if (current)
        docs.push_back(current);
    std::unique_ptr<NcApDocumentIterator> it(ncDocManagerPtr()->newNcApDocumentIterator());
    for (; !it->done(); it->step())
        if (it->document() != current)
            docs.push_back(it->document());
    bool settled = true;
    for (NcApDocument* doc : docs) {
        if (settle(doc, ask))
            continue;
        // With cancelStops the first refusal ends the round and later documents are not asked
        // about. Without it the refusal is noted, the rest are still asked about, and the result
        // is false at the end.
        if (cancelStops)
            return false;
        noteNotSaved(doc);
        settled = false;
    }
    return settled;
}

bool replaceCurrent(const std::function<bool()>& openOther)
{
    NcApDocument* previous = ncDocManagerPtr()->curDocument();
    bool discarded = false;
    // The question comes before the opening, so a cancel or a failed save leaves everything as it
    // was.
    if (!settle(previous, [](const QString& file) { return ask(hostMainWindow(), file); }, &discarded))
        return false;
    if (!openOther())
        return false;
    // Closed only after the other drawing has opened and become current. If the opening fails, the
    // discarded drawing is still there with its edits. A drawing that was saved or had no edits is
    // not closed here.
    if (discarded && ncDocManagerPtr()->curDocument() != previous)
        ncDocManagerPtr()->closeDocument(previous);
    return true;
}

} // namespace UnsavedDrawings
