#pragma once

#include "core/FormReadRefusal.h"
#include "elements/ElementKinds.h"
#include "elements/ElementRecord.h"
#include "measures/ElementViewHelpers.h"
#include "nrxdbgate/NcDbObjectId.h"

#include <QList>
#include <QPoint>
#include <QString>
#include <QWidget>

class ElementFieldChanges;
class ElementPassportDialog;
class KindMeasure;
struct MeasureLookupSet;
struct FieldNumber;
class MeasureEditDialog;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStandardItemModel;
class QTableView;
namespace sql { class Result; }

// The widgets every kind's inspector page has, by their object names.
struct InspectorPageWidgets
{
    QLabel* element_id;
    QLineEdit* Name;
    QComboBox *PositionCombo, *TypeCombo, *StateCombo;
    QLineEdit *CoordX, *CoordY, *CoordZ, *HeightGround;
    QPushButton *MeasDetailBTN, *ApplyBtn;
    QTableView* MeasTable;
};

template <class Form>
InspectorPageWidgets inspectorPageWidgetsOf(Form& f)
{
    return {f.element_id, f.Name, f.PositionCombo, f.TypeCombo, f.StateCombo, f.CoordX, f.CoordY,
            f.CoordZ, f.HeightGround, f.MeasDetailBTN, f.ApplyBtn, f.MeasTable};
}

// What one kind's page differs in.
struct InspectorPageKind
{
    QString title;
    QString elementTable;
    QString typesTable;
    QString measTable;
    ElementFamily family = ElementFamily::None;
    // type_id, element_name, state_id, position_id, x,y,z,h, the kind's own columns, row_version; $1 the id
    QString loadQuery;
    QString measuresQuery;  // meas_id; %1 the id
    QString namesQuery;     // every element name of the kind's table

    // What a kind older than the shared page says its own way.
    QString measKey = QStringLiteral("meas_id");  // the measurement table's key
    // The fields show the written numbers again (3 decimals) after a write.
    bool reshowWrittenNumbers = false;
    QString nameCheckFailed = QStringLiteral("Элемент не обновлен:\n%1");    // %1 why the names were not read
    QString nameTaken = QStringLiteral("Изменяемое имя '%1' уже есть в базе");  // %1 the name
    QString typeRefused = QStringLiteral("Тип \"%1\" нельзя применить к элементу");  // %1 the type shown
    QString updateFailed = QStringLiteral("Элемент не обновлен:\n%2");  // %1 the name, %2 the server's message
};

// The tables and statements of a kind whose tables are named after its code
// ("ggs" -> ggs_elements, ggs_types, ggs_meas); the title is the kind's (an
// empty one keeps the form's own).
InspectorPageKind inspectorTablesOf(const QString& code, ElementFamily family);

// The object inspector's page of one element: its row, written back to the
// database and then to its block reference, its measurements, and the way to
// its passport and the measurement edit dialog. The palette constructs it,
// loads the element and assigns `elementRecord` and `blockId`.
class ElementInspectorPage : public QWidget
{
    Q_OBJECT
public:
    ~ElementInspectorPage() override;

    // Fills the page; false (nothing changed) when the id has no row. False
    // too when the read was refused: the page then leaves nothing editable,
    // says why over itself naming who holds the table, and Apply refuses,
    // saying it again (a write from a page not read would put its blanks over
    // the stored values).
    bool loadElement(int elementId);
    bool loadMeasures();
    // The element shown, -1 before a load succeeded.
    int elementId() const { return m_elementId; }
    // The kind's measurement table.
    const QString& measTable() const { return m_kind.measTable; }

    QStandardItemModel* measuresModel() const { return m_model; }

    ElementRecord elementRecord;
    NcDbObjectId blockId;

public slots:
    // True when the row (and then the block) was written.
    bool applyChanges();
    void openPassport();
    void editMeasure();
    void deleteMeasure();
    void showMeasuresMenu(const QPoint& pos);

protected:
    ElementInspectorPage(const InspectorPageKind& kind, QWidget* parent);
    void setupPage(const InspectorPageWidgets& widgets);

    // A record that shares the lists read once for the whole table.
    virtual KindMeasure* makeMeasure(const MeasureLookupSet& lookups) const = 0;
    // Runs the kind's measurement dialog centred over the host's main window; true after "OK".
    virtual bool runEditDialog(int measId) = 0;
    virtual ElementPassportDialog* makePassport(QWidget* parent) = 0;

    // A kind with columns of its own after h (the load query's, from `first` on)
    // shows them, adds those the user changed to the fields to write (false
    // refuses the apply before anything is written) and keeps them once the
    // row was written. They go into the row only, never into the block.
    virtual void showExtraColumns(const sql::Result& row, int first) { Q_UNUSED(row) Q_UNUSED(first) }
    virtual bool readExtraValues(ElementFieldChanges* changes) { Q_UNUSED(changes) return true; }
    virtual void keepExtraValues() {}
    [[nodiscard]] virtual bool readNumber(QLineEdit* field, const QString& shown, double stored, FieldNumber& value);

private:
    int currentMeasureId() const;
    void warn(const QString& text);

    InspectorPageKind m_kind;
    InspectorPageWidgets w{};
    int m_elementId = -1;
    StoredElementFields m_stored;
    FormRowsRead m_lists{QStringLiteral("Списки типов и позиций")};
    FormRowsRead m_row{QStringLiteral("Данные элемента")};
    QString m_shownX, m_shownY, m_shownZ, m_shownH;
    QStandardItemModel* m_model = nullptr;
    QList<KindMeasure*> m_records;
    QMenu* m_menu = nullptr;
};
