/*
 * Holds the form logic that import dialogs share: which separator is chosen, which file and
 * template are picked, and how the preview table looks and is filled. Both ways of reading the
 * separator go through checkedSeparator and differ in the custom field, which one switches on and
 * off with its button while the other only switches it on. No state is kept here; the callers pass
 * in their widgets and current values.
 */
#include "measures/ImportFormPieces.h"

#include "measures/MeasureFileLines.h"
#include "nrxhostgate/hostfiledialogs.h"
#include "core/WholeTexts.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>

namespace {

// Only the custom text passes through customText; the fixed separators and the fallback are
// returned as they are.
QString checkedSeparator(const SeparatorChoice& choice, const QString& current,
                         const std::function<QString(const QString&)>& customText)
{
    if (choice.semi->isChecked())
        return QStringLiteral(";");
    if (choice.comma->isChecked())
        return QStringLiteral(",");
    if (choice.tab->isChecked())
        return QStringLiteral("\t");
    if (choice.space->isChecked())
        return QStringLiteral(" ");
    if (choice.custom->isChecked())
        return customText(choice.customValue->text());
    return current;
}

} // namespace

QString chosenSeparator(const SeparatorChoice& choice, const QString& current)
{
    choice.customValue->setEnabled(choice.custom->isChecked());
    return checkedSeparator(choice, current, [](const QString& text) { return text; });
}

QString showDefaultSeparator(const SeparatorChoice& choice)
{
    choice.semi->setChecked(true);
    choice.customValue->setEnabled(false);
    return QStringLiteral(";");
}

QString chosenSeparatorKeepingField(const SeparatorChoice& choice, const QString& current,
                                    const std::function<QString(const QString&)>& customText)
{
    if (choice.custom->isChecked())
        choice.customValue->setEnabled(true);
    return checkedSeparator(choice, current, customText);
}

QString chooseMeasureFile(QWidget* parent, const QStringList& templateNames, int* templateIndex)
{
    // value gives an empty string, not a failure, when the index is out of range.
    QString selected = templateNames.value(*templateIndex);
    const QString path = hostGetOpenFileName(parent, QString(), QString(), templateNames.join(QStringLiteral(";;")),
                                             &selected);
    // indexOf gives -1 for a filter that is not in the list, and qMax turns that into 0.
    if (!path.isEmpty())
        *templateIndex = qMax(0, templateNames.indexOf(selected));
    return path;
}

void setupPreviewView(QTableView* view, int columnWidth)
{
    view->verticalHeader()->hide();
    view->horizontalHeader()->setStretchLastSection(true);
    view->horizontalHeader()->setDefaultSectionSize(columnWidth);
    keepHeaderTitlesWhole(view->horizontalHeader());
    view->setSortingEnabled(true);
    view->setAlternatingRowColors(false);
    view->setSelectionMode(QAbstractItemView::NoSelection);
}

QString comboTextOf(const QComboBox* combo, int id)
{
    // findData gives -1 when no entry carries the id.
    const int i = combo->findData(id);
    return i < 0 ? QString() : combo->itemText(i);
}

void appendTextRows(QStandardItemModel* model, const QVector<QStringList>& rows)
{
    for (const QStringList& row : rows) {
        QList<QStandardItem*> items;
        for (const QString& text : row)
            items << new QStandardItem(text);
        // The model takes ownership of the items and widens itself when a row has more cells than
        // it has columns, so rows may differ in length.
        model->appendRow(items);
    }
}
