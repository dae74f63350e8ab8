/*
 * Runs the report generator dialog against the test database: a kind of document is chosen, its
 * condition rows and templates appear, and a generation is started. Dialogs that would stop a test
 * are answered by replies queued beforehand in the HostDialogDriver and HostFileAnswers
 * singletons, so a test pushes its answers first and calls the form after. Results are then read
 * from four places: the files in the output folder, the command line text kept by HostTranscript,
 * the recorded opened URLs and the recorded file dialog requests. Since answers, requests and URLs
 * are shared by the process, the fixture clears them around a test. The tests cover written,
 * cancelled, refused and failed documents as well as creating, editing and deleting templates.
 */
#include "ReportsFixture.h"

#include "DocxFixture.h"
#include "docx/DocxXml.h"
#include "docx/DocxZip.h"
#include "docx/ExportTemplateClass.h"
#include "docx/TemplateEditorDialog.h"
#include <QLabel>
#include <QPushButton>
#include "hostqt/hostopenurl.h"
#include "nrxhostgate/hostdialogdriver.h"
#include "nrxhostgate/hostfiledialogs.h"
#include "palettes/TreeComboSelection.h"
#include "reports/ElementListExportTemplateClass.h"
#include "reports/ReportGeneratorForm.h"
#include "reports/ReportColorMapSelectionWidget.h"
#include "reports/ReportCyclesSelectionWidget.h"
#include "reports/DeformationExportTemplateClass.h"
#include "reports/ReportTreeProjectPartWidget.h"
#include "measures/ReportSingleCycleSelectionWidget.h"
#include "contours/ColorMapWidget.h"
#include "support/HostTranscript.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMessageBox>
#include <QStandardItemModel>
#include <QUrl>

namespace {

// Answers the next message box with the button, keeping "title|text".
void answerBox(QMessageBox::StandardButton button, QStringList* seen)
{
    // The lambda runs later, when the box appears, so the list behind the pointer must outlive the
    // call that opens the box. Queue the answer before that call, because control returns to the
    // test after the box is closed.
    HostDialogDriver::instance().answerNext([button, seen](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        // An ASSERT in a lambda leaves the lambda alone: a dialog of another type marks the test
        // failed but is not clicked here.
        ASSERT_TRUE(box);
        *seen << box->windowTitle() + "|" + box->text();
        // The button must be one the box offers, since QMessageBox::button returns null for a
        // standard button that was not added. The text is stored before the click because the
        // click closes the box.
        box->button(button)->click();
    });
}

// Fixture for tests of the whole form. Its helpers find the form's widgets by object name and its
// kinds by their exact title, so renaming either in the form breaks the tests here.
class ReportGeneratorTest : public ReportsDbTest
{
protected:
    // The base class goes first, as it prepares the database and the context. After that come the
    // URL recorder and the file dialog answers, so that a test can compare the full list of opened
    // URLs or requests instead of searching in it.
    void SetUp() override
    {
        ReportsDbTest::SetUp();
        clearHostOpenedUrls();
        setHostOpenUrlRecordOnly(true);
        HostFileAnswers::instance().clear();
        HostFileAnswers::instance().clearRequests();
    }

    // Several tests push a path that must not be asked for, for instance when a template is
    // refused. Such an answer is still queued at the end and would be handed to the next test's
    // file dialog if it were not dropped here.
    void TearDown() override
    {
        HostFileAnswers::instance().clear();
        HostDialogDriver::instance().clearAnswers();
        ReportsDbTest::TearDown();
    }

    // Makes the kind current in the list and also calls showConditions, so the rows are built
    // without a mouse click. The title must match exactly one item. The ASSERT returns from this
    // helper but not from the test, which then goes on with whatever was chosen before.
    void chooseKind(ReportGeneratorForm& form, const QString& title)
    {
        const QList<QStandardItem*> found = form.documentModel()->findItems(title);
        ASSERT_EQ(found.size(), 1) << title.toStdString();
        const QModelIndex index = found.first()->index();
        child<QListView>(form, "DocumentList")->setCurrentIndex(index);
        form.showConditions(index);
    }

    // Returns the condition bits of the rows from top to bottom, so a comparison checks both which
    // rows exist and their order. It uses EXPECT because ASSERT cannot stand in a function that
    // returns a value.
    QList<int> rowBits(ReportGeneratorForm& form)
    {
        QList<int> bits;
        for (int row = 0; row < child<QListWidget>(form, "ConditionsList")->count(); ++row) {
            QListWidgetItem* item = child<QListWidget>(form, "ConditionsList")->item(row);
            EXPECT_FALSE(item->flags() & Qt::ItemIsSelectable);
            bits << item->data(Qt::UserRole).toInt();
        }
        return bits;
    }
};

} // namespace

