/*
 * Checks what closing the main window does with drawings that hold unsaved changes. One helper
 * writes an empty drawing, reads it back and adds a line in memory only; the other counts what the
 * file on disk holds, which tells a saved change from an unsaved one. The dialog's answer is set
 * up before close(), because the question comes up during that call. The document manager is
 * shared, so documents are cleared between cases.
 */
#include "hostui/HostMainWindow.h"
#include "nrxdbgate/NrxDbGate.h"
#include "nrxhostgate/hostdialogdriver.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QVariantMap>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A document of a drawing file with one line added after it was read.
NcApDocument* changedDocument(const QString& path)
{
    {
        NcDbDatabase made;
        EXPECT_EQ(made.saveAs(path.toStdWString().c_str()), Nc::eOk);
    }
    auto db = std::make_unique<NcDbDatabase>(false, false);
    EXPECT_EQ(db->readDwgFile(path.toStdWString().c_str()), Nc::eOk);
    NcDbBlockTableRecord* ms = nullptr;
    EXPECT_EQ(ncdbOpenNcDbObject(ms, db->modelSpaceId(), NcDb::kForWrite), Nc::eOk);
    NcDbObjectId id;
    auto* line = new NcDbLine(NcGePoint3d(0, 0, 0), NcGePoint3d(5, 5, 0));
    ms->appendNcDbEntity(id, line);
    // Once appended, the line belongs to the database, so it is closed here and not deleted.
    line->close();
    ms->close();
    // The manager takes over the database; `db` is empty after the move.
    return ncDocManagerPtr()->addDocument(std::move(db), path.toStdWString());
}

// Counts every model space entity, not just lines; -1 means the file could not be read, which
// keeps a failure apart from an empty drawing's 0.
int linesIn(const QString& path)
{
    NcDbDatabase db(false, true);
    if (db.readDwgFile(path.toStdWString().c_str()) != Nc::eOk)
        return -1;
    NcDbObjectPointer<NcDbBlockTableRecord> ms(db.modelSpaceId(), NcDb::kForRead);
    return ms ? int(ms->entityIds().size()) : -1;
}

} // namespace

// Closing the window with a changed drawing asks "Сохранить изменения в <file>?":
// "Отмена" keeps the window open, "Нет" closes it and leaves the file, "Да" saves.
TEST(MainWindowClose, AsksAboutAChangedDrawing)
{
    struct Case {
        const char* button;
        bool closes;
        int linesSaved;
    };
    // The file starts with 0 entities and memory holds 1, so only "Да" brings the count on disk to
    // 1.
    for (const Case c : {Case{"Отмена", false, 0}, Case{"Нет", true, 0}, Case{"Да", true, 1}}) {
        ncDocManagerPtr()->closeAllDocuments();
        QTemporaryDir dir;
        const QString path = dir.filePath("drawing.dxf");
        changedDocument(path);
        HostMainWindow window;
        window.show();
        QString asked;
        HostDialogDriver::instance().answerNext([&](QWidget* box) {
            // A box of another kind leaves `asked` empty, and the text comparison below then
            // fails.
            asked = qobject_cast<QMessageBox*>(box) ? qobject_cast<QMessageBox*>(box)->text() : QString();
            HostDialogActions::click(box, QString::fromUtf8(c.button));
        });
        EXPECT_EQ(window.close(), c.closes) << c.button;
        EXPECT_EQ(asked, QStringLiteral("Сохранить изменения в %1?").arg(path)) << c.button;
        EXPECT_EQ(window.isVisible(), !c.closes) << c.button;
        EXPECT_EQ(linesIn(path), c.linesSaved) << c.button;
        ncDocManagerPtr()->closeAllDocuments();
    }
    // A drawing the module named (a position's working copy) is asked about by that name.
    {
        ncDocManagerPtr()->closeAllDocuments();
        QTemporaryDir named;
        const QString path = named.filePath("temp/positionID1.dxf");
        // The temporary directory starts empty, and saveAs needs the subfolder to exist.
        QDir().mkpath(named.filePath("temp"));
        changedDocument(path);
        HostMainWindow window;
        window.show();
        // The key is the same path the document was added under; its value takes the path's place
        // in the question.
        window.setProperty("drawingSubjects", QVariantMap{{path, QStringLiteral("чертеже позиции «ПК 10»")}});
        QString asked;
        HostDialogDriver::instance().answerNext([&](QWidget* box) {
            asked = qobject_cast<QMessageBox*>(box) ? qobject_cast<QMessageBox*>(box)->text() : QString();
            HostDialogActions::click(box, QStringLiteral("Отмена"));
        });
        EXPECT_FALSE(window.close());
        EXPECT_EQ(asked, QStringLiteral("Сохранить изменения в чертеже позиции «ПК 10»?"));
        ncDocManagerPtr()->closeAllDocuments();
    }
    // Nothing changed: no question.
    QTemporaryDir dir;
    const QString path = dir.filePath("saved.dxf");
    changedDocument(path)->database()->saveAs(path.toStdWString().c_str());
    HostMainWindow window;
    window.show();
    // The driver is one instance for the whole program, so titles seen in the cases above would
    // otherwise still be listed.
    HostDialogDriver::instance().clearSeen();
    EXPECT_TRUE(window.close());
    EXPECT_TRUE(HostDialogDriver::instance().seenTitles().isEmpty());
    ncDocManagerPtr()->closeAllDocuments();
}
