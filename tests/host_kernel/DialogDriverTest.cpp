/*
 * Checks how dialogs are answered without a user. A modal dialog blocks its caller, so a test
 * first queues an answer with the driver and then opens the dialog; the answer runs while the
 * dialog is up and must close it. File and colour dialogs have answer queues of their own, and
 * only when these are empty does a real dialog appear, which the driver then answers. The driver
 * and the queues are shared by all tests, so each test uses up, clears or resets what it put
 * there.
 */
#include "nrxhostgate/colordialogs.h"
#include "nrxhostgate/hostdialogdriver.h"
#include "nrxhostgate/hostfiledialogs.h"
#include "support/OutsideProgramWait.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QVBoxLayout>
#include <QThread>
#include <QColorDialog>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A form like the module's: named widgets and two buttons.
struct Form {
    // Owns the widgets below as its children; the other pointers are only for reading the form
    // back.
    QDialog dialog;
    QLineEdit* name;
    QCheckBox* flag;
    QComboBox* kind;
    QDoubleSpinBox* height;
    QPushButton* ok;
    QPushButton* cancel;
    // Counts the check box's clicked signal, which Qt sends for a click but not for a plain
    // setChecked().
    int clicks = 0;

    Form()
    {
        dialog.setObjectName("formDialog");
        dialog.setWindowTitle("Форма");
        auto* layout = new QVBoxLayout(&dialog);
        name = new QLineEdit(&dialog);
        name->setObjectName("nameEdit");
        flag = new QCheckBox("Флаг", &dialog);
        flag->setObjectName("flagBox");
        QObject::connect(flag, &QCheckBox::clicked, [this] { ++clicks; });
        kind = new QComboBox(&dialog);
        kind->setObjectName("kindCombo");
        kind->addItems({"ДМ", "ТС", "РП"});
        height = new QDoubleSpinBox(&dialog);
        height->setObjectName("heightSpin");
        ok = new QPushButton("&Применить", &dialog);
        // Has both an object name and a text with a mnemonic, so it can be looked for either way;
        // the cancel button has only its text.
        ok->setObjectName("okButton");
        cancel = new QPushButton("Отмена", &dialog);
        // The two buttons end exec() with Accepted or Rejected, which is how the tests learn which
        // one was clicked.
        QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
        QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
        // The element type is spelled out because the pointers have different types and none could
        // be deduced from the list.
        for (QWidget* w : std::initializer_list<QWidget*>{name, flag, kind, height, ok, cancel})
            layout->addWidget(w);
    }
};