// Walks through the form's states: nothing chosen, a kind with one condition, the same kind again,
// and a kind without conditions.
TEST_F(ReportGeneratorTest, KindsAreListedWithTheirObjectsAndConditionRows)
{
    ReportGeneratorForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Генератор отчетов"));
    // The icon library beside the module gives the three buttons their icons.
    for (const char* button : {"CreateTemplateBTN", "EditTemplateBTN", "DeleteTemplateBTN"})
        EXPECT_FALSE(child<QToolButton>(form, button)->icon().isNull()) << button;
    QStandardItemModel* kinds = form.documentModel();
    // An ASSERT, since the next two lines dereference items 0 and 1, which would be null in a
    // shorter model.
    ASSERT_GE(kinds->rowCount(), 2);
    EXPECT_EQ(kinds->item(0)->text(), QStringLiteral("Основной шаблон"));
    EXPECT_EQ(kinds->item(1)->text(), QStringLiteral("Ведомость элементов КВЗ"));
    for (int row = 0; row < kinds->rowCount(); ++row) {
        ExportTemplateClass* object = ReportGeneratorForm::templateOf(kinds->index(row, 0));
        ASSERT_TRUE(object);
        EXPECT_EQ(kinds->item(row)->data(Qt::UserRole).toString(), object->m_type);
        EXPECT_FALSE(kinds->item(row)->isEditable());
    }
    // Looking the type up by its name gives the same id as looking it up by the C++ type, so the
    // pointer type is registered under exactly this spelling.
    EXPECT_EQ(QMetaType::type("ExportTemplateClass*"), qMetaTypeId<ExportTemplateClass*>());
    // Before a kind is chosen both the template list and the condition list are empty.
    EXPECT_EQ(form.templateModel()->rowCount(), 0);
    EXPECT_EQ(child<QListWidget>(form, "ConditionsList")->count(), 0);

    chooseKind(form, "Ведомость элементов КВЗ");
    // The bit stored in a row is also the key for conditionWidget: 0x40 is the row that holds the
    // project part selector.
    EXPECT_EQ(rowBits(form), QList<int>({0x40}));
    EXPECT_TRUE(qobject_cast<ReportTreeProjectPartWidget*>(form.conditionWidget(0x40)));
    ASSERT_EQ(form.templateModel()->rowCount(), 1);
    // The first template becomes current by itself, which is why the other tests can generate
    // right after chooseKind.
    EXPECT_EQ(child<QListView>(form, "TemplateList")->currentIndex().row(), 0);

    chooseKind(form, "Ведомость элементов КВЗ");
    // Rebuilt from scratch: the earlier row's widget is gone at once.
    EXPECT_EQ(form.findChildren<ReportTreeProjectPartWidget*>().size(), 1);

    chooseKind(form, "Основной шаблон");
    // No condition rows does not mean no templates: this kind can be generated as soon as it is
    // chosen.
    EXPECT_EQ(rowBits(form), QList<int>());
    EXPECT_GE(form.templateModel()->rowCount(), 1);
}

// Without a program for DOCX the user reads where the finished document is.
TEST_F(ReportGeneratorTest, ADocumentNoProgramOpensIsNamedWithItsPath)
{
    ReportGeneratorForm form;
    chooseKind(form, "Ведомость элементов КВЗ");
    HostTranscript transcript;
    const QString path = out("unopened.docx");
    HostFileAnswers::instance().push(path);
    // The refusal stays on while the box is answered, so the click on the folder button is refused
    // as well. That is where the second line of the expected transcript comes from.
    setHostOpenUrlRefused(true);
    // The window says it, not only the command line: written, not opened, where, and how to reach the folder.
    QString title, text;
    // The captured strings are filled while generateReport waits in the box, and title and text
    // are read before the click that closes it.
    HostDialogDriver::instance().answerNext([&](QWidget* box) {
        title = box->windowTitle();
        text = static_cast<QMessageBox*>(box)->text();
        HostDialogActions::click(box, QStringLiteral("Открыть папку"));
    });
    form.generateReport();
    // TearDown of this fixture does not reset the switch, so it is turned off right after the
    // call, with no ASSERT in between that could end the test early.
    setHostOpenUrlRefused(false);
    EXPECT_TRUE(QFile::exists(path));
    // The end of the transcript is compared because the messages of the generation itself come
    // first. Passing both paths in one arg call replaces %1 and %2 in a single pass, so a percent
    // sign inside the first path is not taken for a place marker.
    EXPECT_TRUE(transcript.text().endsWith(QStringLiteral("Документ не открылся: на компьютере нет программы для файлов "
                                                          "DOCX. Документ сохранен: %1\n"
                                                          "Папка не открылась: откройте ее в файловом менеджере: %2\n")
                                               .arg(path, QFileInfo(path).absolutePath())))
        << transcript.text().toStdString();
    EXPECT_EQ(title, QStringLiteral("Документ не открыт"));
    EXPECT_EQ(text, QStringLiteral("Документ записан, но открыть его не удалось: на компьютере нет программы для файлов "
                                   "DOCX.\n\nФайл: %1\nПапка: %2\n\nОткройте папку (кнопка «Открыть папку» или "
                                   "файловый менеджер) и откройте файл программой, которая его читает, или скопируйте "
                                   "путь.")
                        .arg(path, QFileInfo(path).absolutePath()));
    // The folder was asked for after the document.
    EXPECT_EQ(hostOpenedUrls().last(), QUrl::fromLocalFile(QFileInfo(path).absolutePath()).toString());

    // Without the opener itself (xdg-open), that is what is named.
    const QString second = out("unopened-2.docx");
    HostFileAnswers::instance().push(second);
    // The opener being missing is a different switch from the refusal above and leads to a
    // different reason in the box; the document is written in both cases.
    setHostOpenerMissing(true);
    HostDialogDriver::instance().answerNext([&](QWidget* box) {
        text = static_cast<QMessageBox*>(box)->text();
        HostDialogActions::click(box, QStringLiteral("Закрыть"));
    });
    form.generateReport();
    setHostOpenerMissing(false);
    EXPECT_TRUE(QFile::exists(second));
    EXPECT_TRUE(text.startsWith(QStringLiteral("Документ записан, но открыть его не удалось: на компьютере нет программы "
                                               "xdg-open, которой открываются документы (пакет xdg-utils).\n\nФайл: %1\n")
                                    .arg(second)))
        << text.toStdString();
}

