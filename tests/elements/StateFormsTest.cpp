/*
 * Checks three things about element states: the SQL condition built from a set of chosen states,
 * the dialog that creates or edits one state row, and the dialog that ticks the states to filter
 * by. The row dialog is driven through its named child widgets, and the result is read back from
 * the database with plain SQL. The filter dialog works on the process-wide project context
 * instead, so its test fills that context, clicks through one form and puts the old values back.
 */
#include "ElementDbFixture.h"

#include "core/ProjectContext.h"
#include "elements/StateFilterForm.h"
#include "elements/StateFilterText.h"
#include "elements/StateForm.h"
#include "nrxhostgate/colordialogs.h"
#include "support/HostTranscript.h"

#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <QValidator>
#include <gtest/gtest.h>

// Both styles give the same condition and differ in their blanks, which are compared exactly: the
// map dialog style pads inside the brackets and ends with a blank, the listing style does neither.
// An empty set gives empty text, so nothing is appended to a query when no state is chosen.
TEST(StateFilterText, BothFormsForNoneOneAndTwoStates)
{
    const QMap<QString, QString> none;
    const QMap<QString, QString> one{{"exist", "Существующий"}};
    // Written with "lost" first on purpose: QMap iterates in key order, so the expected texts name
    // 'exist' before 'lost'.
    const QMap<QString, QString> two{{"lost", "Утрачен"}, {"exist", "Существующий"}};
    struct Case
    {
        QMap<QString, QString> filter;
        QString map, listing;
    };
    // In the last row the id a'b must come out as 'a''b': the quote is doubled so that it stays
    // inside the SQL literal.
    const std::vector<Case> cases = {
        {none, "", ""},
        {one, " and ( state_id='exist' ) ", " and (state_id='exist')"},
        {two, " and ( state_id='exist'  or  state_id='lost' ) ", " and (state_id='exist' or state_id='lost')"},
        {{{"a'b", "x"}}, " and ( state_id='a''b' ) ", " and (state_id='a''b')"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stateFilterText(c.filter, StateFilterStyle::MapDialog, nullptr), c.map);
        EXPECT_EQ(stateFilterText(c.filter, StateFilterStyle::PositionListing, nullptr), c.listing);
    }
}

namespace {

class StateFormTest : public ElementDbFixture
{
protected:
    // Joins the three columns with bars so that one comparison covers the whole row. concat_ws
    // skips nulls, so a null note would show as a missing part, not as an empty one.
    QString stateRow(const QString& id) { return db().scalar(QStringLiteral("select concat_ws('|', state_id, note, colorindex) from states where state_id = '%1'").arg(id)); }
};

} // namespace

// The blocks depend on each other in order: the first creates the row "stateid", the second edits
// it, the third shows that cancelling leaves the edited row alone. Each block builds a new form,
// so no widget state carries over.
TEST_F(StateFormTest, NewLoadColourAndCancel)
{
    {
        // Before newState() or loadState() the form is inert: the id is locked and the colour
        // button has no index.
        StateForm form;
        auto* id = form.findChild<QLineEdit*>("StateID");
        auto* color = form.findChild<QPushButton*>("ColorIndex");
        EXPECT_EQ(form.windowTitle(), "StateForm");
        EXPECT_EQ(form.size(), QSize(256, 152));
        EXPECT_FALSE(id->isEnabled());
        EXPECT_EQ(color->text(), "");
        EXPECT_EQ(color->styleSheet(), "background-color: rgb(255, 255, 255); border: 0px;");
        EXPECT_EQ(form.findChild<QPushButton*>("CancelBtn")->text(), QStringLiteral(" Отмена"));
        form.newState();
        EXPECT_TRUE(id->isEnabled());
        EXPECT_EQ(color->text(), "7");
        // The id takes Latin letters and digits only.
        id->clear();
        // The keys are sent one at a time, so the validator drops the dash, the underscore and the
        // blank and the digit after them still arrives.
        QTest::keyClicks(id, QStringLiteral("ab-_ 1"));
        EXPECT_EQ(id->text(), "ab1");
        // validate() takes the text and the cursor position by non-const reference, hence the two
        // named variables.
        QString cyrillic = QStringLiteral("Я");
        int at = 0;
        EXPECT_EQ(id->validator()->validate(cyrillic, at), QValidator::Invalid);
        id->setText("stateid");
        form.findChild<QPushButton*>("OkBtn")->click();
        EXPECT_EQ(form.result(), QDialog::Accepted);
    }
    // The note and the colour were never touched, so the defaults shown by the form are what got
    // stored.
    EXPECT_EQ(stateRow("stateid"), QStringLiteral("stateid|Описание|7"));

    // An existing state: only its note and colour change; hostile notes are stored as typed.
    HostColorAnswers::instance().clear();
    // The quote would end an SQL literal, the backslash could be read as an escape, and %1 would
    // be filled by a later arg() if the note were pasted into the statement text.
    const QString note = QStringLiteral("O'Brien \\ %1 ); drop table states; --");
    {
        StateForm form;
        ASSERT_TRUE(form.loadState("stateid"));
        auto* color = form.findChild<QPushButton*>("ColorIndex");
        EXPECT_FALSE(form.findChild<QLineEdit*>("StateID")->isEnabled());
        EXPECT_EQ(form.findChild<QLineEdit*>("Note")->text(), QStringLiteral("Описание"));
        // Answers are queued before the click that opens the colour dialog. A cancelled dialog
        // keeps index 7; the next answer, 3, changes both the text and the background.
        HostColorAnswers::instance().pushCancel();
        color->click();
        EXPECT_EQ(color->text(), "7");
        HostColorAnswers::instance().pushIndex(3);
        color->click();
        EXPECT_EQ(color->text(), "3");
        EXPECT_EQ(color->styleSheet(), "background-color: rgb(0, 255, 0); border: 0px;");
        form.findChild<QLineEdit*>("Note")->setText(note);
        form.findChild<QPushButton*>("OkBtn")->click();
    }
    // arg() does not rescan the text it puts in, so the %1 inside the note survives in the
    // expected string.
    EXPECT_EQ(stateRow("stateid"), QStringLiteral("stateid|%1|3").arg(note));

    // Cancel writes nothing.
    {
        StateForm form;
        ASSERT_TRUE(form.loadState("stateid"));
        form.findChild<QLineEdit*>("Note")->setText("changed");
        form.findChild<QPushButton*>("CancelBtn")->click();
        EXPECT_EQ(form.result(), QDialog::Rejected);
    }
    EXPECT_EQ(stateRow("stateid"), QStringLiteral("stateid|%1|3").arg(note));

    // A missing state shows the defaults; an id that exists is refused by the server, reported, and accepted.
    {
        StateForm form;
        // loadState() returns true for an id with no row too, so its result does not tell a loaded
        // state from a missing one.
        ASSERT_TRUE(form.loadState("nosuch"));
        EXPECT_EQ(form.findChild<QLineEdit*>("StateID")->text(), "stateid");
        EXPECT_EQ(form.findChild<QLineEdit*>("Note")->text(), QStringLiteral("Описание"));
        EXPECT_EQ(form.findChild<QPushButton*>("ColorIndex")->text(), "7");
        form.newState();
        form.findChild<QLineEdit*>("StateID")->setText("exist");
        HostTranscript out;
        form.findChild<QPushButton*>("OkBtn")->click();
        // The dialog closes as accepted although the write was refused, so its result does not
        // prove that a row was stored; the transcript carries the error.
        EXPECT_EQ(form.result(), QDialog::Accepted);
        EXPECT_TRUE(out.text().startsWith(QStringLiteral("Ошибка записи в базу данных:\n"))) << out.text().toStdString();
    }
    EXPECT_EQ(stateRow("exist"), QStringLiteral("exist|Существующий|5"));
}

