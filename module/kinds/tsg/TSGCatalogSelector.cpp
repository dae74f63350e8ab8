/*
 * Asks the user for a construction type and hands back its catalogue id. The dialog reads the
 * catalogue and fills its combo box while being constructed, so chooseTsgCatalogId can test for a
 * refused read or an empty list before showing a window. In both cases it prints the reason and
 * returns -1, the same result as a cancelled dialog.
 */
#include "kinds/tsg/TSGCatalogSelector.h"

#include "core/HostOutput.h"
#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "hostqt/qwinwidget.h"
#include "nrxhostgate/mainwnd.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TSGCatalogSelector::TSGCatalogSelector(QWidget* parent) : QDialog(parent)
{
    m_label = new QLabel(QStringLiteral("Тип СОУ"), this);
    m_label->setObjectName(QStringLiteral("label"));
    m_list = new QComboBox(this);
    m_list->setObjectName(QStringLiteral("CatalogList"));
    m_list->setMinimumWidth(250);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("OkBtn"));
    m_cancel = new QPushButton(QStringLiteral("Отмена"), this);
    m_cancel->setObjectName(QStringLiteral("CancelBTn"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addWidget(m_list);
    layout->addLayout(buttons);

    const RowsRead<ReadDone> read = readCatalog();
    // chooseTsgCatalogId takes a non-empty text here as the sign that the read was refused.
    m_unreadWhy = read.why();
    if (read)
        fillCatalogList();
    m_ok->setEnabled(m_list->count() > 0);
    setWindowTitle(QStringLiteral("Укажите тип конструкции СОУ"));
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ok, &QPushButton::clicked, this, &TSGCatalogSelector::onOkClicked);
}

RowsRead<ReadDone> TSGCatalogSelector::readCatalog()
{
    const sql::Result r = sql::exec(projectContext().connection(),
                                    QStringLiteral("select catalog_id,name,note from tsg_catalog order by catalog_id,name"));
    if (!r.tuplesOk())
        return RowsRead<ReadDone>::refusedBy(projectContext().connection(), r);
    // Reached only after a successful read, so a refusal leaves the previous map in place.
    m_catalog.clear();
    // Both texts go into one arg call, so a "%2" inside a name is not taken for a placeholder.
    // Name "A" with note "B" becomes "A (B)".
    for (int i = 0; i < r.rows(); ++i)
        m_catalog.insert(r.toInt(i, 0), QStringLiteral("%1 (%2)").arg(r.text(i, 1), r.text(i, 2)));
    return ReadDone();
}

void TSGCatalogSelector::fillCatalogList()
{
    m_list->clear();
    for (auto it = m_catalog.cbegin(); it != m_catalog.cend(); ++it)
        m_list->addItem(it.value(), it.key());
    // Preselects the project's current type; if it is not in the list, the combo box stays on the
    // entry it chose itself.
    const int current = m_list->findData(projectContext().currentTsgCatalogId());
    if (current >= 0)
        m_list->setCurrentIndex(current);
}

bool TSGCatalogSelector::isEmpty() const
{
    return m_list->count() == 0;
}

void TSGCatalogSelector::onOkClicked()
{
    if (m_list->currentIndex() < 0)
        return;  // an empty list has nothing to choose
    // Set before accept, because the caller reads it once exec returns.
    catalogId = m_list->currentData().toInt();
    accept();
}

int chooseTsgCatalogId()
{
    QWinWidget wrapper(ndsw_ncadMainWnd());
    wrapper.showCentered();
    TSGCatalogSelector* selector = new TSGCatalogSelector(&wrapper);
    // An empty list leaves nothing to choose: the user is told why, rather than shown a window
    // that can only be cancelled.
    if (!selector->unreadWhy().isEmpty()) {
        // Copied out before the selector that supplies it is deleted.
        const QString why = selector->unreadWhy();
        delete selector;
        hostPrint(QStringLiteral("\nТСГ не вставлены: каталог типовых элементов не прочитан из базы данных: %1.\n")
                      .arg(why));
        return -1;
    }
    if (selector->isEmpty()) {
        delete selector;
        hostPrint(QStringLiteral("\nТСГ не вставлены: в каталоге нет ни одного типового элемента. Добавьте его "
                                 "командой VELKA_TSG_CATALOG и повторите вставку.\n"));
        return -1;
    }
    // The id is read before the selector goes. Deleting the selector explicitly also detaches it
    // from wrapper, which would otherwise delete it as its child at the end of the function.
    const int id = selector->exec() == QDialog::Accepted ? selector->catalogId : -1;
    delete selector;
    return id;
}