// Follows one document from the typed name to the opened URL, then generates again with the same
// form to see that nothing of the first run remains.
TEST_F(ReportGeneratorTest, ListReportIsWrittenReportedAndOpened)
{
    ReportGeneratorForm form;
    chooseKind(form, "Ведомость элементов КВЗ");
    HostTranscript transcript;
    const QString path = out("lists.docx");
    HostFileAnswers::instance().push(out("lists"));  // typed without a suffix: ".docx" is added
    form.generateReport();
    EXPECT_TRUE(QFile::exists(path));
    // Full equality: the start and end messages stand next to each other with nothing between
    // them, and both name the path with the added suffix, not the typed one.
    EXPECT_EQ(transcript.text(), QStringLiteral("Начата генерация документа '%1'Генерация документа '%1' завершена").arg(path));
    EXPECT_EQ(hostOpenedUrls(), QStringList({QUrl::fromLocalFile(path).toString()}));
    // The folder of the chosen file becomes the context's export folder.
    EXPECT_EQ(ctx().CurrentExportPath, outFolder());
    // The reference is used up before the second generation, which adds another request to the
    // same container.
    const auto& request = HostFileAnswers::instance().requests().back();
    EXPECT_EQ(request.kind, HostFileAnswers::Kind::Save);
    EXPECT_EQ(request.filter, QStringLiteral("Документ Word (*.docx)"));
    EXPECT_TRUE(request.dir.endsWith(QStringLiteral("Ведомость элементов")));
    // Choosing an existing document asks before replacing it.
    EXPECT_FALSE(request.options.testFlag(QFileDialog::DontConfirmOverwrite));
    // The current position: its three marks.
    EXPECT_EQ(tableRows(path, "Ведомость деформационных марок (ДМ)").size(), 3 + 4);

    // A second generation takes only its own conditions.
    auto* part = qobject_cast<ReportTreeProjectPartWidget*>(form.conditionWidget(0x40));
    ASSERT_TRUE(selectTreeComboItemByText(child<QComboBox>(*part, "PartSelector"), "Позиция 2"));
    HostFileAnswers::instance().push(out("second.docx"));
    form.generateReport();
    // Three rows are common to both expectations and the rest depends on the position: 3 + 4 = 7
    // for the first, 3 + 2 = 5 for the second. Rows kept from the first run would make this table
    // longer than 5.
    EXPECT_EQ(tableRows(out("second.docx"), "Ведомость деформационных марок (ДМ)").size(), 3 + 2);
    // The report object belongs to the item of the kind and still holds the conditions of the last
    // generation, so they can be read from it afterwards.
    auto* object = dynamic_cast<ElementListExportTemplateClass*>(ReportGeneratorForm::templateOf(
        child<QListView>(form, "DocumentList")->currentIndex()));
    ASSERT_TRUE(object);
    EXPECT_EQ(object->partId, 2);
}

// Generates twice with one form: first the file dialog is cancelled, then a path is given.
TEST_F(ReportGeneratorTest, CommonReportPrintsNothingAndCancelWritesNothing)
{
    ReportGeneratorForm form;
    chooseKind(form, "Основной шаблон");
    HostTranscript transcript;
    HostFileAnswers::instance().pushCancel();
    form.generateReport();
    // Checked between the two runs, so that a URL from the cancelled one cannot be mistaken for
    // that of the second.
    EXPECT_EQ(hostOpenedUrls(), QStringList());
    HostFileAnswers::instance().push(out("title.docx"));
    form.generateReport();
    EXPECT_TRUE(QFile::exists(out("title.docx")));
    // The transcript was started before both runs, so the empty text covers the cancelled one and
    // the written one.
    EXPECT_EQ(transcript.text(), QString());
    EXPECT_EQ(hostOpenedUrls(), QStringList({QUrl::fromLocalFile(out("title.docx")).toString()}));
}

// The choice is checked before the file dialog: the warning appears and the number of requests
// stays zero.
TEST_F(ReportGeneratorTest, NothingChosenIsWarnedAbout)
{
    ReportGeneratorForm form;
    QStringList seen;
    answerBox(QMessageBox::Ok, &seen);
    form.generateReport();
    EXPECT_EQ(seen, QStringList({"Внимание|Необходимо выбрать документ и шаблон"}));
    EXPECT_EQ(HostFileAnswers::instance().requests().size(), 0u);
}

