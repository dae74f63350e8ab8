#pragma once

#include "core/ProjectContext.h"
#include "measures/BaseMeasure.h"
#include "measures/InspectionRecord.h"
#include "measures/MeasureLookups.h"

#include <QDialog>
#include <QMap>
#include <QString>
#include <QVector>
#include <functional>
#include <libpq-fe.h>
#include <memory>
#include <type_traits>
#include <utility>

class QWidget;

// What each element kind gives the measurement and inspection managers. A
// kind registers itself with one line from its own folder when the module
// loads; the managers never name the kinds' classes, and a kind that did not
// register is not offered by them.
namespace kindmanagers {

// The values the measurement export reads from a loaded measurement.
struct MeasureValues
{
    QString deviceSerial;
    QVector<double> values;        // dm: elevation; rp: elevation, precision; ggs: water level
    double airTemperature = 0;     // ts
    QMap<double, double> series;   // ts: depth -> temperature, depths ascending
};

// A kind's inspection sheet record as the managers call it.
class ManagedSheet
{
public:
    virtual ~ManagedSheet() = default;
    // Element id, cycle id, sheet id, element name and cycleCaption.
    virtual InspectionRecord& base() = 0;
    virtual QString stateId() const = 0;
    // True when the sheet was read, false when no row has that id; refused, why.
    virtual RowsRead<bool> read(int inspectId) = 0;
    virtual RowsRead<ReadDone> loadElementName(int elementId) = 0;
    // True when the record's element has a sheet in the cycle (takes its id),
    // false when it has none; refused, why.
    virtual RowsRead<bool> findInCycle(int cycleId) = 0;
    // False, with why in words naming who holds the table, when the statement was refused.
    [[nodiscard]] virtual bool insert(QString* error) = 0;
    [[nodiscard]] virtual bool update(QString* error) = 0;
    [[nodiscard]] virtual bool remove(QString* error) = 0;
    // Writes the record's photograph over its stored row: nothing without one.
    [[nodiscard]] virtual bool savePhoto(QString* error) = 0;
};

// A kind's sheet dialog, with the record it edits.
class ManagedSheetDialog
{
public:
    virtual ~ManagedSheetDialog() = default;
    virtual QDialog* dialog() = 0;
    virtual ManagedSheet& sheet() = 0;
    // False when the sheet was not read: a refusal is said over the dialog's parent.
    [[nodiscard]] virtual bool loadInspection(int inspectId) = 0;
    // The common sheet of a whole cycle: the placeholder element -1, shown in
    // new-sheet mode with that state and that cycle (when listed) chosen. The
    // dialog then writes nothing.
    virtual void prepareTemplate(const QString& stateId, int cycleId) = 0;
};

struct KindManager
{
    // A measurement record of the kind on the shared lookup lists.
    std::function<std::unique_ptr<BaseMeasure>(const MeasureLookupSet&)> newMeasure;
    // Runs the kind's measurement dialog for that measurement; true when accepted.
    std::function<bool(QWidget* parent, int measId)> editMeasure;
    // The export's values of a record made by newMeasure.
    std::function<MeasureValues(const BaseMeasure&)> measureValues;
    std::function<std::unique_ptr<ManagedSheet>()> newSheet;
    std::function<std::unique_ptr<ManagedSheetDialog>(QWidget* parent)> newSheetDialog;
};

// Registers (or replaces) the kind of that prefix: "dm", "ts", "rp", "tss", "ggs", "tsg".
void registerKind(const QString& prefix, KindManager manager);
void unregisterKind(const QString& prefix);
// Null when the kind did not register.
const KindManager* findKind(const QString& prefix);

namespace detail {

template <class T, class = void> struct HasLastError : std::false_type {};
template <class T> struct HasLastError<T, std::void_t<decltype(std::declval<T&>().lastError)>> : std::true_type {};
template <class T, class = void> struct HasStateUnderscore : std::false_type {};
template <class T> struct HasStateUnderscore<T, std::void_t<decltype(std::declval<T&>().state_id)>> : std::true_type {};
template <class T, class = void> struct HasRecordCall : std::false_type {};
template <class T> struct HasRecordCall<T, std::void_t<decltype(std::declval<T&>().record())>> : std::true_type {};
template <class T, class = void> struct HasNewSheet : std::false_type {};
template <class T> struct HasNewSheet<T, std::void_t<decltype(std::declval<T&>().newSheet)>> : std::true_type {};
template <class T, class = void> struct HasSetStateId : std::false_type {};
template <class T>
struct HasSetStateId<T, std::void_t<decltype(std::declval<T&>().setStateId(std::declval<QString>()))>> : std::true_type {};
template <class T, class = void> struct HasSeriesMap : std::false_type {};
template <class T> struct HasSeriesMap<T, std::void_t<decltype(std::declval<const T&>().seriesMap())>> : std::true_type {};
template <class T, class = void> struct HasPrecision : std::false_type {};
template <class T> struct HasPrecision<T, std::void_t<decltype(std::declval<const T&>().precis)>> : std::true_type {};
template <class T, class = void> struct HasMeas : std::false_type {};
template <class T>
struct HasMeas<T, std::enable_if_t<std::is_same_v<std::decay_t<decltype(std::declval<const T&>().meas)>, double>>>
    : std::true_type {};

template <class R>
QString failureText(R& record)
{
    if constexpr (HasLastError<R>::value)
        return record.lastError;
    else
        return QString::fromUtf8(PQerrorMessage(projectContext().connection())).trimmed();
}

// The managers' view of a kind's sheet record (owned or the dialog's own).
template <class R>
class SheetAdapter : public ManagedSheet
{
public:
    SheetAdapter() : m_owned(std::make_unique<R>()), m_record(m_owned.get()) {}
    explicit SheetAdapter(R* record) : m_record(record) {}

