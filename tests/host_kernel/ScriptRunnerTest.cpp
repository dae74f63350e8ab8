/*
 * Drives commands, dialogs, palettes and prompts through the script runner and through the typed
 * command line. The test commands print their results with ncutPrintf, so a test can compare the
 * transcript with the script it ran. A script line starts a command, answers the waiting prompt
 * or, with a word such as "@dialog" or "@window", acts on what is open. Dialogs and prompts wait
 * in nested event loops, so later lines are used while an earlier command still runs. Transcript,
 * log and command stack are shared; the fixture clears the first two and removes its commands
 * after each test.
 */
#include "docbar/hostuipaletteset.h"
#include "hostqt/hostqtpalette.h"
#include "hostui/HostCommandLine.h"
#include "hostui/HostMainWindow.h"
#include "hostui/HostScriptRunner.h"
#include "nrxhostgate/colordialogs.h"
#include "nrxhostgate/edcommandstack.h"
#include "nrxhostgate/edprompts.h"
#include "nrxhostgate/hostfiledialogs.h"
#include "nrxhostgate/hostoutput.h"
#include "nrxhostgate/mainwnd.h"
#include "nrxhostgate/ncutprint.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QTableWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

void askAll()
{
    wchar_t kw[NCED_MAX_INPUT];
    ncedInitGet(0, L" Позиции Чертежу _ Position Drawing");
    const int rc = ncedGetKword(L"Обрабатывать элементы по [Позиции/Чертежу]  <Позиции>", kw);
    // kw is filled only on RTNORM, so the other statuses print "-" instead of an unset buffer.
    ncutPrintf(L"\nkw %d %s", rc, rc == RTNORM ? kw : L"-");
    ads_point p;
    // Takes points until any other status, so both Enter and a cancel lead on to the name prompt.
    while (ncedGetPoint(nullptr, L"Точка вставки:", p) == RTNORM)
        ncutPrintf(L"\nX:%f  Y:%f", p[0], p[1]);
    wchar_t name[NCED_MAX_INPUT];
    const int rs = ncedGetString(0, L"Имя:", name);
    ncutPrintf(L"\nname %d [%s]", rs, rs == RTNORM ? name : L"");
}

void form()
{
    QDialog d;
    d.setObjectName("scriptForm");
    d.setWindowTitle("Форма");
    auto* layout = new QVBoxLayout(&d);
    auto* edit = new QLineEdit(&d);
    edit->setObjectName("nameEdit");
    auto* box = new QCheckBox("Флаг", &d);
    box->setObjectName("flagBox");
    auto* combo = new QComboBox(&d);
    combo->setObjectName("kindCombo");
    combo->addItems({"ДМ", "ТС"});
    auto* ok = new QPushButton("Сохранить", &d);
    ok->setObjectName("saveButton");
    QObject::connect(ok, &QPushButton::clicked, &d, [&d] {
        // A second modal dialog on top of the form: the script must answer it too, and No leaves
        // the form open.
        if (QMessageBox::question(&d, "Сохранение", "Сохранить?") == QMessageBox::Yes)
            d.accept();
    });
    auto* secret = new QLineEdit(&d);
    secret->setObjectName("codeEdit");
    secret->setEchoMode(QLineEdit::Password);
    for (QWidget* w : std::initializer_list<QWidget*>{edit, box, combo, ok, secret})
        layout->addWidget(w);
    // The widgets belong to d, which lives until the function returns, so their values can still
    // be read after exec, even when the form was rejected.
    const int result = d.exec();
    ncutPrintf(L"\nform %d %s %d %s", result, edit->text().toStdWString().c_str(), box->isChecked() ? 1 : 0,
               combo->currentText().toStdWString().c_str());
}

void files()
{
    ncutPrintf(L"\nopen [%s]", hostGetOpenFileName(nullptr, "Открыть").toStdWString().c_str());
    ncutPrintf(L"\nsave [%s]", hostGetSaveFileName(nullptr, "Сохранить").toStdWString().c_str());
    int index = 1;
    const bool ok = ncedSetColorDialog(index, false, 0);
    ncutPrintf(L"\ncolor %d %d", ok ? 1 : 0, index);
    NcCmColor color;
    const bool ok2 = ncedSetColorDialogTrueColor(color, false, NcCmColor());
    ncutPrintf(L"\ntrue %d %d,%d,%d", ok2 ? 1 : 0, color.red(), color.green(), color.blue());
}