// A description whose DTD expands beyond the XML parser's limit is not read:
// its template is not offered, and the warning names the file and the reason.
TEST_F(ReportGeneratorTest, AnUnreadableDescriptionIsNamedWithItsReason)
{
    QTemporaryDir folder;
    ctx().TemplateDir = folder.path();
    QFile description(folder.filePath("laughs.docx.xml"));
    ASSERT_TRUE(description.open(QIODevice::WriteOnly));
    QByteArray entities = "<!ENTITY a \"aaaaaaaaaa\">";
    // Entity a is 10 characters and each next one is ten references to the one before: b gives
    // 100, c 1000, d 10000 and e 100000. The template name below is a reference to e. All
    // declarations stand on the second line of the description, the line the expected warning
    // names.
    for (char name = 'b'; name <= 'e'; ++name) {
        const QByteArray reference = QByteArray("&") + char(name - 1) + ';';
        entities += QByteArray("<!ENTITY ") + name + " \"" + reference.repeated(10) + "\">";
    }
    description.write("<?xml version=\"1.0\"?>\n<!DOCTYPE template [" + entities
                      + "]>\n<template><meta><template_type value=\"lists\"/><template_name value=\"&e;\"/>"
                        "<template_path value=\"laughs.docx.xml\"/><template_docx_path value=\"laughs.docx\"/></meta>"
                        "<substitutions/></template>");
    description.close();
    ReportGeneratorForm form;
    chooseKind(form, "Ведомость элементов КВЗ");
    // The kind itself can still be chosen; it just has no template. This leads generateReport to
    // the warning about a missing choice, which then carries the list of unread descriptions.
    EXPECT_EQ(child<QListView>(form, "TemplateList")->model()->rowCount(), 0);
    QStringList seen;
    answerBox(QMessageBox::Ok, &seen);
    form.generateReport();
    ASSERT_EQ(seen.size(), 1);
    EXPECT_TRUE(seen.first().startsWith("Внимание|Необходимо выбрать документ и шаблон\n\nНе прочитаны описания шаблонов "
                                        "(эти шаблоны не показаны):\nlaughs.docx.xml: ошибка разбора XML в строке 2"))
        << seen.first().toStdString();
    EXPECT_TRUE(seen.first().contains("too large")) << seen.first().toStdString();
    EXPECT_EQ(HostFileAnswers::instance().requests().size(), 0u);
}

// A description naming a .docx that is not there: no document, and the
// generator says so instead of reporting success.
TEST_F(ReportGeneratorTest, UnwrittenDocumentIsReportedAndNotOpened)
{
    QTemporaryDir folder;
    ctx().TemplateDir = folder.path();
    QFile description(folder.filePath("broken.docx.xml"));
    ASSERT_TRUE(description.open(QIODevice::WriteOnly));
    // The description is well formed and complete, so its template is listed and becomes current.
    // What is absent is the .docx it points to, which is noticed when the generation starts.
    description.write("<template><meta><template_type value=\"lists\"/><template_name value=\"Сломанный\"/>"
                      "<template_path value=\"broken.docx.xml\"/><template_docx_path value=\"broken.docx\"/></meta>"
                      "<substitutions/></template>");
    description.close();
    ReportGeneratorForm form;
    chooseKind(form, "Ведомость элементов КВЗ");
    HostTranscript transcript;
    HostFileAnswers::instance().push(out("broken.docx"));
    form.generateReport();
    EXPECT_FALSE(QFile::exists(out("broken.docx")));
    // The template is named with the reason, and no generation is tried.
    EXPECT_EQ(transcript.text(), QStringLiteral("Ошибка файла шаблона broken.docx: файл не открывается как документ DOCX"));
    // The template is checked before the user is asked for a name, so the path pushed above stays
    // unused.
    EXPECT_EQ(HostFileAnswers::instance().requests().size(), 0u);
    EXPECT_EQ(hostOpenedUrls(), QStringList());
}

