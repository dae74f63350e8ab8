// Every date field of every form takes a whole date typed wherever the cursor
// stood (a click inside the year too), refuses an impossible one on every way
// out (Enter, a click on the dialog's button, Tab) without storing the date
// shown before, and takes a day the local clock makes awkward in every zone.

#include "core/DateTypedWhole.h"

#include "support/FormDateFields.h"
#include "support/AwkwardDays.h"

#include <QApplication>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A form's date field as the form makes it, in a dialog with a field before
// it and a "Сохранить" button that reads the day and time shown.
struct FieldDialog
{
    QDialog dialog;
    QDateTimeEdit* editor;
    QLineEdit* previous;
    QPushButton* save;
    QLineEdit* text = nullptr;
    QDate savedDate;
    QTime savedTime;
    int saves = 0;

    FieldDialog(const FormDateField& field, const QDateTime& shown)
    {
        editor = field.widgetClass == QLatin1String("QDateEdit") ? new QDateEdit : new QDateTimeEdit;
        if (!field.displayFormat.isEmpty())
            editor->setDisplayFormat(field.displayFormat);
        auto* layout = new QVBoxLayout(&dialog);
        previous = new QLineEdit(&dialog);
        layout->addWidget(previous);
        editor->setParent(&dialog);
        layout->addWidget(editor);
        save = new QPushButton(QStringLiteral("Сохранить"), &dialog);
        layout->addWidget(save);
        QObject::connect(save, &QPushButton::clicked, [this] {
            savedDate = editor->date();
            savedTime = editor->time();
            ++saves;
        });
        // The audit log's period is an instant of the local clock; every
        // other date field holds a calendar date.
        if (field.form == QLatin1String("AuditLogViewerForm.ui"))
            setUpInstantEditor(editor);
        else
            setUpDateEditor(editor);
        editor->setDate(shown.date());
        editor->setTime(shown.time());
        dialog.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        QApplication::setActiveWindow(&dialog);
        editor->setFocus();
        text = editor->findChild<QLineEdit*>();
    }

    // A click just after the character before the position of the text shown.
    void clickAt(int position)
    {
        const QString shown = text->text();
        QTest::mouseClick(text, Qt::LeftButton, {},
                          QPoint(4 + text->fontMetrics().horizontalAdvance(shown.left(position)) + 1, text->height() / 2));
    }
    void clickInsideTheYear() { clickAt(text->text().lastIndexOf(QLatin1Char('.')) + 3); }
    void selectAll() { QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier); }
    void type(const char* keys) { QTest::keyClicks(QApplication::focusWidget(), QString::fromUtf8(keys)); }
};

class DateFields : public ::testing::Test
{
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }  // as the host runs
    void TearDown() override { QLocale::setDefault(m_kept); }
    const QVector<FormDateField> m_fields = formDateFields();
    const QDateTime m_before{QDate(2028, 4, 1), QTime(10, 15)};

private:
    QLocale m_kept;
};

QString trace(const FormDateField& field, const char* what)
{
    return QStringLiteral("%1 %2: %3").arg(field.form, field.name, QString::fromUtf8(what));
}

} // namespace

TEST_F(DateFields, AWholeDateTypedAfterAClickInsideTheYearIsTakenWhole)
{
    ASSERT_GE(m_fields.size(), 10);
    for (const FormDateField& field : m_fields) {
        for (const auto& c : {std::make_pair("20.12.2025", QDate(2025, 12, 20)), std::make_pair("31.07.2025", QDate(2025, 7, 31))}) {
            SCOPED_TRACE(trace(field, c.first).toStdString());
            FieldDialog d(field, m_before);
            d.clickInsideTheYear();
            d.type(c.first);
            QTest::mouseClick(d.save, Qt::LeftButton);
            EXPECT_EQ(d.saves, 1);
            EXPECT_EQ(d.savedDate, c.second) << "shown " << d.text->text().toStdString();
            if (field.widgetClass == QLatin1String("QDateTimeEdit")) {
                EXPECT_EQ(d.savedTime, QTime(10, 15));
            }
        }
    }
}

// An impossible date is refused however the field is left: the date shown
// before is never saved in its place, and the field says why.
TEST_F(DateFields, AnImpossibleDateIsRefusedOnEveryWayOut)
{
    enum class Out { Enter, SaveClicked, Tab };
    for (const FormDateField& field : m_fields) {
        for (const Out out : {Out::Enter, Out::SaveClicked, Out::Tab}) {
            for (const bool inYear : {false, true}) {
                SCOPED_TRACE(trace(field, "31.04.2028").toStdString() + " way out " + std::to_string(int(out))
                             + (inYear ? " after a click inside the year" : " over the selected date"));
                FieldDialog d(field, m_before);
                if (inYear)
                    d.clickInsideTheYear();
                else
                    d.selectAll();
                d.type("31.04.2028");
                if (out == Out::Enter)
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                else if (out == Out::SaveClicked)
                    QTest::mouseClick(d.save, Qt::LeftButton);
                else
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                EXPECT_EQ(d.saves, 0);
                EXPECT_EQ(d.editor->date(), m_before.date());
                EXPECT_EQ(d.editor->toolTip(), refusedTypedDateText(QStringLiteral("31.04.2028")));
                if (out == Out::Tab) {
                    EXPECT_TRUE(d.editor->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == d.editor);
                }
                // The click after the refusal, the date shown, saves it.
                QTest::mouseClick(d.save, Qt::LeftButton);
                EXPECT_EQ(d.saves, 1);
                EXPECT_EQ(d.savedDate, m_before.date());
            }
        }
    }
}

// In a zone whose midnight is skipped on the day, and on the European DST
// days, every field shows, takes and saves the day typed.
TEST_F(DateFields, EveryFieldTakesTheDayInEveryZone)
{
    for (const localzone::Day& z : localzone::awkwardDays()) {
        const velkatest::ScopedTimeZone zone(z.zone);
        for (const FormDateField& field : m_fields) {
            SCOPED_TRACE((trace(field, z.zone) + z.day.toString(QStringLiteral(" dd.MM.yyyy"))).toStdString());
            // Shown as loaded from the database, saved unchanged.
            FieldDialog shown(field, QDateTime(z.day, QTime(0, 0), Qt::UTC));
            QTest::mouseClick(shown.save, Qt::LeftButton);
            if (field.form != QLatin1String("AuditLogViewerForm.ui")) {
                EXPECT_EQ(shown.savedDate, z.day);
            }
            // Typed whole over another date.
            FieldDialog typed(field, m_before);
            typed.selectAll();
            typed.type(z.day.toString(QStringLiteral("dd.MM.yyyy")).toUtf8().constData());
            QTest::mouseClick(typed.save, Qt::LeftButton);
            EXPECT_EQ(typed.savedDate, z.day);
        }
    }
}
