/*
 * Drives the template editor dialog without showing it: tests build small .docx packages in the
 * templates folder or outside it, hand them to the dialog, click its buttons and then check the
 * model, the result code, the files on disk and the ExportTemplateClass object given to it. A save
 * can raise modal message boxes that would block the click, so a timer-based helper must be in
 * place before any call that may raise one. Saved descriptions are checked by loading them again
 * from the folder, not just by looking at the object in memory. The fixture's folder is shared by
 * all steps of a test, so files left by one block are seen by the next.
 */
#include "DocxFixture.h"
#include "ReportTemplateSupport.h"

#include "docx/TemplateEditorDialog.h"
#include "docx/TemplateDescriptionFile.h"
#include "docx/VariableListItemDelegate.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTimer>

using namespace fixture;

namespace {

// Answers every message box that comes up with the button and records texts.
class MessageBoxAnswer
{
public:
    // Must be constructed before the call that raises the box: a modal box runs its own event loop
    // inside that call, and the timer fires within that loop. An instance that recorded no texts
    // therefore proves that nothing was asked.
    explicit MessageBoxAnswer(QMessageBox::StandardButton button)
    {
        // The lambda holds this, which is sound because the connection belongs to m_timer, a
        // member that dies with the object.
        QObject::connect(&m_timer, &QTimer::timeout, [this, button] {
            // With no modal widget the cast gives null and the tick does nothing, so the timer may
            // run while no box is up.
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            // Title and text are joined by a bar, so one string comparison covers both, as in
            // "Внимание|Файл ...".
            texts << box->windowTitle() + "|" + box->text();
            // A box without that button (a warning with OK only) takes its own.
            QAbstractButton* b = box->button(button);
            (b ? b : box->buttons().first())->click();
        });
        // The timer repeats, so a second box raised after the first is closed gets its answer too.
        m_timer.start(5);
    }
    QStringList texts;

private:
    QTimer m_timer;
};

QByteArray readAll(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// A description without a template_docx_path element yields an empty string, since null DOM nodes
// pass through the whole chain.
QString storedDocx(const QString& description)
{
    QDomDocument doc;
    TemplateDescriptionFile::read(description, doc);
    return doc.elementsByTagName("template_docx_path").item(0).toElement().attribute("value");
}

class TemplateEditorDialogTest : public ReportTemplateTest
{
protected:
    // The tags stand in the order B, A, P, so a table listing A, B, P shows that the rows are
    // sorted and not in document order. A's text is split in two pieces, "Hello" and " World",
    // which the dialog must join.
    QString makeDocx(const QString& path, const QString& extra = QString())
    {
        const QString body = paragraph(textControl("B", {"bee"})) + paragraph(textControl("A", {"Hello", " World"}))
            + pictureControl("P", "rId5") + extra;
        // The relationship target is relative to the word folder: media/i.png there is the part
        // word/media/i.png here.
        EXPECT_TRUE(writePackage(path, minimalPackage(body, imageRelationship("rId5", "media/i.png")) +
                                           Parts{{"word/media/i.png", pngBytes(2, 2)}}));
        return path;
    }

    // Finds a widget by object name and type, so renaming a widget in the dialog fails here with
    // the name printed. The expectation is not fatal, because a function that returns a value
    // cannot use the ASSERT macros.
    template <class T>
    T* child(TemplateEditorDialog& d, const char* name)
    {
        T* w = d.findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // The click is synchronous: when it returns, the save has finished or been refused and all its
    // boxes are closed.
    void apply(TemplateEditorDialog& d) { QTest::mouseClick(child<QPushButton>(d, "ApplyBtn"), Qt::LeftButton); }

    // Reads the rows in the model's present order, so the result changes once the view has been
    // sorted.
    QStringList column(TemplateEditorDialog& d, int col, int role = Qt::DisplayRole)
    {
        QStringList out;
        for (int r = 0; r < d.model()->rowCount(); ++r)
            out << d.model()->index(r, col).data(role).toString();
        return out;
    }
};

TEST_F(TemplateEditorDialogTest, BuildsTheFormAndTable)
{
    TemplateEditorDialog d;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Редактор сопоставления переменных"));
    EXPECT_FALSE(child<QCheckBox>(d, "CopyFile")->isChecked());
    EXPECT_EQ(child<QLineEdit>(d, "TemplateName")->text(), QStringLiteral("Без имени"));
    EXPECT_EQ(child<QPushButton>(d, "SelectDocxBTN")->text(), QStringLiteral("Выбрать"));
    EXPECT_EQ(child<QPushButton>(d, "ApplyBtn")->text(), QStringLiteral("Сохранить"));
    EXPECT_EQ(child<QPushButton>(d, "CancelBtn")->text(), QStringLiteral("Отмена"));
    // The returned pointers are dropped; the calls only check that the labels exist.
    child<QLabel>(d, "TemplateType");
    child<QLabel>(d, "DocxFileName");
    // The view shows the dialog's model directly with no proxy between, so sorting the view
    // reorders the model itself.
    EXPECT_EQ(child<QTableView>(d, "SubstsView")->model(), d.model());
    EXPECT_EQ(d.model()->columnCount(), 3);
    EXPECT_EQ(d.model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Тэг"));
    EXPECT_EQ(d.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Значение"));
    EXPECT_EQ(d.model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Текст подстановки"));
    ExportTemplateClass t;
    d.setNewTemplate(&t);
    EXPECT_EQ(child<QLabel>(d, "TemplateType")->text(), QStringLiteral("Основной шаблон"));
    // Apply without a .docx does nothing.
    apply(d);
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
    QTest::mouseClick(child<QPushButton>(d, "CancelBtn"), Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Rejected);
}

TEST_F(TemplateEditorDialogTest, NewTemplateWithOrWithoutCopy)
{
    const QString outside = makeDocx(elsewhere.filePath("report.docx"));
    for (bool copy : {false, true}) {
        SCOPED_TRACE(copy ? "copied" : "left in place");
        // Each pass starts from an empty folder. This comes before ExportTemplateClass is built,
        // because its constructor already lists the descriptions it finds; a leftover from the
        // first pass would also raise a question in the second.
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        ExportTemplateClass t;
        TemplateEditorDialog d;
        d.setNewTemplate(&t);
        d.loadDocx(outside);
        EXPECT_EQ(child<QLineEdit>(d, "TemplateName")->text(), "report");
        EXPECT_EQ(child<QLabel>(d, "DocxFileName")->text(), outside);
        EXPECT_EQ(column(d, 0), (QStringList{"A", "B", "P"}));
        EXPECT_EQ(column(d, 1), (QStringList{QStringLiteral("Не выбрано"), QStringLiteral("Не выбрано"), QStringLiteral("Не выбрано")}));
        // The key "----" stands for no variable chosen. Such rows are left out of m_tag_variables
        // on saving, which is why that map is empty below.
        EXPECT_EQ(column(d, 1, VariableListItemDelegate::KeyRole), (QStringList{"----", "----", "----"}));
        EXPECT_EQ(column(d, 2), (QStringList{"Hello World", "bee", "rId5"}));
        child<QCheckBox>(d, "CopyFile")->setChecked(copy);
        MessageBoxAnswer noQuestions(QMessageBox::No);
        apply(d);
        EXPECT_TRUE(noQuestions.texts.isEmpty());
        EXPECT_EQ(d.result(), QDialog::Accepted);
        const QString description = inFolder("report.docx.xml");
        ASSERT_TRUE(QFile::exists(description));
        EXPECT_EQ(QFile::exists(inFolder("report.docx")), copy);
        // A copied template is stored by its bare file name, one left in place by its full path.
        EXPECT_EQ(storedDocx(description), copy ? QString("report.docx") : outside);
        EXPECT_EQ(t.m_current_index, 0);
        EXPECT_EQ(t.m_description_path, description);
        EXPECT_EQ(t.m_template_name, "report");
        EXPECT_EQ(t.m_tag_texts.value("A"), "Hello World");
        EXPECT_TRUE(t.m_tag_variables.isEmpty());
        // The description loads back.
        ExportTemplateClass loaded;
        ASSERT_TRUE(loaded.selectTemplate(0));
        EXPECT_EQ(loaded.m_tag_texts, t.m_tag_texts);
    }
}

TEST_F(TemplateEditorDialogTest, CopyAsksBeforeReplacingAndKeepsTheOldFileOnNo)
{
    // The extra NEW field makes the source differ from the file already in the folder, so
    // comparing bytes tells whether it was replaced.
    const QString source = makeDocx(elsewhere.filePath("report.docx"), paragraph(textControl("NEW", {"n"})));
    makeDocx(inFolder("report.docx"));
    const QByteArray old = readAll(inFolder("report.docx"));
    {
        ExportTemplateClass t;
        TemplateEditorDialog d;
        d.setNewTemplate(&t);
        d.loadDocx(source);
        child<QCheckBox>(d, "CopyFile")->setChecked(true);
        MessageBoxAnswer no(QMessageBox::No);
        apply(d);
        ASSERT_EQ(no.texts.size(), 1);
        EXPECT_EQ(no.texts.first(), QStringLiteral("Внимание|Файл 'report.docx' уже существует в папке шаблонов (%1). \n Перезаписать его?").arg(folder));
        EXPECT_NE(d.result(), QDialog::Accepted);
        EXPECT_EQ(readAll(inFolder("report.docx")), old);
        // No stops the whole save, not only the copy: neither a description file nor an entry in
        // the object appears.
        EXPECT_FALSE(QFile::exists(inFolder("report.docx.xml")));
        EXPECT_TRUE(t.m_descriptions.isEmpty());
    }
    {
        ExportTemplateClass t;
        TemplateEditorDialog d;
        d.setNewTemplate(&t);
        d.loadDocx(source);
        child<QCheckBox>(d, "CopyFile")->setChecked(true);
        MessageBoxAnswer yes(QMessageBox::Yes);
        apply(d);
        EXPECT_EQ(yes.texts.size(), 1);
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(readAll(inFolder("report.docx")), readAll(source));
    }
    {
        // Already in the templates folder: no question and no copy.
        ExportTemplateClass t;
        TemplateEditorDialog d;
        d.setNewTemplate(&t);
        makeDocx(inFolder("own.docx"));
        d.loadDocx(inFolder("own.docx"));
        child<QCheckBox>(d, "CopyFile")->setChecked(true);
        MessageBoxAnswer none(QMessageBox::No);
        apply(d);
        EXPECT_TRUE(none.texts.isEmpty());
        EXPECT_EQ(d.result(), QDialog::Accepted);
        // The file lies in the templates folder, so it is stored by its bare name although nothing
        // was copied.
        EXPECT_EQ(storedDocx(inFolder("own.docx.xml")), "own.docx");
    }
    // Neither the refused nor the accepted replacement may leave a dot-named file behind. QDir
    // lists such names only when the Hidden filter is given.
    const QStringList leftovers = QDir(folder).entryList(QStringList{".*"}, QDir::Files | QDir::Hidden);
    EXPECT_TRUE(leftovers.isEmpty()) << leftovers.join(',').toStdString();
}

TEST_F(TemplateEditorDialogTest, ExistingDescriptionAndSaveFailureKeepTheDialogOpen)
{
    const QString docx = makeDocx(inFolder("report.docx"));
    QFile existing(inFolder("report.docx.xml"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("<template/>");
    existing.close();
    {
        ExportTemplateClass t;
        TemplateEditorDialog d;
        d.setNewTemplate(&t);
        d.loadDocx(docx);
        MessageBoxAnswer no(QMessageBox::No);
        apply(d);
        ASSERT_EQ(no.texts.size(), 1);
        EXPECT_TRUE(no.texts.first().contains(QStringLiteral("Описание шаблона 'report.docx.xml' уже существует")));
        EXPECT_NE(d.result(), QDialog::Accepted);
        EXPECT_EQ(readAll(inFolder("report.docx.xml")), QByteArray("<template/>"));
    }
    // A description that cannot be written is reported and nothing changes.
    QFile::remove(inFolder("report.docx.xml"));
    // A directory under the description's name makes the save fail: the name exists, so the dialog
    // asks first, but it cannot be opened as a file to write.
    ASSERT_TRUE(QDir(folder).mkdir("report.docx.xml"));
    ExportTemplateClass t;
    TemplateEditorDialog d;
    d.setNewTemplate(&t);
    d.loadDocx(docx);
    MessageBoxAnswer yes(QMessageBox::Yes);
    apply(d);
    // The first box is the question, answered Yes; the second is the warning about the failed
    // save, which has no Yes button and is closed with its own.
    ASSERT_EQ(yes.texts.size(), 2);
    EXPECT_EQ(yes.texts[1], QStringLiteral("Внимание|Не удалось сохранить описание шаблона '%1'.").arg(inFolder("report.docx.xml")));
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_TRUE(t.m_descriptions.isEmpty());
    // An index of -1 means no template is current. The object must look as it did before the
    // attempt, paths and tags included.
    EXPECT_EQ(t.m_current_index, -1);
    EXPECT_TRUE(t.m_docx_path.isEmpty());
    EXPECT_TRUE(t.m_substituted_tags.isEmpty());
}

TEST_F(TemplateEditorDialogTest, EditModeShowsBindingsAndTheDelegateChoosesVariables)
{
    const QString docx = makeDocx(inFolder("report.docx"));
    ExportTemplateClass t;
    t.addVariable("10_table", "Table", "", TableVariable);
    t.addVariable("10_separator", "separator", "", SeparatorVariable);
    t.addTemplate(inFolder("report.docx.xml"), true);
    t.m_docx_path = docx;
    t.m_template_name = "Edited";
    // Three cases in one table: A is bound to a known variable, B to none, and P to a key that no
    // variable has.
    t.m_tag_variables = {{"A", "00_project_name"}, {"P", "99_gone"}};
    t.m_tag_texts = {{"A", "kept"}, {"B", "fixed"}};
    t.m_substituted_tags = {"A", "B", "P"};
    ASSERT_TRUE(t.saveDescription());
    // The description must be on disk before the scan, which is what puts it at index 0 for
    // setTemplate.
    t.scanTemplates();

    TemplateEditorDialog d;
    d.setTemplate(&t, 0);
    EXPECT_EQ(child<QLineEdit>(d, "TemplateName")->text(), "Edited");
    EXPECT_EQ(child<QLabel>(d, "DocxFileName")->text(), docx);
    EXPECT_EQ(column(d, 0), (QStringList{"A", "B", "P"}));
    // P's unknown key shows as empty text and not as "Не выбрано", while the key itself stays in
    // the model, so saving does not lose the binding.
    EXPECT_EQ(column(d, 1), (QStringList{QStringLiteral("Наименование проекта"), QStringLiteral("Не выбрано"), ""}));
    EXPECT_EQ(column(d, 1, VariableListItemDelegate::KeyRole), (QStringList{"00_project_name", "----", "99_gone"}));
    EXPECT_EQ(column(d, 2), (QStringList{"kept", "fixed", ""}));

    auto* view = child<QTableView>(d, "SubstsView");
    auto* delegate = qobject_cast<VariableListItemDelegate*>(view->itemDelegateForColumn(1));
    ASSERT_NE(delegate, nullptr);
    QStyleOptionViewItem option;
    // The viewport is the editor's parent, yet the unique_ptr may own it: declared after the
    // dialog, it is destroyed first and detaches itself from the parent.
    std::unique_ptr<QWidget> editor(delegate->createEditor(view->viewport(), option, d.model()->index(0, 1)));
    auto* combo = qobject_cast<QComboBox*>(editor.get());
    ASSERT_NE(combo, nullptr);
    // QComboBox marks separators through the accessible description role, and they have no text,
    // so they are written here as "--" to make their places comparable.
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << (combo->itemData(i, Qt::AccessibleDescriptionRole).toString() == "separator" ? QString("--")
                                                                                                : combo->itemText(i));
    EXPECT_EQ(items, (QStringList{QStringLiteral("Не выбрано"), QStringLiteral("Наименование проекта"), QStringLiteral("Шифр проекта"),
                                  QStringLiteral("Организация"), QStringLiteral("Описание проекта"),
                                  QStringLiteral("Наименование объекта"), QStringLiteral("Наименование подобъекта"),
                                  QStringLiteral("Наименование позиции"), "--", "--", "Table"}));
    EXPECT_EQ(combo->currentText(), QStringLiteral("Наименование проекта"));
    std::unique_ptr<QWidget> unknown(delegate->createEditor(view->viewport(), option, d.model()->index(2, 1)));
    // No item carries the key 99_gone, so the editor opens with nothing selected.
    EXPECT_EQ(qobject_cast<QComboBox*>(unknown.get())->currentIndex(), -1);

    // Choose "Шифр проекта" for B through the delegate.
    std::unique_ptr<QWidget> editorB(delegate->createEditor(view->viewport(), option, d.model()->index(1, 1)));
    auto* comboB = qobject_cast<QComboBox*>(editorB.get());
    comboB->setCurrentIndex(comboB->findData("01_project_code"));
    delegate->setModelData(comboB, d.model(), d.model()->index(1, 1));
    EXPECT_EQ(d.model()->index(1, 1).data().toString(), QStringLiteral("Шифр проекта"));
    EXPECT_EQ(d.model()->index(1, 1).data(VariableListItemDelegate::KeyRole).toString(), "01_project_code");
    // This only moves the combo to A's variable; nothing is written to the model, so B keeps
    // 01_project_code for the save below.
    delegate->setEditorData(comboB, d.model()->index(0, 1));
    EXPECT_EQ(comboB->currentData().toString(), "00_project_name");

    // Sorting the rows changes nothing of what is saved.
    view->sortByColumn(0, Qt::DescendingOrder);
    EXPECT_EQ(column(d, 0), (QStringList{"P", "B", "A"}));
    child<QLineEdit>(d, "TemplateName")->setText(QStringLiteral("Новое имя"));
    MessageBoxAnswer none(QMessageBox::No);
    apply(d);
    // The description file already exists, but saving over the template being edited asks nothing.
    EXPECT_TRUE(none.texts.isEmpty());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    ExportTemplateClass loaded;
    loaded.addVariable("10_table", "Table", "", TableVariable);
    ASSERT_TRUE(loaded.selectTemplate(0));
    EXPECT_EQ(loaded.m_template_name, QStringLiteral("Новое имя"));
    EXPECT_EQ(loaded.m_tag_variables, (StringMap{{"A", "00_project_name"}, {"B", "01_project_code"}, {"P", "99_gone"}}));
    // Bound tags keep their texts too, and P, which had none, is saved with an empty one.
    EXPECT_EQ(loaded.m_tag_texts, (StringMap{{"A", "kept"}, {"B", "fixed"}, {"P", ""}}));
    // Editing rewrites the entry in place and adds no second one.
    EXPECT_EQ(t.m_descriptions.size(), 1);
}

TEST_F(TemplateEditorDialogTest, UnreadableFilesLeaveTheTableAsTheyMust)
{
    const QString docx = makeDocx(inFolder("good.docx"));
    QFile broken(inFolder("broken.xml"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("<template><meta>");
    broken.close();
    QFile good(inFolder("good.xml"));
    ASSERT_TRUE(good.open(QIODevice::WriteOnly));
    good.write("<template><meta><template_type value=\"common\"/><template_name value=\"Good\"/>"
               "<template_docx_path value=\"good.docx\"/></meta></template>");
    good.close();
    ExportTemplateClass t;
    ASSERT_EQ(t.m_descriptions.size(), 1); // the broken description is not listed
    // The broken file is listed by hand, since the scan skipped it, so that the dialog can be
    // asked to edit it.
    t.m_descriptions.insert(1, inFolder("broken.xml"));
    // Makes "Good" the current template, the one the dialog must fall back to.
    ASSERT_TRUE(t.selectTemplate(0));

    // Editing a description that does not load shows the template current before.
    TemplateEditorDialog d;
    // Clears earlier messages, so the comparison below sees only what setTemplate prints.
    printed.clear();
    d.setTemplate(&t, 1);
    EXPECT_EQ(printed, QStringList{QStringLiteral("Ошибка разбора файла %1").arg(inFolder("broken.xml"))});
    EXPECT_EQ(child<QLineEdit>(d, "TemplateName")->text(), "Good");
    EXPECT_EQ(column(d, 0), (QStringList{"A", "B", "P"}));

    // A file that is not a template is refused with the reason; the template shown stays.
    MessageBoxAnswer ok(QMessageBox::Ok);
    d.loadDocx(inFolder("broken.xml"));
    EXPECT_EQ(ok.texts, QStringList{QStringLiteral("Внимание|Файл '%1' не принят как шаблон: файл не открывается как "
                                                   "документ DOCX.")
                                        .arg(inFolder("broken.xml"))});
    EXPECT_EQ(column(d, 0), (QStringList{"A", "B", "P"}));
    EXPECT_EQ(child<QLineEdit>(d, "TemplateName")->text(), "Good");
}

} // namespace