// Templates from outside that cannot be used: each is named with what is
// wrong with it, no document is asked for or written, and no generation is
// tried with another template.
TEST_F(ReportGeneratorTest, ARefusedTemplateIsNamedWithItsReasonAndNothingIsGenerated)
{
    const QString body = fixture::paragraph(QStringLiteral("<w:r><w:t>x</w:t></w:r>"));
    // One byte over the limit for a single unpacked part. Spaces after the root element leave the
    // XML well formed, so the size is the one thing wrong with this package, and they compress to
    // a small file.
    const QByteArray filler(int(DocxZip::EntryLimit) + 1, ' ');
    // A copy of the ordinary package, in which just the main document part is enlarged.
    fixture::Parts inflating = fixture::minimalPackage(body);
    for (auto& part : inflating)
        if (part.first == QLatin1String("word/document.xml"))
            part.second += filler;
    const QString imageType = QString::fromLatin1(DocxXml::ImageRelationshipType);
    const QString subDocumentType =
        QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/subDocument");
    // In the first case 20000 nested elements stand against the 1000 levels named in its reason.
    // The two external cases differ in relationship type and in the form of the target, a file URL
    // and a plain path, and both must be refused.
    const struct
    {
        // The name serves as the base name of the template's files and as the label of a failed
        // check; the reason is a fragment looked for in the message.
        const char* name;
        fixture::Parts parts;
        QString reason;
    } cases[] = {
        {"deep", fixture::minimalPackage(QStringLiteral("<w:sdt>").repeated(20000) + "<w:p/>" + QStringLiteral("</w:sdt>").repeated(20000)),
         QStringLiteral("word/document.xml: вложенность элементов XML больше 1000 уровней")},
        {"inflating", inflating, QStringLiteral("часть word/document.xml распаковывается более чем в 256 МБ")},
        {"image", fixture::minimalPackage(body, QStringLiteral("<Relationship Id=\"rId9\" Type=\"%1\" Target=\"file:///etc/passwd\" "
                                                               "TargetMode=\"External\"/>").arg(imageType)),
         QStringLiteral("часть word/_rels/document.xml.rels ссылается на внешний файл file:///etc/passwd")},
        {"subdocument", fixture::minimalPackage(body, QStringLiteral("<Relationship Id=\"rId9\" Type=\"%1\" Target=\"/home/a/b.docx\" "
                                                                     "TargetMode=\"External\"/>").arg(subDocumentType)),
         QStringLiteral("часть word/_rels/document.xml.rels ссылается на внешний файл /home/a/b.docx")},
        {"missing-image", fixture::minimalPackage(body, fixture::imageRelationship("rId9", "media/none.png")),
         QStringLiteral("картинки word/media/none.png нет в файле шаблона")},
    };
    for (const auto& c : cases) {
        // A new folder for each case, so the form finds a single template and the message can be
        // about no other.
        QTemporaryDir folder;
        ctx().TemplateDir = folder.path();
        const QString name = QString::fromLatin1(c.name);
        const QString docx = folder.filePath(name + ".docx");
        ASSERT_TRUE(fixture::writePackage(docx, c.parts)) << c.name;
        QFile description(folder.filePath(name + ".docx.xml"));
        ASSERT_TRUE(description.open(QIODevice::WriteOnly));
        description.write(QStringLiteral("<template><meta><template_type value=\"lists\"/><template_name value=\"Чужой\"/>"
                                         "<template_docx_path value=\"%1.docx\"/></meta><substitutions/></template>")
                              .arg(name)
                              .toUtf8());
        description.close();
        HostFileAnswers::instance().clearRequests();
        ReportGeneratorForm form;
        chooseKind(form, "Ведомость элементов КВЗ");
        HostTranscript transcript;
        HostFileAnswers::instance().push(out(name + "-report.docx"));
        form.generateReport();
        const QString text = transcript.text();
        EXPECT_TRUE(text.startsWith(QStringLiteral("Ошибка файла шаблона %1: ").arg(docx))) << text.toStdString();
        EXPECT_TRUE(text.contains(c.reason)) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("Ошибка загрузки файла"))) << text.toStdString();
        // The stem is matched in lower case, so it catches the start message, "Начата генерация
        // документа". Together with the check above it shows that the refusal is the message
        // given, not a loading error met during a generation.
        EXPECT_FALSE(text.contains(QStringLiteral("генерац"))) << text.toStdString();
        EXPECT_EQ(HostFileAnswers::instance().requests().size(), 0u) << c.name;
        // Hidden files are listed too, so a temporary file left under a dotted name would also be
        // noticed.
        EXPECT_EQ(QDir(outFolder()).entryList(QDir::Files | QDir::Hidden), QStringList()) << c.name;
        EXPECT_EQ(hostOpenedUrls(), QStringList());
        // Drops the path that was pushed but not asked for, so the next case starts with its own.
        HostFileAnswers::instance().clear();
    }
}

