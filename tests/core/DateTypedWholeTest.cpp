// A date typed whole over the selected text of a date editor is taken whole
// or visibly refused, in every date editor of the module.

#include "core/DateTypedWhole.h"

#include "support/FormDateFields.h"
#include "support/QtPrinting.h"

#include <QApplication>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

TEST(DateTypedWhole, TheTextReadsAsOneDate)
{
    const QTime kept(9, 30);
    const struct {
        const char* typed;
        const char* format;
        QDateTime read;
    } cases[] = {
        {"30.09.2024", "dd.MM.yyyy", QDateTime(QDate(2024, 9, 30), QTime(0, 0))},
        {"5.3.2024", "dd.MM.yyyy", QDateTime(QDate(2024, 3, 5), QTime(0, 0))},
        {"31/03/24", "dd.MM.yyyy", QDateTime(QDate(2024, 3, 31), QTime(0, 0))},
        {"31-12-2023", "dd.MM.yyyy", QDateTime(QDate(2023, 12, 31), QTime(0, 0))},
        {"30.09.2024", "dd.MM.yyyy H:mm", QDateTime(QDate(2024, 9, 30), kept)},
        {"30.09.2024 14:05", "dd.MM.yyyy H:mm", QDateTime(QDate(2024, 9, 30), QTime(14, 5))},
        {"2024-03-15", "yyyy-MM-dd", QDateTime(QDate(2024, 3, 15), QTime(0, 0))},
        {"31.02.2024", "dd.MM.yyyy", QDateTime()},
        {"29.02.2023", "dd.MM.yyyy", QDateTime()},
        {"30.09", "dd.MM.yyyy", QDateTime()},
        {"30.09.2024 14:05", "dd.MM.yyyy", QDateTime()},
        {"30.09.2024 25:00", "dd.MM.yyyy H:mm", QDateTime()},
        {"", "dd.MM.yyyy", QDateTime()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readTypedDate(QString::fromUtf8(c.typed), QString::fromUtf8(c.format), kept), c.read) << c.typed;
}

namespace {

// A dialog like the cycle editor: a date editor set up as the module's, and a
// default button that reads it.
struct DateDialog {
    QDialog dialog;
    QDateTimeEdit* editor;
    QPushButton* save;
    QDateTime saved;

    explicit DateDialog(QDateTimeEdit* e) : editor(e)
    {
        auto* layout = new QVBoxLayout(&dialog);
        editor->setParent(&dialog);
        layout->addWidget(editor);
        save = new QPushButton(QStringLiteral("Сохранить"), &dialog);
        save->setDefault(true);
        layout->addWidget(save);
        // The day and time shown, whatever the editor's time spec.
        QObject::connect(save, &QPushButton::clicked, [this] { saved = QDateTime(editor->date(), editor->time()); });
        setUpDateEditor(editor);
        dialog.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        QApplication::setActiveWindow(&dialog);
        editor->setFocus();
    }

    // Ctrl+A, then the text typed as keys, to the widget that has the focus.
    void typeWhole(const QString& text)
    {
        QWidget* focused = QApplication::focusWidget() ? QApplication::focusWidget() : editor;
        QTest::keyClick(focused, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(focused, text);
    }
};

QDateEdit* dateEditor(const QDate& date)
{
    auto* e = new QDateEdit;
    e->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    e->setDate(date);
    return e;
}

} // namespace

// Typed over the selected date and saved with Enter, a click on the button, or Tab.
TEST(DateTypedWhole, ADateTypedOverTheSelectedDateIsTakenWhole)
{
    for (const QDate& before : {QDate(2024, 9, 1), QDate(2024, 2, 10), QDate(2024, 3, 15)}) {
        for (const char* typed : {"30.09.2024", "31.03.2024", "5.3.2024", "29.02.2024"}) {
            for (const int end : {0, 1, 2}) {
                SCOPED_TRACE(QStringLiteral("%1 over %2, end %3").arg(typed, before.toString("dd.MM.yyyy")).arg(end).toStdString());
                DateDialog d(dateEditor(before));
                d.typeWhole(QString::fromUtf8(typed));
                if (end == 0)
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                else if (end == 1)
                    QTest::mouseClick(d.save, Qt::LeftButton);
                else
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                const QDate expected = readTypedDate(QString::fromUtf8(typed), QStringLiteral("dd.MM.yyyy"), QTime()).date();
                EXPECT_EQ(d.editor->date(), expected);
                EXPECT_EQ(d.editor->text(), expected.toString(QStringLiteral("dd.MM.yyyy")));
                if (end == 0)
                    EXPECT_EQ(d.saved.date(), expected);
            }
        }
    }
}

// A text that is no date is refused where it was typed: the date stays, the
// editor says why, and Enter does not save the old date as if it were taken.
TEST(DateTypedWhole, ATextThatIsNoDateIsRefusedVisibly)
{
    DateDialog d(dateEditor(QDate(2024, 3, 15)));
    d.typeWhole(QStringLiteral("31.02.2024"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(d.editor->date(), QDate(2024, 3, 15));
    EXPECT_EQ(d.editor->text(), QStringLiteral("15.03.2024"));
    EXPECT_FALSE(d.saved.isValid());
    EXPECT_EQ(d.editor->toolTip(), refusedTypedDateText(QStringLiteral("31.02.2024")));

    // Typed right afterwards, it is taken and the word goes.
    d.typeWhole(QStringLiteral("31.03.2024"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(d.saved.date(), QDate(2024, 3, 31));
    EXPECT_TRUE(d.editor->toolTip().isEmpty());

    // Backspace takes back a typed character; Esc gives the date back.
    d.typeWhole(QStringLiteral("01.04.20255"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(d.editor->date(), QDate(2025, 4, 1));
    d.editor->setFocus();
    d.typeWhole(QStringLiteral("02.05"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(d.editor->date(), QDate(2025, 4, 1));
}

// A date and time editor (a measurement's date) keeps its time for a date
// typed alone, and takes a time typed after the date.
TEST(DateTypedWhole, ADateTimeEditorTakesTheDateAndKeepsItsTime)
{
    auto* e = new QDateTimeEdit(QDateTime(QDate(2024, 9, 1), QTime(10, 15)));
    e->setDisplayFormat(QStringLiteral("dd.MM.yyyy H:mm"));
    DateDialog d(e);
    d.typeWhole(QStringLiteral("30.09.2024"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(d.saved, QDateTime(QDate(2024, 9, 30), QTime(10, 15)));
    d.typeWhole(QStringLiteral("01.10.2024 8:05"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(d.saved, QDateTime(QDate(2024, 10, 1), QTime(8, 5)));
}

namespace {

enum class Entry { SelectAll, ClickAtStart, DoubleClickOnDay, TabFromBefore, ClickOnMonth };

} // namespace

// Every date field of every form takes the date typed, however the field was
// entered: Ctrl+A, a click at its start, a double-click on the day, Tab from
// the field before; and a month typed after a click on the month changes the
// month alone. A text that is no date is refused.
TEST(DateTypedWhole, EveryFormsDateFieldTakesTheDateTypedHoweverEntered)
{
    const QLocale kept;
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));  // as the host runs
    const QVector<FormDateField> fields = formDateFields();
    ASSERT_GE(fields.size(), 10);
    const QDate before(2025, 4, 10);
    const struct {
        Entry entry;
        const char* typed;
        QDate expected;
    } cases[] = {
        {Entry::SelectAll, "10.08.2025", QDate(2025, 8, 10)},
        {Entry::ClickAtStart, "10.08.2025", QDate(2025, 8, 10)},
        {Entry::DoubleClickOnDay, "31.08.2025", QDate(2025, 8, 31)},
        {Entry::TabFromBefore, "30.09.2025", QDate(2025, 9, 30)},
        {Entry::TabFromBefore, "15.11.2025", QDate(2025, 11, 15)},
        {Entry::ClickOnMonth, "08", QDate(2025, 8, 10)},
        {Entry::DoubleClickOnDay, "15", QDate(2025, 4, 15)},
        {Entry::ClickAtStart, "31.02.2025", before},
    };
    for (const FormDateField& field : fields) {
        for (const auto& c : cases) {
            SCOPED_TRACE(QStringLiteral("%1 %2, entry %3, typed %4")
                             .arg(field.form, field.name)
                             .arg(int(c.entry))
                             .arg(QString::fromUtf8(c.typed))
                             .toStdString());
            QDateTimeEdit* editor = field.widgetClass == QLatin1String("QDateEdit") ? new QDateEdit : new QDateTimeEdit;
            if (!field.displayFormat.isEmpty())
                editor->setDisplayFormat(field.displayFormat);
            editor->setDateTime(QDateTime(before, QTime(10, 15)));
            DateDialog d(editor);
            auto* previous = new QLineEdit(&d.dialog);
            d.dialog.layout()->addWidget(previous);
            auto* text = editor->findChild<QLineEdit*>();
            ASSERT_NE(text, nullptr);
            const QString shown = text->text();
            // Inside the line edit's frame and margin, just after the character before the position.
            const auto pointAt = [&](int position) {
                return QPoint(4 + text->fontMetrics().horizontalAdvance(shown.left(position)) + 1, text->height() / 2);
            };
            switch (c.entry) {
            case Entry::SelectAll:
                QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
                break;
            case Entry::ClickAtStart:
                QTest::mouseClick(text, Qt::LeftButton, {}, pointAt(0));
                break;
            case Entry::DoubleClickOnDay:
                QTest::mouseDClick(text, Qt::LeftButton, {}, pointAt(1));
                break;
            case Entry::TabFromBefore:
                // Tab from the field before, as the dialog's focus chain gives it.
                previous->setFocus();
                editor->setFocus(Qt::TabFocusReason);
                break;
            case Entry::ClickOnMonth:
                QTest::mouseClick(text, Qt::LeftButton, {}, pointAt(shown.indexOf(QLatin1Char('.')) + 2));
                break;
            }
            QTest::keyClicks(QApplication::focusWidget(), QString::fromUtf8(c.typed));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            EXPECT_EQ(editor->date(), c.expected) << "shown " << text->text().toStdString();
            if (field.widgetClass == QLatin1String("QDateTimeEdit")) {
                EXPECT_EQ(editor->time(), QTime(10, 15));
            }
        }
    }
    QLocale::setDefault(kept);
}