void messages()
{
    QMessageBox::information(nullptr, "Сведения", "Проект создан");
    ncutPrintf(L"\nafter information");
    // The text carries markup to show that the log gets the plain words, "Ошибка соединения".
    QMessageBox box(QMessageBox::Warning, "Соединение", "<b>Ошибка</b> соединения", QMessageBox::Ok);
    box.setInformativeText("сервер не отвечает");
    box.exec();
    QDialog log;
    log.setWindowTitle("Журнал");
    auto* layout = new QVBoxLayout(&log);
    layout->addWidget(new QLabel("Сервер: 127.0.0.1"));
    auto* hidden = new QLabel("скрытая метка");
    // Hidden labels and single-line input fields must stay out of the log; this label and the line
    // edit below test that.
    hidden->hide();
    layout->addWidget(hidden);
    auto* text = new QPlainTextEdit("Копируем шаблоны Ошибка !");
    text->setReadOnly(true);
    layout->addWidget(text);
    layout->addWidget(new QPlainTextEdit("could not connect to server")); // a test's output, not read-only
    layout->addWidget(new QLineEdit("поле ввода"));
    log.exec();
}

class ScriptRunner : public ::testing::Test {
protected:
    void SetUp() override
    {
        NcEdCommandStack* stack = GetCommandStack();
        stack->addCommand(L"SCRIPTTEST", L"_ST_ASK", L"ST_ASK", 1, askAll);
        stack->addCommand(L"SCRIPTTEST", L"_ST_FORM", L"ST_FORM", 1, form);
        stack->addCommand(L"SCRIPTTEST", L"_ST_FILES", L"ST_FILES", 1, files);
        stack->addCommand(L"SCRIPTTEST", L"_ST_MESSAGES", L"ST_MESSAGES", 1, messages);
        ncutClearTranscript();
        HostOutput::instance().clearLog();
    }
    // The command stack outlives the test, so the group is taken out again; otherwise the next
    // SetUp would add the same names twice.
    void TearDown() override { GetCommandStack()->removeGroup(L"SCRIPTTEST"); }

    // Returns 0 when the script ran through and 1 when it failed. The failure text is fetched
    // while the runner still exists.
    static int run(const QStringList& lines, QString* failure = nullptr)
    {
        HostScriptRunner runner(lines);
        const int rc = runner.run();
        if (failure)
            *failure = runner.failure();
        return rc;
    }
};

TEST_F(ScriptRunner, AnswersPromptsLineByLine)
{
    QString failure;
    // "ч" is enough for Чертежу and gives Drawing; two points follow and the empty line ends them;
    // the name is cut at its blank to "ТСГ". "@rem" is passed over and "_ST_ASK" starts the
    // command by its global name. "@cancel" then cancels the keyword prompt with -5002, the empty
    // line ends the points at once, and "x" is the name.
    EXPECT_EQ(run({"st_ask", "ч", "1,2", "3.5,4", "", "ТСГ 12", "@rem done", "_ST_ASK", "@cancel", "", "x"},
                  &failure),
              0)
        << failure.toStdString();
    EXPECT_EQ(ncutTranscript(), "\nkw 5100 Drawing\nX:1.000000  Y:2.000000\nX:3.500000  Y:4.000000\nname 5100 [ТСГ]"
                                "\nkw -5002 -\nname 5100 [x]");
    EXPECT_TRUE(HostOutput::instance().log().contains("\nКоманда: st_ask"));
    EXPECT_TRUE(HostOutput::instance().log().contains("\nТочка вставки:3.5,4"));
}

TEST_F(ScriptRunner, RefusedAnswersAreAskedAgain)
{
    // The keyword prompt refuses "может" and stays open, so the next line answers the same prompt;
    // a refusal does not fail the script.
    EXPECT_EQ(run({"ST_ASK", "может", "Позиции", "", "a"}), 0);
    EXPECT_TRUE(ncutTranscript().startsWith("\nkw 5100 Position"));
    // The refusal names what was typed and what may be typed instead.
    EXPECT_TRUE(HostOutput::instance().log().contains(
        "Нет такого варианта: «может». Введите одно из: Позиции, Чертежу (или начало слова)."))
        << HostOutput::instance().log().toStdString();
}

