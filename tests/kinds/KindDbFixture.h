#pragma once

#include "../measures/MeasuresFixture.h"
#include "hostqt/iconlibrary.h"
#include "nrxhostgate/hostdialogdriver.h"
#include "nrxhostgate/hostfiledialogs.h"

#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QToolButton>

// The child widget of that object name, an expectation failing without it.
template <class T>
T* childNamed(QWidget& w, const char* name)
{
    T* found = w.findChild<T*>(QString::fromLatin1(name));
    EXPECT_TRUE(found) << name;
    return found;
}

// Chooses the entry of that id in an import dialog's combo and presses the
// button that gives it to every row.
inline void giveToAll(QWidget& dialog, const char* combo, const char* button, int id)
{
    auto* c = childNamed<QComboBox>(dialog, combo);
    c->setCurrentIndex(c->findData(id));
    childNamed<QToolButton>(dialog, button)->click();
}

// The performer of that id given to every row of an import dialog.
inline void givePerformerToAll(QWidget& dialog, int id = 1)
{
    giveToAll(dialog, "OperatorCombo", "BTNOperatorToAll", id);
}

// The database fixture of the kinds' tests: a fresh database with the project
// "Проект", its object "Объект" and subobject "Подобъект" (ids 1) and what the
// kind seeds after them (positions, elements, cycles, devices...), the
// module's context connected to it with position 1 current, and a temporary
// folder for files.
class KindDbTest : public ::testing::Test
{
protected:
    struct Options
    {
        const char* seed = "";
        QString fileName = QStringLiteral("measures.csv");  // of writeFile and writeBytes
        // The module folder (icon library) and a temporary working folder are
        // set, and every modal or file dialog must be answered by the test.
        bool strictDialogs = false;
    };

    explicit KindDbTest(Options options) : m_options(std::move(options)) {}

    void SetUp() override
    {
        VELKA_REQUIRE_DB();
        m_restore = std::make_unique<ContextRestorer>();
        m_workDir = projectContext().WorkDir;
        m_db = std::make_unique<TestDatabase>();
        m_db->exec(
            "insert into projects (project_id, name) overriding system value values (1, 'Проект');"
            "insert into objects (object_id, project_id, object, appearence) overriding system value values (1, 1, 'Объект', 1);"
            "insert into subobjects (subobject_id, object_id, subobject, appearence) overriding system value values"
            " (1, 1, 'Подобъект', 1);");
        m_db->exec(m_options.seed);
        m_db->pointAt(projectContext());
        ASSERT_TRUE(projectContext().reconnect());
        ProjectContext& ctx = projectContext();
        ctx.Connected = true;
        ctx.PositionID = 1;
        if (m_options.strictDialogs) {
            ctx.ModuleDir = QStringLiteral(VELKA_MODULE_DIR "/");
            ctx.WorkDir = m_dir.path();
            HostDialogDriver::instance().resetUnanswered();
            HostFileAnswers::instance().clearRequests();
        }
    }

    void TearDown() override
    {
        if (m_restore) {
            if (m_options.strictDialogs) {
                EXPECT_EQ(HostDialogDriver::instance().pendingAnswers(), 0);
                EXPECT_EQ(HostDialogDriver::instance().unanswered(), 0);
                EXPECT_FALSE(HostFileAnswers::instance().hasAnswer());
            }
            projectContext().WorkDir = m_workDir;
        }
        if (m_options.strictDialogs) {
            HostDialogDriver::instance().clearAnswers();
            HostFileAnswers::instance().clear();
            setIconLibrariesMissing(false);
        }
        m_restore.reset();
        m_db.reset();
    }

    TestDatabase& db() { return *m_db; }
    QString dirPath(const QString& name) const { return m_dir.filePath(name); }

    // A file in the temporary folder with these bytes, or this text in UTF-8.
    QString writeBytes(const QByteArray& bytes, const QString& name = QString())
    {
        QFile f(m_dir.filePath(name.isEmpty() ? m_options.fileName : name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    }
    QString writeFile(const QString& text, const QString& name = QString()) { return writeBytes(text.toUtf8(), name); }

    // Answers the next message box, keeping its title and text.
    void answerMessageBox(QString* seen)
    {
        HostDialogDriver::instance().answerNext([seen](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            *seen = box ? box->windowTitle() + QLatin1Char('|') + box->text() : QStringLiteral("no message box");
            if (box)
                box->accept();
            else
                static_cast<QDialog*>(w)->reject();
        });
    }

private:
    Options m_options;
    std::unique_ptr<ContextRestorer> m_restore;
    std::unique_ptr<TestDatabase> m_db;
    QTemporaryDir m_dir;
    QString m_workDir;
};