TEST(DialogDriver, AnswersTheNextModalDialogWithActions)
{
    Form form;
    QString error;
    // Queued before exec(), which does not return until the answer has closed the dialog.
    HostDialogDriver::instance().answerNext([&](QWidget* d) {
        EXPECT_EQ(d, &form.dialog);
        EXPECT_TRUE(HostDialogActions::setText(d, "nameEdit", "ДМ-7", &error)) << error.toStdString();
        EXPECT_TRUE(HostDialogActions::setChecked(d, "flagBox", true, &error));
        EXPECT_TRUE(HostDialogActions::choose(d, "kindCombo", "РП", &error));
        // Text works for a spin box too: "1.25" is read back below as the number 1.25.
        EXPECT_TRUE(HostDialogActions::setText(d, "heightSpin", "1.25", &error));
        // An unknown widget or a missing list item makes the action return false and changes
        // nothing, so "РП" is still chosen at the end.
        EXPECT_FALSE(HostDialogActions::setText(d, "noSuchWidget", "x", &error));
        EXPECT_FALSE(HostDialogActions::choose(d, "kindCombo", "ГГС", &error));
        EXPECT_TRUE(HostDialogActions::click(d, "применить", &error)); // by text, "&" and case ignored
    });
    EXPECT_EQ(form.dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(form.name->text(), "ДМ-7");
    EXPECT_TRUE(form.flag->isChecked());
    // Exactly one click shows that the box was ticked as a user would do it, so slots connected to
    // clicked run.
    EXPECT_EQ(form.clicks, 1);
    EXPECT_EQ(form.kind->currentText(), "РП");
    EXPECT_DOUBLE_EQ(form.height->value(), 1.25);
    // The one queued answer has been used up and cannot leak into the next test.
    EXPECT_EQ(HostDialogDriver::instance().pendingAnswers(), 0);
}

TEST(DialogDriver, RejectAndClickByObjectName)
{
    Form form;
    // One answer serves one showing, so another is queued before the same form is opened again.
    HostDialogDriver::instance().answerNext([](QWidget* d) { HostDialogActions::reject(d); });
    EXPECT_EQ(form.dialog.exec(), QDialog::Rejected);
    HostDialogDriver::instance().answerNext([](QWidget* d) { HostDialogActions::click(d, "okButton"); });
    EXPECT_EQ(form.dialog.exec(), QDialog::Accepted); // the same dialog shown again is a new one
}

TEST(DialogDriver, MessageBoxesByButtonTextOrRole)
{
    HostDialogDriver::instance().answerNext([](QWidget* d) { HostDialogActions::click(d, "No"); });
    EXPECT_EQ(QMessageBox::question(nullptr, "Вопрос", "Удалить?"), QMessageBox::No);

    QMessageBox box(QMessageBox::Question, "Замена", "Заменить файл?");
    box.addButton("Да", QMessageBox::YesRole);
    // Shares its role and its first word with the button before it, so only a match on the whole
    // text picks this one.
    QPushButton* all = box.addButton("Да для всех", QMessageBox::YesRole);
    box.addButton("Нет", QMessageBox::NoRole);
    HostDialogDriver::instance().answerNext([](QWidget* d) { HostDialogActions::click(d, "Да для всех"); });
    box.exec();
    EXPECT_EQ(box.clickedButton(), all);
}

TEST(DialogDriver, InputDialogsAndNestedDialogs)
{
    HostDialogDriver& driver = HostDialogDriver::instance();
    driver.answerNext([](QWidget* d) {
        // "*" stands for the input field, whose object name the test does not set or know.
        HostDialogActions::setText(d, "*", "Новое имя");
        HostDialogActions::accept(d);
    });
    bool ok = false;
    EXPECT_EQ(QInputDialog::getText(nullptr, "Имя", "Имя:", QLineEdit::Normal, "", &ok), "Новое имя");
    EXPECT_TRUE(ok);

    // A dialog whose button opens a message box: the second answer serves the box.
    Form form;
    bool boxAnswered = false;
    // Qt runs slots in the order they were connected, so the form's own accept() comes before this
    // box; the form must still return Accepted once the box is closed.
    QObject::connect(form.ok, &QPushButton::clicked, [&] {
        boxAnswered = QMessageBox::question(&form.dialog, "Точно?", "Точно?") == QMessageBox::Yes;
    });
    driver.answerNext([](QWidget* d) { HostDialogActions::click(d, "okButton"); });
    driver.answerNext([](QWidget* d) { HostDialogActions::click(d, "Yes"); });
    EXPECT_EQ(form.dialog.exec(), QDialog::Accepted);
    EXPECT_TRUE(boxAnswered);
}

TEST(DialogDriver, InputDialogComboAndProgressCancel)
{
    HostDialogDriver& driver = HostDialogDriver::instance();
    driver.answerNext([](QWidget* d) {
        HostDialogActions::choose(d, "*", "Слой 2");
        HostDialogActions::accept(d);
    });
    // The flag is checked as well as the text, because getItem() can return an item even when the
    // dialog was cancelled.
    bool ok = false;
    EXPECT_EQ(QInputDialog::getItem(nullptr, "Слой", "Слой:", {"Слой 1", "Слой 2"}, 0, false, &ok), "Слой 2");
    EXPECT_TRUE(ok);

    QProgressDialog progress("Импорт", "Отмена", 0, 1000);
    progress.setWindowModality(Qt::ApplicationModal);
    // Without this Qt waits some seconds before showing the progress, and there would be nothing
    // to answer.
    progress.setMinimumDuration(0);
    // Progress dialogs have a separate kind of answer: they are not run with exec() but stay up
    // while the caller works and looks at wasCanceled().
    driver.answerNextProgress([](QProgressDialog* p) { p->cancel(); });
    // The work goes on, never reaching its end, until the answer comes (a loaded machine takes
    // longer) or another program would have been called hung.
    QElapsedTimer working;
    working.start();
    // The value is held at 999, below the maximum of 1000, because reaching the maximum would
    // reset and hide the dialog. The time limit ends the loop if no answer comes.
    for (int done = 0; !progress.wasCanceled() && working.elapsed() < kOutsideProgramMs; done = std::min(done + 1, 999)) {
        progress.setValue(done);
        QThread::msleep(2);
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(progress.wasCanceled()) << "the progress was never answered";
}

TEST(DialogDriver, AnActionThatPumpsEventsIsNotAnsweredAgainMeanwhile)
{
    // A click may start a long job that keeps the window responsive (project creation does):
    // the next answer waits until that action has returned.
    HostDialogDriver& driver = HostDialogDriver::instance();
    // "depth" is the number of handler calls now running and "deepest" its highest value; a call
    // made from within another would raise it to 2.
    int depth = 0, deepest = 0, calls = 0;
    driver.setHandler([&](QWidget* modal) {
        ++calls;
        deepest = std::max(deepest, ++depth);
        // The first call handles events for about 150 ms (10 times 15) and leaves the dialog open,
        // giving the driver time to call again too early. The second call closes the dialog, hence
        // two calls in all.
        if (calls == 1) {
            for (int i = 0; i < 10; ++i) {
                QThread::msleep(15);
                QCoreApplication::processEvents();
            }
        } else {
            HostDialogActions::reject(modal);
        }
        --depth;
        return true;
    });
    Form form;
    EXPECT_EQ(form.dialog.exec(), QDialog::Rejected);
    // The handler refers to local variables of this test, so it must be taken off the shared
    // driver before they go.
    driver.setHandler(nullptr);
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(calls, 2);
}

TEST(DialogDriver, UnansweredDialogsAreRejectedUnderOffscreen)
{
    HostDialogDriver& driver = HostDialogDriver::instance();
    driver.resetUnanswered();
    // Kept to be put back below, since the timeout belongs to the shared driver and a short one
    // would reject dialogs of later tests too early.
    const int old = driver.unansweredTimeoutMs();
    driver.setUnansweredTimeoutMs(100);
    Form form;
    EXPECT_EQ(form.dialog.exec(), QDialog::Rejected);
    // The rejection is counted, so a run can tell a dialog nobody answered from one that was
    // refused on purpose.
    EXPECT_EQ(driver.unanswered(), 1);
    driver.setUnansweredTimeoutMs(old);
    driver.resetUnanswered();
}

TEST(FileDialogs, QueuedAnswersAndRequests)
{
    HostFileAnswers& answers = HostFileAnswers::instance();
    answers.clearRequests();
    // Answers are used in the order queued, whatever the kind of dialog: the path goes to the open
    // dialog and the cancel to the folder dialog, which then returns an empty string.
    answers.push("/tmp/проект.vlk");
    answers.pushCancel();
    EXPECT_EQ(hostGetOpenFileName(nullptr, "Открыть проект", "/tmp", "Проекты (*.vlk)"), "/tmp/проект.vlk");
    EXPECT_EQ(hostGetExistingDirectory(nullptr, "Выберите рабочую папку проекта"), "");
    // Requests are recorded even when answered from the queue, so a test can check what the caller
    // asked for. The size is asserted first because the entries are then indexed.
    ASSERT_EQ(answers.requests().size(), 2u);
    EXPECT_EQ(answers.requests()[0].kind, HostFileAnswers::Kind::Open);
    EXPECT_EQ(answers.requests()[0].filter, "Проекты (*.vlk)");
    EXPECT_EQ(answers.requests()[1].kind, HostFileAnswers::Kind::Directory);
    EXPECT_EQ(answers.requests()[1].caption, "Выберите рабочую папку проекта");
}

TEST(FileDialogs, TheRealDialogWhenNothingIsQueued)
{
    HostDialogDriver::instance().answerNext([](QWidget* d) {
        EXPECT_TRUE(qobject_cast<QFileDialog*>(d) != nullptr);
        HostDialogActions::reject(d);
    });
    // Qt's own dialog is demanded because a native one would not be a widget the driver can work
    // with.
    EXPECT_EQ(hostGetSaveFileName(nullptr, "Сохранить", QString(), QString(), nullptr,
                                  QFileDialog::DontUseNativeDialog),
              "");
}

TEST(ColorDialogs, ScriptedAnswers)
{
    HostColorAnswers& answers = HostColorAnswers::instance();
    answers.clear();
    // The first two answers serve the two index calls and the last two the true colour calls, so
    // their order must match the calls below.
    answers.pushIndex(3);
    answers.pushCancel();
    answers.pushRgb(10, 20, 30);
    answers.pushIndex(256);

    // Starts at a value other than the answer, so the change to 3 is visible; the cancelled call
    // then has to leave that 3 alone.
    int index = 5;
    EXPECT_TRUE(ncedSetColorDialog(index, false, 0));
    EXPECT_EQ(index, 3);
    EXPECT_FALSE(ncedSetColorDialog(index, false, 0));
    EXPECT_EQ(index, 3);

    NcCmColor color;
    color.setColorIndex(1);
    NcCmColor layer;
    EXPECT_TRUE(ncedSetColorDialogTrueColor(color, false, layer));
    EXPECT_EQ(color.red(), 10);
    EXPECT_EQ(color.green(), 20);
    EXPECT_EQ(color.blue(), 30);
    EXPECT_FALSE(ncedSetColorDialogTrueColor(color, false, layer)); // by layer refused without metacolours
    EXPECT_EQ(color.blue(), 30);
}

TEST(ColorDialogs, TheIndexDialogWhenNothingIsQueued)
{
    HostColorAnswers::instance().clear();
    HostDialogDriver::instance().answerNext([](QWidget* d) {
        EXPECT_EQ(d->objectName(), "colorIndexDialog");
        // The number is typed into the dialog's field and reaches the caller's variable only
        // through "Ok".
        HostDialogActions::setText(d, "colorIndex", "5");
        HostDialogActions::click(d, "Ok");
    });
    int index = 1;
    EXPECT_TRUE(ncedSetColorDialog(index, false, 7));
    EXPECT_EQ(index, 5);
}

TEST(Colors, IndexPaletteAndMethods)
{
    const std::uint32_t expected[] = {0x000000, 0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF, 0x0000FF, 0xFF00FF, 0xFFFFFF};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(NcCmColor::lookUpRGB(i), expected[i]) << i;
    // Goes from index to colour, to the nearest index and back to colour. Colours are compared and
    // not indexes, because different indexes may have the same colour.
    for (int i = 1; i < 256; ++i)
        EXPECT_EQ(NcCmColor::lookUpRGB(NcCmColor::nearestIndex(NcCmColor::lookUpRGB(i))), NcCmColor::lookUpRGB(i)) << i;
    NcCmColor c;
    EXPECT_TRUE(c.isByLayer());
    EXPECT_EQ(c.colorIndex(), 256);
    EXPECT_TRUE(c.setColorIndex(5));
    EXPECT_TRUE(c.isByACI());
    EXPECT_EQ(c.blue(), 255);
    // An index out of range is refused and the colour keeps its former index, 5.
    EXPECT_FALSE(c.setColorIndex(300));
    EXPECT_EQ(c.colorIndex(), 5);
    // Setting red by its components changes the method to "by colour", yet the index still reads
    // 1, the palette entry with the same 0xFF0000.
    c.setRGB(255, 0, 0);
    EXPECT_TRUE(c.isByColor());
    EXPECT_EQ(c.colorIndex(), 1);
    NcCmColor d;
    d.setColorIndex(1);
    EXPECT_NE(c, d); // same RGB, different method
}

} // namespace

TEST(ColorDialogs, RgbSeam)
{
    HostColorAnswers& answers = HostColorAnswers::instance();
    answers.clear();
    answers.pushRgb(160, 120, 80);
    answers.pushCancel();
    // White differs from every colour used here, so the first answer visibly replaces it; the
    // cancelled call must then keep 160, 120, 80.
    QColor color(Qt::white);
    EXPECT_TRUE(hostGetRgbColor(color, nullptr));
    EXPECT_EQ(color, QColor(160, 120, 80));
    EXPECT_FALSE(hostGetRgbColor(color, nullptr));
    EXPECT_EQ(color, QColor(160, 120, 80));

    // Nothing queued: Qt's colour dialog, parented to the caller and opened on the colour.
    QWidget parent;
    HostDialogDriver::instance().answerNext([&](QWidget* d) {
        auto* dialog = qobject_cast<QColorDialog*>(d);
        // A failed assertion leaves only this lambda, not the test around it.
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->parentWidget(), &parent);
        EXPECT_EQ(dialog->currentColor(), QColor(160, 120, 80));
        // Differs from the colour the dialog opened on, so the final check proves that the choice
        // made in the dialog is returned.
        dialog->setCurrentColor(QColor(1, 2, 3));
        HostDialogActions::accept(d);
    });
    EXPECT_TRUE(hostGetRgbColor(color, &parent));
    EXPECT_EQ(color, QColor(1, 2, 3));
}