// The server ends the module's connection (as when it stops) after the
// conditions were chosen: the reads of the document fail, and the document
// is not made, written or opened, with the server's words on the command line.
TEST_F(ReportGeneratorTest, AFailedReadEndsTheDocumentUnmade)
{
    ReportGeneratorForm form;
    chooseKind(form, "Ведомость элементов КВЗ");
    // PQbackendPID gives the server process behind the module's connection. Ending it leaves the
    // client's connection object in place, so the loss shows at the next query. It is done after
    // chooseKind, whose widgets need the database to fill themselves.
    db().exec(QStringLiteral("select pg_terminate_backend(%1)").arg(PQbackendPID(ctx().connection())));
    HostTranscript transcript;
    const QString path = out("lists.docx");
    HostFileAnswers::instance().push(path);
    form.generateReport();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(QDir(outFolder()).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_EQ(hostOpenedUrls(), QStringList());
    const QString text = transcript.text();
    const QString unmade = QStringLiteral("Документ '%1' не создан: ").arg(path);
    ASSERT_TRUE(text.contains(unmade)) << text.toStdString();
    // The server's wording is not fixed here; it is enough that some text other than spaces
    // follows the colon.
    EXPECT_FALSE(text.mid(text.indexOf(unmade) + unmade.size()).trimmed().isEmpty()) << text.toStdString();
    // The capital letter matters: this is the beginning of the completion message, while the start
    // message has "генерация" in lower case and does not match.
    EXPECT_FALSE(text.contains(QStringLiteral("Генерация документа"))) << text.toStdString();
}

TEST_F(ReportGeneratorTest, DeletingATemplateAsksAndRemovesOnlyItsDescription)
{
    // Works on copies in a temporary folder, because the test really deletes a file and the
    // module's own templates must remain for the others.
    QTemporaryDir folder;
    ctx().TemplateDir = folder.path();
    for (const char* name : {"element_list.docx", "element_list.docx.xml"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(VELKA_MODULE_DIR "/templates/") + name, folder.filePath(name)));
    ReportGeneratorForm form;
    chooseKind(form, "Ведомость элементов КВЗ");
    ASSERT_EQ(form.templateModel()->rowCount(), 1);
    const QString description = folder.filePath("element_list.docx.xml");

    QStringList seen;
    // Answering No comes first, so the same template is still there for the second question.
    answerBox(QMessageBox::No, &seen);
    form.deleteTemplate();
    EXPECT_EQ(seen, QStringList({QStringLiteral("Внимание|Сопоставление шаблона 'Ведомость элементов' \n %1 \n будет удалено?")
                                     .arg(description)}));
    EXPECT_TRUE(QFile::exists(description));
    EXPECT_EQ(form.templateModel()->rowCount(), 1);

    // The second text is appended to the same list, which has already been compared and is not
    // looked at again.
    answerBox(QMessageBox::Yes, &seen);
    form.deleteTemplate();
    EXPECT_FALSE(QFile::exists(description));
    EXPECT_TRUE(QFile::exists(folder.filePath("element_list.docx")));
    EXPECT_EQ(form.templateModel()->rowCount(), 0);
    EXPECT_NE(form.conditionWidget(0x40), nullptr);  // the conditions are shown all the same
}

TEST_F(ReportGeneratorTest, TemplateButtonsWithoutAnIconLibraryShowTheirTexts)
{
    // Set before the form is built, so that the form finds no icon library in the folder. The
    // fallback texts are what tells the three buttons apart then.
    ctx().ModuleDir = out("nowhere/");
    // The count is compared with its value from before the form was made, not with zero. An editor
    // opened without a queued answer would raise it.
    const int unanswered = HostDialogDriver::instance().unanswered();
    ReportGeneratorForm form;
    EXPECT_TRUE(child<QToolButton>(form, "CreateTemplateBTN")->icon().isNull());
    EXPECT_EQ(child<QToolButton>(form, "CreateTemplateBTN")->text(), "+");
    EXPECT_EQ(child<QToolButton>(form, "EditTemplateBTN")->text(), "E");
    EXPECT_EQ(child<QToolButton>(form, "DeleteTemplateBTN")->text(), "D");
    // Nothing happens without a chosen kind.
    form.createTemplate();
    form.editTemplate();
    EXPECT_EQ(HostDialogDriver::instance().unanswered(), unanswered);
}

// The expected lists are in display order, not in numeric order of the bits: 0x40 stands before
// 0x10 in the first kind.
TEST_F(ReportGeneratorTest, RowsFollowTheMaskOrderOfEachKind)
{
    ReportGeneratorForm form;
    chooseKind(form, "Табл.верт.перемещений");
    EXPECT_EQ(rowBits(form), QList<int>({0x4, 0x40, 0x10}));
    auto* colours = qobject_cast<ReportColorMapSelectionWidget*>(form.conditionWidget(0x10));
    ASSERT_TRUE(colours);
    // The colour row starts with the deformation palette of the context, so a report made without
    // touching it uses that palette.
    EXPECT_EQ(colours->colorMap()->currentId, ctx().DeformationColormapID);
    chooseKind(form, "Ведомость обследования КВЗ");
    EXPECT_EQ(rowBits(form), QList<int>({0x40, 0x80, 0x200}));
}

// At the dialog's own size every field of every kind's conditions lies inside
// the visible part of the condition list, the cycle combos with long cycle
// descriptions included.
TEST_F(ReportGeneratorTest, EveryConditionFieldIsVisibleAtTheDialogsSize)
{
    db().exec("update cycles set description = 'обследование после весеннего паводка и оттаивания' where cycle_id = 3");
    // The context keeps its own copy of the cycles, so the changed description reaches the combos
    // after a reload, and the reload must precede the form.
    ASSERT_TRUE(ctx().loadCycles());
    ReportGeneratorForm form;
    // The widgets get their real sizes when the form is shown; measuring them before would test
    // default geometry.
    form.show();
    QListWidget* list = child<QListWidget>(form, "ConditionsList");
    QStandardItemModel* kinds = form.documentModel();
    for (int row = 0; row < kinds->rowCount(); ++row) {
        const QString kind = kinds->item(row)->text();
        chooseKind(form, kind);
        // Lets the pending layout events run for the rows just rebuilt, otherwise the old or unset
        // positions would be measured.
        QApplication::processEvents();
        const QRect visible = list->viewport()->rect();
        for (int r = 0; r < list->count(); ++r) {
            QWidget* condition = list->itemWidget(list->item(r));
            ASSERT_TRUE(condition);
            for (QWidget* field : condition->findChildren<QWidget*>()) {
                const bool input = qobject_cast<QComboBox*>(field) || qobject_cast<QLineEdit*>(field)
                    || qobject_cast<QAbstractButton*>(field) || qobject_cast<QAbstractItemView*>(field);
                // The form's own fields; the parts Qt builds inside them have no names of their own.
                const bool named = !field->objectName().isEmpty() && !field->objectName().startsWith(QLatin1String("qt_"));
                // Fields the form hides on purpose are skipped, as are labels and other widgets
                // that take no input.
                if (!input || !named || !field->isVisibleTo(&form))
                    continue;
                // Moves the field's rectangle into viewport coordinates, where the visible part
                // starts at 0,0. For example, a field at x 20 with a width of 300 ends at 319 and
                // fails in a viewport 310 wide, whose last column is 309. mapTo requires the
                // viewport to be a parent of the field, which holds for item widgets.
                const QRect shown(field->mapTo(list->viewport(), QPoint(0, 0)), field->size());
                EXPECT_TRUE(visible.contains(shown)) << kind.toStdString() << ": " << field->objectName().toStdString()
                                                     << " at " << shown.x() << "," << shown.y() << " " << shown.width()
                                                     << "x" << shown.height() << " outside " << visible.width() << "x"
                                                     << visible.height() << " of a dialog " << form.width() << "x"
                                                     << form.height();
            }
        }
    }
}

// The later cycle chosen as "Исходный цикл" still gives the range from the
// earlier one; the colour scale takes the chosen palette's levels.
TEST_F(ReportGeneratorTest, DeformationReportTakesTheCycleRangeInDateOrder)
{
    // The context holds the later cycle as the base and the earlier one as the current. The report
    // must still receive 1, 2, 3: ascending, with cycle 2 between the ends included.
    ctx().BaseCycleID = 3;
    ctx().CurrentCycleID = 1;
    ReportGeneratorForm form;
    chooseKind(form, "Табл.верт.перемещений");
    HostTranscript transcript;
    HostFileAnswers::instance().push(out("def.docx"));
    form.generateReport();
    auto* object = dynamic_cast<DeformationExportTemplateClass*>(
        ReportGeneratorForm::templateOf(child<QListView>(form, "DocumentList")->currentIndex()));
    ASSERT_TRUE(object);
    EXPECT_EQ(object->cycleIds, QList<int>({1, 2, 3}));
    EXPECT_EQ(object->cycleTexts, ctx().Cycles);
    EXPECT_EQ(object->partTable, "positions");
    EXPECT_EQ(object->partId, 1);
    auto* colours = qobject_cast<ReportColorMapSelectionWidget*>(form.conditionWidget(0x10));
    EXPECT_EQ(object->colorScale.entries.size(), colours->colorMap()->currentMap->entries.size());
    // Without this check the equality above would also hold for two empty scales.
    EXPECT_GT(object->colorScale.entries.size(), 0);
    EXPECT_TRUE(transcript.text().startsWith(QStringLiteral("Начата генерация документа '%1'").arg(out("def.docx"))));
    EXPECT_TRUE(transcript.text().endsWith(QStringLiteral("Генерация документа '%1' завершена").arg(out("def.docx"))));
    EXPECT_EQ(hostOpenedUrls(), QStringList({QUrl::fromLocalFile(out("def.docx")).toString()}));
}

// Without a cycle the cycle-based kinds write nothing and say why.
TEST_F(ReportGeneratorTest, CycleKindsWithoutACycleAreRefused)
{
    db().exec("delete from cycles");
    // Deleting the rows does not change the cycles already held by the context; the reload makes
    // its list empty before the form reads it.
    ASSERT_TRUE(ctx().loadCycles());
    ReportGeneratorForm form;
    for (const char* kind : {"Табл.верт.перемещений", "Ведомость обследования КВЗ"}) {
        chooseKind(form, QString::fromUtf8(kind));
        QStringList seen;
        answerBox(QMessageBox::Ok, &seen);
        HostTranscript transcript;
        // A path is ready although none should be needed: if the check on cycles let the report
        // through, the document would be written there and the last check of the loop would fail.
        HostFileAnswers::instance().push(out("nothing.docx"));
        form.generateReport();
        EXPECT_EQ(seen, QStringList({"Внимание|Необходимо выбрать цикл измерений"})) << kind;
        EXPECT_EQ(transcript.text(), QString()) << kind;
        EXPECT_FALSE(QFile::exists(out("nothing.docx"))) << kind;
    }
    EXPECT_EQ(hostOpenedUrls(), QStringList());
}

// This kind writes documents named after their positions into a folder, so no file name is pushed.
TEST_F(ReportGeneratorTest, PositionStateBatchWritesIntoTheFolderAndNeedsOne)
{
    ReportGeneratorForm form;
    chooseKind(form, "Тех. состояние сооружения.");
    EXPECT_EQ(rowBits(form), QList<int>({0x4, 0x100, 0x2}));
    HostTranscript transcript;
    form.generateReport();
    EXPECT_TRUE(QFile::exists(out("Позиция 1.docx")));
    EXPECT_EQ(transcript.text(), QStringLiteral("Начата генерация ведомостей технического состояния позиций"
                                                "Закончена генерация ведомостей технического состояния позиций"));
    // One document: nothing merged, nothing opened.
    EXPECT_EQ(hostOpenedUrls(), QStringList());

    // The folder removed after it was chosen.
    QTemporaryDir gone;
    const QString path = gone.path();
    // Set before chooseKind, which rebuilds the rows and so takes up the new folder. Removing the
    // folder comes after that, so the generation meets a path that was valid when it was chosen.
    ctx().CurrentExportPath = path;
    chooseKind(form, "Тех. состояние сооружения.");
    ASSERT_TRUE(QDir(path).removeRecursively());
    QStringList seen;
    answerBox(QMessageBox::Ok, &seen);
    // Drops the messages of the successful batch, so the empty text at the end speaks for the
    // refused run alone.
    transcript.clear();
    form.generateReport();
    EXPECT_EQ(seen, QStringList({"Внимание|Необходимо указать папку для экспорта"}));
    EXPECT_EQ(transcript.text(), QString());
}

// A batch document during whose making a read fails is not made: the
// position's deformation readings cannot be read, so its state table would
// be empty.
TEST_F(ReportGeneratorTest, ABatchDocumentWithAFailedReadIsNotMade)
{
    ReportGeneratorForm form;
    chooseKind(form, "Тех. состояние сооружения.");
    // Renamed after the conditions were built, so the failure falls into the making of the
    // document and not into the filling of the form.
    db().exec("alter table dm_meas rename to dm_meas_away");
    HostTranscript transcript;
    form.generateReport();
    // The name is restored before the checks, and nothing between the two renames can end the test
    // early and leave the table away.
    db().exec("alter table dm_meas_away rename to dm_meas");
    EXPECT_FALSE(QFile::exists(out("Позиция 1.docx")));
    const QString text = transcript.text();
    EXPECT_TRUE(text.contains(QStringLiteral("Документ '%1' не создан: ").arg(out("Позиция 1.docx")))) << text.toStdString();
    // A project table missing is said as a database this version does not know yet.
    EXPECT_TRUE(text.contains(QStringLiteral("база данных проекта не обновлена"))) << text.toStdString();
    EXPECT_EQ(hostOpenedUrls(), QStringList());
}

// "+" opens the editor for a new template of the kind; a saved one is listed,
// a cancelled one changes nothing. "E" opens it on the current template.
TEST_F(ReportGeneratorTest, TemplatesAreCreatedAndEditedThroughTheEditor)
{
    QTemporaryDir folder;
    ctx().TemplateDir = folder.path();
    for (const char* name : {"element_list.docx", "element_list.docx.xml"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(VELKA_MODULE_DIR "/templates/") + name, folder.filePath(name)));
    // The new template's source lies outside the template folder, so creating it includes the copy
    // requested by the CopyFile box.
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELKA_MODULE_DIR "/templates/element_list.docx"), out("mine.docx")));
    ReportGeneratorForm form;
    chooseKind(form, "Ведомость элементов КВЗ");
    ASSERT_EQ(form.templateModel()->rowCount(), 1);

    HostDialogDriver::instance().answerNext([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    form.createTemplate();
    EXPECT_EQ(form.templateModel()->rowCount(), 1);

    QString kindShown;
    // Runs inside createTemplate while the editor is open. The apply button is clicked last, once
    // the document, the name and the copy choice are set.
    HostDialogDriver::instance().answerNext([&](QWidget* w) {
        auto* editor = qobject_cast<TemplateEditorDialog*>(w);
        ASSERT_TRUE(editor);
        kindShown = child<QLabel>(*editor, "TemplateType")->text();
        editor->loadDocx(out("mine.docx"));
        child<QLineEdit>(*editor, "TemplateName")->setText(QStringLiteral("Мой шаблон"));
        child<QCheckBox>(*editor, "CopyFile")->setChecked(true);
        child<QPushButton>(*editor, "ApplyBtn")->click();
    });
    form.createTemplate();
    EXPECT_EQ(kindShown, QStringLiteral("Ведомость элементов КВЗ"));
    QStringList names;
    for (int row = 0; row < form.templateModel()->rowCount(); ++row)
        names << form.templateModel()->item(row)->text();
    // Sorted so that the comparison does not depend on the order in which the model lists the
    // templates.
    names.sort();
    EXPECT_EQ(names, QStringList({"Ведомость элементов", "Мой шаблон"}));
    EXPECT_EQ(child<QListView>(form, "TemplateList")->currentIndex().row(), 0);

    QString nameShown;
    HostDialogDriver::instance().answerNext([&](QWidget* w) {
        // Read before the dialog is rejected. The expected name is taken from item 0, the row
        // found current above, because either of the two templates may stand there.
        nameShown = child<QLineEdit>(*w, "TemplateName")->text();
        qobject_cast<QDialog*>(w)->reject();
    });
    form.editTemplate();
    EXPECT_EQ(nameShown, form.templateModel()->item(0)->text());
}