    InspectionRecord& base() override { return *m_record; }
    QString stateId() const override
    {
        if constexpr (HasStateUnderscore<R>::value)
            return m_record->state_id;
        else
            return m_record->stateId;
    }
    RowsRead<bool> read(int inspectId) override { return m_record->read(inspectId); }
    RowsRead<ReadDone> loadElementName(int elementId) override { return m_record->loadElementName(elementId); }
    RowsRead<bool> findInCycle(int cycleId) override { return m_record->findInCycle(cycleId); }
    bool insert(QString* error) override
    {
        return written(
            [this](auto... e) -> decltype(std::declval<R&>().insert(e...)) { return m_record->insert(e...); }, error);
    }
    bool update(QString* error) override
    {
        return written(
            [this](auto... e) -> decltype(std::declval<R&>().update(e...)) { return m_record->update(e...); }, error);
    }
    bool remove(QString* error) override
    {
        return written(
            [this](auto... e) -> decltype(std::declval<R&>().remove(e...)) { return m_record->remove(e...); }, error);
    }
    bool savePhoto(QString* error) override
    {
        return m_record->photo.isNull() || m_record->savePhoto(m_record->spec().table, error);
    }

private:
    // A record's write that takes the error text is given it; the failure of one that does not is
    // told in failureText's words.
    template <class Write>
    bool written(Write write, QString* error)
    {
        if constexpr (std::is_invocable_v<Write, QString*>)
            return write(error);
        else
            return reported(write(), error);
    }
    bool reported(bool ok, QString* error)
    {
        if (!ok && error)
            *error = failureText(*m_record);
        return ok;
    }

    std::unique_ptr<R> m_owned;
    R* m_record;
};

template <class F>
auto& recordOf(F& form)
{
    if constexpr (HasRecordCall<F>::value) {
        return *form.record();
    } else if constexpr (std::is_pointer_v<std::decay_t<decltype(form.record)>>) {
        return *form.record;
    } else {
        return form.record;
    }
}

template <class F>
class SheetDialogAdapter : public ManagedSheetDialog
{
public:
    using Record = std::decay_t<decltype(recordOf(std::declval<F&>()))>;

    explicit SheetDialogAdapter(QWidget* parent)
        : m_form(std::make_unique<F>(parent)), m_sheet(&recordOf(*m_form))
    {
    }

    QDialog* dialog() override { return m_form.get(); }
    ManagedSheet& sheet() override { return m_sheet; }
    bool loadInspection(int inspectId) override { return m_form->loadInspection(inspectId); }
    void prepareTemplate(const QString& stateId, int cycleId) override
    {
        Record& record = recordOf(*m_form);
        record.elementId = -1;
        // The placeholder element has no row: no name to read.
        record.elementName.clear();
        if (cycleId > 0)
            record.cycleId = cycleId;
        m_form->showRecord();
        if constexpr (HasNewSheet<F>::value)
            m_form->newSheet = true;
        else
            m_form->isNewSheet = true;
        if constexpr (HasSetStateId<F>::value)
            m_form->setStateId(stateId);
        else
            m_form->selectState(stateId);
    }

private:
    std::unique_ptr<F> m_form;
    SheetAdapter<Record> m_sheet;
};

template <class M>
MeasureValues measureValuesOf(const BaseMeasure& record)
{
    const M& m = static_cast<const M&>(record);
    MeasureValues v;
    v.deviceSerial = m.deviceSerial;
    if constexpr (HasSeriesMap<M>::value) {
        v.airTemperature = m.airTemperature;
        v.series = m.seriesMap();
    } else if constexpr (HasPrecision<M>::value) {
        v.values = {m.meas, m.precis};
    } else if constexpr (HasMeas<M>::value) {
        v.values = {m.meas};
    }
    return v;
}

} // namespace detail

// The manager entry of a kind from its measurement record, measurement
// dialog, sheet record and sheet dialog, called by the names every kind uses.
template <class Measure, class MeasureDialog, class SheetRecord, class SheetForm>
KindManager makeKindManager()
{
    KindManager m;
    m.newMeasure = [](const MeasureLookupSet& lookups) -> std::unique_ptr<BaseMeasure> {
        return std::make_unique<Measure>(lookups);
    };
    m.editMeasure = [](QWidget* parent, int measId) {
        MeasureDialog dialog(parent);
        dialog.loadMeasure(measId);
        return dialog.exec() == QDialog::Accepted;
    };
    m.measureValues = &detail::measureValuesOf<Measure>;
    m.newSheet = []() -> std::unique_ptr<ManagedSheet> { return std::make_unique<detail::SheetAdapter<SheetRecord>>(); };
    m.newSheetDialog = [](QWidget* parent) -> std::unique_ptr<ManagedSheetDialog> {
        return std::make_unique<detail::SheetDialogAdapter<SheetForm>>(parent);
    };
    return m;
}

template <class Measure, class MeasureDialog, class SheetRecord, class SheetForm>
void registerStandardKind(const QString& prefix)
{
    registerKind(prefix, makeKindManager<Measure, MeasureDialog, SheetRecord, SheetForm>());
}

} // namespace kindmanagers

// Registers the managers' entries of every kind built into the module (the
// one list the module's load sequence calls).
void registerKindManagers();
