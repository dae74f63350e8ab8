#pragma once

#include "core/FormReadRefusal.h"
#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "elements/ElementFieldsWrite.h"
#include "measures/FieldNumber.h"

#include <QComboBox>
#include <QLineEdit>
#include <QString>
#include <QStringList>

// A stabiliser's own columns of its element row on a page or passport of the
// shared kind (`Page`): the burial depth e and the catalogue entry of its
// construction type, shown in a number field and a catalogue combo and
// written back with the row only.
template <class Page>
class TSGConstructionColumns : public Page
{
protected:
    using Page::Page;

    // The fields; the depth is shown with `decimals` decimals.
    void setConstructionFields(QLineEdit* depth, QComboBox* catalogue, int decimals)
    {
        m_depthField = depth;
        m_catalogueCombo = catalogue;
        m_decimals = decimals;
    }

    // Fills the catalogue combo from `query` (catalog_id, name, note by id),
    // each entry as `itemFormat` of its name and note with its id as data.
    // Refused, the combo is left as it was and the refusal is said over the
    // page, naming who holds the table: a combo without a current item then
    // stands for the stored entry, which a write keeps. False when refused.
    bool showCatalogue(const QString& query, const QString& itemFormat)
    {
        PGconn* conn = projectContext().connection();
        const sql::Result r = sql::exec(conn, query);
        if (const RowsRead<ReadDone> read = rowsReadOf(conn, r); !read) {
            sayFormReadRefused(this, QStringLiteral("Записи каталога типовых элементов ТСГ"), read.why());
            return false;
        }
        m_catalogueCombo->clear();
        for (int i = 0; i < r.rows(); ++i)
            m_catalogueCombo->addItem(itemFormat.arg(r.text(i, 1), r.text(i, 2)), r.toInt(i, 0));
        return true;
    }

    void showExtraColumns(const sql::Result& r, int first) override
    {
        // A depth not stored (NULL) shows empty and, left so, stays unstored.
        m_e = r.toDouble(0, first, kMissingNumber);
        m_shownE = fieldNumberText(m_e, m_decimals);
        m_depthField->setText(m_shownE);
        m_catalogId = r.toInt(0, first + 1);
        // An entry no longer listed leaves no current item (the stored id is kept).
        m_catalogueCombo->setCurrentIndex(m_catalogueCombo->findData(m_catalogId));
    }

    bool readExtraValues(ElementFieldChanges* changes) override
    {
        if (!this->readNumber(m_depthField, m_shownE, m_e, m_newE))
            return false;
        // A combo without a current item stands for the loaded entry.
        m_newCatalogId = m_catalogueCombo->currentIndex() < 0 ? m_catalogId : m_catalogueCombo->currentData().toInt();
        if (m_newE.typed)
            changes->set(QStringLiteral("e"), m_newE.sql());
        changes->changed(QStringLiteral("catalog_id"), m_catalogId, m_newCatalogId);
        return true;
    }

    void keepExtraValues() override
    {
        m_e = m_newE.value;
        m_catalogId = m_newCatalogId;
    }

private:
    QLineEdit* m_depthField = nullptr;
    QComboBox* m_catalogueCombo = nullptr;
    int m_decimals = 4;
    double m_e = 0;
    QString m_shownE;
    int m_catalogId = -1;
    FieldNumber m_newE;
    int m_newCatalogId = -1;
};