TEST(StateFilterForm, TicksCancelAndStatesNoLongerCached)
{
    ProjectContext& ctx = projectContext();
    const auto keptNotes = ctx.StateNotes;
    const auto keptFilter = ctx.StateFilter;
    // The notes start with Б, Я and В so that sorting by note would give lost, broken, exist. The
    // order expected below, broken, exist, lost, can come from the ids alone.
    ctx.StateNotes = {{"lost", "Б утрачен"}, {"exist", "Я существующий"}, {"broken", "В разрушен"}};
    // "gone" has no entry in the notes: it gets no row in the list, yet it stays in the filter
    // until OK is clicked.
    ctx.StateFilter = {{"lost", "Б утрачен"}, {"gone", "Удален"}};
    {
        StateFilterForm form;
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Состояние элементов"));
        QStandardItemModel* m = form.model();
        ASSERT_EQ(m->rowCount(), 3);
        // The id travels in the item's UserRole data, since the visible text is the note.
        const QStringList ids = {m->item(0)->data(Qt::UserRole).toString(), m->item(1)->data(Qt::UserRole).toString(),
                                 m->item(2)->data(Qt::UserRole).toString()};
        EXPECT_EQ(ids, (QStringList{"broken", "exist", "lost"}));
        EXPECT_EQ(m->item(0)->text(), QStringLiteral("В разрушен"));
        EXPECT_EQ(m->item(2)->checkState(), Qt::Checked);
        EXPECT_EQ(m->item(0)->checkState(), Qt::Unchecked);
        EXPECT_FALSE(m->item(0)->isEditable());

        // Cancel keeps both selections; the ticks stay as the user left them.
        m->item(1)->setCheckState(Qt::Checked);
        // The form object outlives Cancel and is used again below, so the tick set on row 1 still
        // counts when OK is clicked.
        form.findChild<QPushButton*>("CancelBtn")->click();
        EXPECT_EQ(form.selectedStates(), (QMap<QString, QString>{{"lost", "Б утрачен"}, {"gone", "Удален"}}));
        EXPECT_EQ(ctx.StateFilter, (QMap<QString, QString>{{"lost", "Б утрачен"}, {"gone", "Удален"}}));
        EXPECT_EQ(m->item(1)->checkState(), Qt::Checked);

        // OK takes the ticked rows; a state no longer cached drops out.
        form.findChild<QPushButton*>("OkBtn")->click();
        EXPECT_EQ(form.result(), QDialog::Accepted);
        const QMap<QString, QString> expected{{"exist", "Я существующий"}, {"lost", "Б утрачен"}};
        EXPECT_EQ(form.selectedStates(), expected);
        EXPECT_EQ(ctx.StateFilter, expected);

        // Nothing ticked: an empty filter.
        for (int row = 0; row < m->rowCount(); ++row)
            m->item(row)->setCheckState(Qt::Unchecked);
        form.findChild<QPushButton*>("OkBtn")->click();
        EXPECT_TRUE(ctx.StateFilter.isEmpty());
    }
    // The context is shared by the whole process, so the values are put back for whatever runs
    // next.
    ctx.StateNotes = keptNotes;
    ctx.StateFilter = keptFilter;
}