TEST_F(ScriptRunner, DrivesDialogsByObjectName)
{
    QString failure;
    // The text after nameEdit is taken whole, blanks included. "Сохранить" finds the button by
    // label, "saveButton" by object name. The first question gets No, so the form stays open, the
    // box is cleared again, and the second question gets Yes: result 1, flag 0.
    EXPECT_EQ(run({"ST_FORM", "@dialog set nameEdit Имя с пробелом", "@dialog check flagBox",
                   "@dialog choose kindCombo ТС", "@dialog click Сохранить", "@dialog click No",
                   "@dialog check flagBox off", "@dialog click saveButton", "@dialog click Yes"},
                  &failure),
              0)
        << failure.toStdString();
    EXPECT_EQ(ncutTranscript(), "\nform 1 Имя с пробелом 0 ТС");
}

// A click that may not be asked for answers the dialog showing its button and
// is passed over everywhere else: another dialog, a prompt, the command prompt,
// a file or colour dialog.
TEST_F(ScriptRunner, OptionalClicksAnswerOnlyTheDialogsThatShowTheirButton)
{
    struct Case {
        QStringList lines;
        std::string transcript;
    };
    // In the first row "Да для всех" is no button of the form and is dropped, while "Yes" answers
    // the question box. In the messages row the two "Ok" lines close the two message boxes,
    // "Закрыть" is dropped at the log dialog and the reject closes it. Dropping uses up the line
    // only; the prompt or dialog goes on waiting for the next one.
    const Case cases[] = {
        {{"ST_FORM", "@dialog? click Да для всех", "@dialog set nameEdit x", "@dialog click Сохранить",
          "@dialog? click Yes"},
         "\nform 1 x 0 ДМ"},
        {{"ST_FORM", "@dialog set nameEdit y", "@dialog? click Взять из БД", "@dialog reject"}, "\nform 0 y 0 ДМ"},
        {{"@dialog? click Да", "ST_ASK", "@dialog? click Да", "Позиции", "@dialog? click Да", "", "@dialog? click Да", "a",
          "@dialog? click Да"},
         "\nkw 5100 Position\nname 5100 [a]"},
        {{"ST_MESSAGES", "@dialog? click Ok", "@dialog? click Ok", "@dialog? click Закрыть", "@dialog reject"},
         "\nafter information"},
        {{"ST_FILES", "@dialog? click Нет", "@file /tmp/a", "@dialog? click Нет", "@file cancel", "@dialog? click Нет",
          "@color 3", "@dialog? click Нет", "@color 1,2,3"},
         "\nopen [/tmp/a]\nsave []\ncolor 1 3\ntrue 1 1,2,3"},
    };
    for (const Case& c : cases) {
        ncutClearTranscript();
        QString failure;
        EXPECT_EQ(run(c.lines, &failure), 0) << c.lines.join('|').toStdString() << ": " << failure.toStdString();
        EXPECT_EQ(ncutTranscript().toStdString(), c.transcript) << c.lines.join('|').toStdString();
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

TEST_F(ScriptRunner, FileAndColourAnswers)
{
    QString failure;
    EXPECT_EQ(run({"ST_FILES", "@file /tmp/a b.vlk", "@file cancel", "@color 3", "@color 1,2,3"}, &failure), 0)
        << failure.toStdString();
    EXPECT_EQ(ncutTranscript(), "\nopen [/tmp/a b.vlk]\nsave []\ncolor 1 3\ntrue 1 1,2,3");
}

TEST_F(ScriptRunner, ActsOnPaletteWidgetsOfTheMainWindow)
{
    // The main window must exist first, because the palette set is created as a child of
    // ndsw_ncadMainWnd. The set is deleted at the end while the window is still alive.
    HostMainWindow window;
    window.show();
    auto* set = new hostUiPaletteSet;
    set->Create(L"Состав проекта", WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 300), ndsw_ncadMainWnd(), 46);
    auto* palette = new hostQtPalette;
    palette->Create(WS_CHILD | WS_VISIBLE, L"Дерево", set);
    set->AddPalette(palette);
    auto* layout = new QVBoxLayout(palette->paletteWidget());
    auto* edit = new QLineEdit;
    edit->setObjectName("filterEdit");
    auto* reload = new QPushButton("Обновить");
    reload->setObjectName("reloadButton");
    QObject::connect(reload, &QPushButton::clicked, [edit] {
        ncutPrintf(L"\nreload %s", edit->text().toStdWString().c_str());
        form(); // a modal dialog from a palette button
    });
    layout->addWidget(edit);
    layout->addWidget(reload);

    QString failure;
    // The click on Обновить returns only after the form it opens is closed, so the "@dialog" lines
    // have to be used while the "@window" line is still at work.
    EXPECT_EQ(run({"@window set filterEdit ДМ", "@window click Обновить", "@dialog set nameEdit n",
                   "@dialog reject"},
                  &failure),
              0)
        << failure.toStdString();
    EXPECT_EQ(ncutTranscript(), "\nreload ДМ\nform 0 n 0 ДМ");
    delete set;
}

TEST_F(ScriptRunner, WritesMessagesAndUnansweredDialogsToTheLog)
{
    QString failure;
    // The accept closes the information box and Ok the warning; the log dialog has no button
    // Закрыть, so the run fails there with 1.
    EXPECT_EQ(run({"ST_MESSAGES", "@dialog accept", "@dialog click Ok", "@dialog click Закрыть"}, &failure), 1);
    EXPECT_TRUE(failure.contains("no button Закрыть")) << failure.toStdString();
    const QString log = HostOutput::instance().log();
    EXPECT_TRUE(log.contains("\n[Сведения]\nПроект создан\nafter information"
                             "\n[Соединение]\nОшибка соединения\nсервер не отвечает"
                             "\n[Журнал]\nСервер: 127.0.0.1\nКопируем шаблоны Ошибка !\ncould not connect to server"))
        << log.toStdString();
    EXPECT_FALSE(log.contains("скрытая метка"));
    EXPECT_FALSE(log.contains("поле ввода"));

    // A message box the script never reaches is written too.
    HostOutput::instance().clearLog();
    // With no line left for the first box the run fails. The count below checks that the box is
    // written once, not again when the failure ends it.
    EXPECT_EQ(run({"ST_MESSAGES"}, &failure), 1);
    EXPECT_TRUE(failure.contains("the dialog \"Сведения\" () waits with the script at its end")) << failure.toStdString();
    EXPECT_EQ(HostOutput::instance().log().count("[Сведения]"), 1);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(ScriptRunner, AWaitingDialogListsItsWidgetsByTheNamesScriptsUse)
{
    QString failure;
    // The script ends while the form is open. The list shows the state the earlier lines left, "x"
    // in the field and the flag set, beside the untouched widgets.
    EXPECT_EQ(run({"ST_FORM", "@dialog set nameEdit x", "@dialog check flagBox"}, &failure), 1);
    const QString log = HostOutput::instance().log();
    EXPECT_TRUE(log.contains("\n[Форма]\nЭлементы окна (имя для @dialog):\n"
                             "  nameEdit: поле «x»\n"
                             "  flagBox: флажок «Флаг», отмечен\n"
                             "  kindCombo: список, выбрано «ДМ»\n"
                             "  saveButton: кнопка «Сохранить»"))
        << log.toStdString();
}

// What is typed into a password field appears in no transcript, log or failure.
TEST_F(ScriptRunner, PasswordFieldsAreNeverPrinted)
{
    QString failure;
    EXPECT_EQ(run({"ST_FORM", "@dialog set codeEdit s3cret-Пароль", "@dialog check flagBox"}, &failure), 1);
    QString log = HostOutput::instance().log();
    EXPECT_TRUE(log.contains("  codeEdit: поле, пароль (не показывается)\n")) << log.toStdString();
    // A line that does not fit is quoted in the failure, so the value after "set codeEdit" is
    // replaced by "…" there.
    EXPECT_EQ(run({"ST_FORM", "@dialog set nameEdit x", "@window set codeEdit s3cret-Пароль"}, &failure), 1);
    EXPECT_TRUE(failure.contains("waits, but the line is \"@window set codeEdit …\"")) << failure.toStdString();
    // No dialog is open here, so there is no echo mode to look at: the value has to be masked from
    // the script line alone.
    EXPECT_EQ(run({"@dialog set passEdit s3cret-Пароль"}, &failure), 1);
    EXPECT_EQ(failure, "script line 1: nothing waits for \"@dialog set passEdit …\"");
    log = HostOutput::instance().log() + ncutTranscript();
    EXPECT_FALSE(log.contains("s3cret")) << log.toStdString();
    EXPECT_FALSE(failure.contains("s3cret"));
}

struct FailureCase {
    QStringList lines;
    QString reason;
};

// A form with an editable grid whose rows have a context menu.
void gridForm(const QString& row)
{
    QDialog d;
    d.setWindowTitle("Сетка " + row);
    auto* layout = new QVBoxLayout(&d);
    auto* grid = new QTableWidget(2, 2, &d);
    grid->setObjectName("grid");
    // Each cell's text is its row and column, "01" for row 0, column 1, so the printed result
    // shows which cell changed.
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            grid->setItem(r, c, new QTableWidgetItem(QStringLiteral("%1%2").arg(r).arg(c)));
    // Only this cell is given a check state, and the form prints that state as its second number.
    grid->item(0, 0)->setFlags(grid->item(0, 0)->flags() | Qt::ItemIsUserCheckable);
    grid->item(0, 0)->setCheckState(Qt::Unchecked);
    QObject::connect(grid, &QTableWidget::cellDoubleClicked,
                     [](int r, int c) { ncutPrintf(L"\ndouble %d,%d", r, c); });
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // With the custom policy the grid opens no menu itself; it signals the position and this
    // handler runs the menu. exec waits for the choice, so the script has to answer the menu as
    // well.
    QObject::connect(grid, &QWidget::customContextMenuRequested, [grid](const QPoint& pos) {
        QMenu menu;
        QAction* clear = menu.addAction("Очистить");
        QTableWidgetItem* under = grid->itemAt(pos);
        if (menu.exec(grid->viewport()->mapToGlobal(pos)) == clear && under)
            under->setText(QString());
    });
    auto* ok = new QPushButton("Ok", &d);
    QObject::connect(ok, &QPushButton::clicked, &d, &QDialog::accept);
    layout->addWidget(grid);
    layout->addWidget(ok);
    const int result = d.exec();
    QStringList cells;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            cells << grid->item(r, c)->text();
    ncutPrintf(L"\ngrid %d %d [%s]", result, grid->item(0, 0)->checkState() == Qt::Checked ? 1 : 0,
               cells.join('|').toStdWString().c_str());
}

// A palette page with a list and a "CreateBTN", as the module's list forms have.
QListWidget* addListPalette(hostUiPaletteSet* set, const wchar_t* name, const QStringList& items)
{
    auto* palette = new hostQtPalette;
    palette->Create(WS_CHILD | WS_VISIBLE, name, set);
    set->AddPalette(palette);
    auto* layout = new QVBoxLayout(palette->paletteWidget());
    auto* list = new QListWidget;
    // Each palette uses the same object names, so scripts tell them apart by the palette's name in
    // front, as in "Приборы/listView".
    list->setObjectName("listView");
    list->addItems(items);
    for (int i = 0; i < list->count(); ++i) {
        list->item(i)->setFlags(list->item(i)->flags() | Qt::ItemIsUserCheckable);
        list->item(i)->setCheckState(Qt::Unchecked);
    }
    // Connected after the check states are set, since setting them changes the items and would
    // print a "ticked" line for each.
    QObject::connect(list, &QListWidget::itemChanged, [](QListWidgetItem* item) {
        ncutPrintf(L"\nticked %s %d", item->text().toStdWString().c_str(), item->checkState() == Qt::Checked ? 1 : 0);
    });
    auto* create = new QPushButton("Создать");
    create->setObjectName("CreateBTN");
    const QString title = QString::fromWCharArray(name);
    // title is copied into the handler because the handler runs after this function has returned,
    // when a reference to it would dangle.
    QObject::connect(create, &QPushButton::clicked, [list, title] {
        ncutPrintf(L"\ncreate %s %s", title.toStdWString().c_str(),
                   list->currentItem() ? list->currentItem()->text().toStdWString().c_str() : L"-");
    });
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(list, &QWidget::customContextMenuRequested, [list](const QPoint& pos) {
        QMenu menu;
        menu.addAction("Изменить");
        QListWidgetItem* under = list->itemAt(pos);
        // exec returns null when the menu is dismissed, so the form opens only after a choice made
        // on an item.
        if (menu.exec(list->viewport()->mapToGlobal(pos)) && under)
            gridForm(under->text());
    });
    layout->addWidget(list);
    layout->addWidget(create);
    return list;
}

TEST_F(ScriptRunner, DrivesViewsAndMenusOfPalettesAndDialogs)
{
    HostMainWindow window;
    window.show();
    auto* set = new hostUiPaletteSet;
    set->Create(L"Справочники", WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 300), ndsw_ncadMainWnd(), 47);
    addListPalette(set, L"Приборы", {"П-1", "П-2"});
    addListPalette(set, L"Циклы измерений", {"Цикл 1", "Цикл 2"});

    QString failure;
    // Indexes count from 0: "#1" is П-2, "#0,1" the cell in row 0, column 1. A quoted "11" finds a
    // cell by its text. Choosing Изменить opens the grid form, which the "@dialog" lines then
    // edit; after the double click on row 1, column 0, Очистить empties that cell. Ok accepts the
    // form with the tick set, hence "grid 1 1 [00|новое значение||одиннадцать]". The last two
    // lines tick and untick Цикл 1, giving one printed line each.
    EXPECT_EQ(run({"@window choose Циклы измерений/listView Цикл 2", "@window click Циклы измерений/CreateBTN",
                   "@window choose Приборы/listView #1", "@window menu Приборы/listView Изменить",
                   "@dialog edit grid #0,1 новое значение", "@dialog edit grid \"11\" одиннадцать", "@dialog check grid #0 on", "@dialog dclick grid #1,0",
                   "@dialog menu grid Очистить", "@dialog click Ok", "@window select Приборы/listView П-1",
                   "@window click Приборы/CreateBTN",
                   "@window check Циклы измерений/listView Цикл 1 on",
                   "@window check Циклы измерений/listView Цикл 1 off"},
                  &failure),
              0)
        << failure.toStdString();
    EXPECT_EQ(ncutTranscript(), "\ncreate Циклы измерений Цикл 2\ndouble 1,0\ngrid 1 1 [00|новое значение||одиннадцать]"
                                "\ncreate Приборы П-1\nticked Цикл 1 1\nticked Цикл 1 0");

    // The last row gets as far as the grid form, then asks for column 5 where there are two;
    // "П-1|П-9" names two items, and one missing is enough to fail.
    const FailureCase cases[] = {
        {{"@window menu Приборы/listView Удалить"}, "the menu has no item Удалить"},
        {{"@window menu Приборы/CreateBTN Изменить"}, "no context menu opens on Приборы/CreateBTN"},
        {{"@window choose Приборы/listView П-9"}, "has no item П-9"},
        {{"@window select Приборы/listView П-1|П-9"}, "has no item П-9"},
        {{"@window headermenu Приборы/CreateBTN Скрыть"}, "Приборы/CreateBTN has no header"},
        {{"@window choose Склады/listView П-1"}, "no widget named Склады/listView"},
        {{"@window menu Приборы/listView Изменить", "@dialog edit grid #0,5 x"}, "has no item #0,5"},
    };
    for (const FailureCase& c : cases) {
        // Cleared for each row, so the check after the loop sees only what the last one printed.
        ncutClearTranscript();
        EXPECT_EQ(run(c.lines, &failure), 1) << c.lines.join('|').toStdString();
        EXPECT_TRUE(failure.contains(c.reason)) << failure.toStdString() << " / " << c.reason.toStdString();
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    }
    EXPECT_EQ(ncutTranscript(), "\ngrid 0 0 [00|01|10|11]"); // the last form was rejected, unchanged
    delete set;
}

TEST_F(ScriptRunner, FailsWhenTheScriptDoesNotFit)
{
    // The reasons differ by what was waiting when the line came: nothing, a prompt, a dialog or a
    // file dialog. "Да" is refused by the keyword prompt, which then finds no more lines; an
    // optional click is dropped and likewise leaves the form waiting at the end.
    const FailureCase cases[] = {
        {{"NO_SUCH_COMMAND", "ST_ASK"}, "Неизвестная команда \"NO_SUCH_COMMAND\"."},
        {{"ST_ASK", "Да"}, "waits with the script at its end"},
        {{"ST_FORM", "@dialog set nameEdit x"}, "waits with the script at its end"},
        {{"ST_FORM", "ST_ASK"}, "waits, but the line is \"ST_ASK\""},
        {{"ST_FORM", "@dialog click noSuchButton"}, "no button noSuchButton"},
        {{"ST_FORM", "@dialog frobnicate"}, "unknown dialog action"},
        {{"ST_FORM", "@dialog? set nameEdit x"}, "an optional dialog line only clicks"},
        {{"ST_FORM", "@dialog? click Да"}, "waits with the script at its end"},
        {{"ST_ASK", "@dialog accept"}, "waits, not a dialog"},
        {{"ST_FILES", "x"}, "waits for an \"@file\" line"},
        {{"@file /tmp/x"}, "nothing waits for"},
        {{"@window click reloadButton"}, "there is no main window"},
    };
    for (const FailureCase& c : cases) {
        QString failure;
        EXPECT_EQ(run(c.lines, &failure), 1) << c.lines.join('|').toStdString();
        EXPECT_TRUE(failure.contains(c.reason)) << failure.toStdString() << " / " << c.reason.toStdString();
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

TEST(CommandLine, TypedCommandsAndPromptAnswers)
{
    GetCommandStack()->addCommand(L"CLTEST", L"_CL_ASK", L"CL_ASK", 1, askAll);
    HostMainWindow window;
    window.show();
    window.useCommandLineInput();
    HostCommandLine* line = window.commandLine();
    ncutClearTranscript();

    // The answers are typed while the command waits in its prompts.
    const QStringList typed = {"Чертежу", "5,6", "", "имя"};
    int next = 0;
    QTimer typist;
    typist.setInterval(5);
    // The submit that starts the command returns only when the command has ended, so the answers
    // must come from this timer, which fires in the event loop of the waiting prompt. Without the
    // isWaiting test an answer could be taken as a command.
    QObject::connect(&typist, &QTimer::timeout, [&] {
        if (line->isWaiting() && next < typed.size())
            line->submit(typed[next++]);
    });
    typist.start();
    line->submit("cl_ask");
    typist.stop();
    EXPECT_EQ(ncutTranscript(), "\nkw 5100 Drawing\nX:5.000000  Y:6.000000\nname 5100 [имя]");
    EXPECT_EQ(line->promptLabel()->text(), "Команда:");
    EXPECT_TRUE(line->logView()->toPlainText().contains("Точка вставки:5,6"));

    line->submit("NO_SUCH");
    EXPECT_TRUE(line->logView()->toPlainText().endsWith("Неизвестная команда \"NO_SUCH\"."));
    EXPECT_EQ(line->history().last(), "NO_SUCH");

    // ESC cancels the waiting prompt.
    ncutClearTranscript();
    QTimer canceller;
    canceller.setInterval(5);
    // Every tick cancels whatever prompt waits. The point prompt prints nothing when cancelled, so
    // the three cancelled prompts leave two lines.
    QObject::connect(&canceller, &QTimer::timeout, [line] { line->cancel(); });
    canceller.start();
    line->submit("CL_ASK");
    canceller.stop();
    EXPECT_EQ(ncutTranscript(), "\nkw -5002 -\nname -5002 []");
    GetCommandStack()->removeGroup(L"CLTEST");
}

void pickOne()
{
    ads_name e;
    ads_point p;
    const int rc = ncedEntSel(L"Укажите линию контура", e, p);
    ncutPrintf(L"\npick %d %ld %g,%g", rc, long(e[0]), p[0], p[1]);
}

TEST(CommandLine, TheDrawingViewAnswersAPickByOffering)
{
    GetCommandStack()->addCommand(L"CLTEST", L"_CL_PICK", L"CL_PICK", 1, pickOne);
    HostMainWindow window;
    window.useCommandLineInput();
    ncutClearTranscript();
    EXPECT_FALSE(HostInput::offer(HostAnswer::of(HostAnswer::Enter))); // nothing waits
    HostAnswer pick = HostAnswer::of(HostAnswer::Entity);
    pick.handle = 0x4D;
    pick.point[0] = 1.5;
    pick.point[1] = 2;
    bool offered = false;
    QTimer picker;
    picker.setInterval(5);
    // The pick is offered only to a waiting entity prompt and only until one offer is accepted, so
    // no later prompt gets it.
    QObject::connect(&picker, &QTimer::timeout, [&] {
        const HostPrompt* waiting = HostInput::waitingPrompt();
        if (waiting && waiting->kind == HostPrompt::Entity && !offered)
            offered = HostInput::offer(pick);
    });
    picker.start();
    window.commandLine()->submit("CL_PICK");
    picker.stop();
    EXPECT_TRUE(offered);
    EXPECT_EQ(ncutTranscript(), "\npick 5100 77 1.5,2");
    GetCommandStack()->removeGroup(L"CLTEST");
}

} // namespace
