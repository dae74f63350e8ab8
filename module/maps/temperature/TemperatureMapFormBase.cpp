#include "maps/temperature/TemperatureMapFormBase.h"

#include "NrxDbGate.h"
#include "core/CsvText.h"
#include "core/HostOutput.h"
#include "core/ProjectContext.h"
#include "core/SaveFileName.h"
#include "elements/StateFilterForm.h"
#include "elements/StateFilterText.h"
#include "kinds/dm/DeformationPrediction.h"
#include "maps/MapDrawing.h"
#include "maps/temperature/TemperatureTexts.h"
#include "projects/ContourClass.h"
#include "projects/Position.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStandardItemModel>

#include <algorithm>
#include <memory>

TemperatureMapFormBase::TemperatureMapFormBase(QWidget* parent) : QDialog(parent) {}

TemperatureMapFormBase::~TemperatureMapFormBase()
{
    qDeleteAll(m_contours);
}

void TemperatureMapFormBase::initCommon()
{
    loadPositionContours();

    auto* boundLayer = widget<QComboBox>("BoundLayer");
    boundLayer->clear();
    boundLayer->addItem(QStringLiteral("Укажите слой"));
    boundLayer->addItems(drawingLayerNames());
    boundLayer->setCurrentIndex(0);
    boundLayer->setEnabled(false);
    widget<QLabel>("BoundStatus")->setText(QStringLiteral("Не загружена"));

    widget<QRadioButton>("DeepSampling")->setChecked(true);
    widget<QDoubleSpinBox>("DeepSpin")->setEnabled(true);
    widget<QDoubleSpinBox>("IntervalBegin")->setEnabled(false);
    widget<QDoubleSpinBox>("IntervalEnd")->setEnabled(false);
    widget<QCheckBox>("ToEndSamplihg")->setEnabled(false);
    m_boundaryLoaded = false;

    m_stateFilter = projectContext().stateFilter();
    updateStatesLabel();
    m_stateForm = new StateFilterForm(this);
}

void TemperatureMapFormBase::connectCommon()
{
    connect(widget<QPushButton>("CancelBtn"), &QPushButton::clicked, this, &QDialog::reject);
    connect(widget<QPushButton>("OkBtn"), &QPushButton::clicked, this, &TemperatureMapFormBase::onOk);
    for (const char* name : {"DeepSampling", "HSampling", "AverageSampling"})
        connect(widget<QRadioButton>(name), &QRadioButton::clicked, this, &TemperatureMapFormBase::onModeClicked);
    connect(widget<QCheckBox>("EndPoint"), &QCheckBox::clicked, this, &TemperatureMapFormBase::onModeClicked);
    const auto valueChanged = QOverload<double>::of(&QDoubleSpinBox::valueChanged);
    for (const char* name : {"DeepSpin", "IntervalBegin", "IntervalEnd"})
        connect(widget<QDoubleSpinBox>(name), valueChanged, this, [this] { recompute(); });
    connect(widget<QCheckBox>("ToEndSamplihg"), &QCheckBox::clicked, this, [this](bool checked) {
        widget<QDoubleSpinBox>("IntervalEnd")->setEnabled(!checked);
        selectWells();
    });
    for (const char* name : {"ByPosition", "ByDataBase"})
        connect(widget<QRadioButton>(name), &QRadioButton::clicked, this, [this] {
            m_byPosition = widget<QRadioButton>("ByPosition")->isChecked();
            selectWells();
        });
    connect(contourList(), QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &TemperatureMapFormBase::onContourChanged);
    connect(widget<QPushButton>("StateFilterBtn"), &QPushButton::clicked, this, &TemperatureMapFormBase::onStateFilter);
    connect(widget<QPushButton>("CopyClipBTN"), &QPushButton::clicked, this, &TemperatureMapFormBase::copyToClipboard);
    connect(widget<QPushButton>("ExportCSVBTN"), &QPushButton::clicked, this, &TemperatureMapFormBase::exportCsv);
}

void TemperatureMapFormBase::loadPositionContours()
{
    ProjectContext& ctx = projectContext();
    if (!ctx.checkConnection()) {
        hostPrint(QStringLiteral("Не установлено соединение с базой данных"));
        return;
    }
    if (ctx.currentPositionId() == -1) {
        hostPrint(QStringLiteral("Не выбрана текущая позиция с базой данных"));
        return;
    }
    const std::unique_ptr<Position> position(new Position(ctx.currentPositionId()));
    if (!position->loaded)
        return;
    widget<QLabel>("Position")->setText(position->name);
    if (!position->loadContours())
        return;
    qDeleteAll(m_contours);
    m_contours.clear();
    QComboBox* list = contourList();
    list->clear();
    for (const ContourClass* listed : position->contours) {
        auto* contour = new ContourClass;
        contour->contour_id = listed->contour_id;
        contour->load();
        m_contours.insert(listed->contour_id, contour);
        list->addItem(listed->name, listed->contour_id);
    }
}

void TemperatureMapFormBase::setBoundary(const NcDbPolyline* polyline)
{
    if (!polyline)
        return;
    m_boundary.setLogicalLength(0);
    m_boxMinX = m_boxMinY = std::numeric_limits<double>::infinity();
    m_boxMaxX = m_boxMaxY = -std::numeric_limits<double>::infinity();
    for (unsigned i = 0; i < polyline->numVerts(); ++i) {
        NcGePoint3d p;
        polyline->getPointAt(i, p);
        m_boundary.append(p);
        m_boxMinX = std::min(m_boxMinX, p.x);
        m_boxMaxX = std::max(m_boxMaxX, p.x);
        m_boxMinY = std::min(m_boxMinY, p.y);
        m_boxMaxY = std::max(m_boxMaxY, p.y);
    }
    m_boundaryLayer = QString::fromStdWString(polyline->layer());
    widget<QLabel>("BoundStatus")->setText(QStringLiteral("Загружена"));
    auto* boundLayer = widget<QComboBox>("BoundLayer");
    boundLayer->setCurrentIndex(boundLayer->findText(m_boundaryLayer, Qt::MatchExactly | Qt::MatchCaseSensitive));
    m_boundaryLoaded = true;
    widget<QGroupBox>("SelectionGroup")->setEnabled(true);
}

QString TemperatureMapFormBase::boundaryLayerText() const
{
    return widget<QComboBox>("BoundLayer")->currentText();
}

bool TemperatureMapFormBase::labelsOutEnabled() const
{
    return widget<QCheckBox>("LabelsOutEnabled")->isChecked();
}

QComboBox* TemperatureMapFormBase::contourList() const
{
    return widget<QComboBox>("PositionContourList");
}

TemperatureMode TemperatureMapFormBase::mode() const
{
    if (widget<QRadioButton>("AverageSampling")->isChecked())
        return TemperatureMode::Weighted;
    if (widget<QRadioButton>("HSampling")->isChecked())
        return TemperatureMode::Elevation;
    return TemperatureMode::Depth;
}

double TemperatureMapFormBase::spinValue() const
{
    return widget<QDoubleSpinBox>("DeepSpin")->value();
}

double TemperatureMapFormBase::intervalBegin() const
{
    return widget<QDoubleSpinBox>("IntervalBegin")->value();
}

double TemperatureMapFormBase::intervalEnd() const
{
    return widget<QDoubleSpinBox>("IntervalEnd")->value();
}

bool TemperatureMapFormBase::toEnd() const
{
    return widget<QCheckBox>("ToEndSamplihg")->isChecked();
}

bool TemperatureMapFormBase::useBottom() const
{
    const auto* endPoint = widget<QCheckBox>("EndPoint");
    return endPoint->isEnabled() && endPoint->isChecked();
}

QString TemperatureMapFormBase::stateClause() const
{
    return stateFilterText(m_stateFilter, StateFilterStyle::MapDialog, projectContext().connection());
}

QString TemperatureMapFormBase::boxCondition() const
{
    return QStringLiteral("x between %1 and %2 and y between %3 and %4")
        .arg(lowerBoundText(m_boxMinX), upperBoundText(m_boxMaxX), lowerBoundText(m_boxMinY),
             upperBoundText(m_boxMaxY));
}

void TemperatureMapFormBase::updateStatesLabel()
{
    auto* label = widget<QLabel>("SelectedStatesLb");
    // An empty filter lets every state through.
    if (m_stateFilter.isEmpty() || m_stateFilter.size() == projectContext().stateNotes().size()) {
        label->setText(QStringLiteral("Все"));
        return;
    }
    label->setText(QStringList(m_stateFilter.values()).join(QStringLiteral(", ")));
}

void TemperatureMapFormBase::onModeClicked()
{
    auto* spin = widget<QDoubleSpinBox>("DeepSpin");
    auto* endPoint = widget<QCheckBox>("EndPoint");
    const TemperatureMode current = mode();
    const bool weighted = current == TemperatureMode::Weighted;
    spin->setEnabled(!weighted);
    endPoint->setEnabled(!weighted);
    widget<QDoubleSpinBox>("IntervalBegin")->setEnabled(weighted);
    widget<QDoubleSpinBox>("IntervalEnd")->setEnabled(weighted);
    widget<QCheckBox>("ToEndSamplihg")->setEnabled(weighted);
    if (!weighted) {
        const bool elevation = current == TemperatureMode::Elevation;
        // Only a change of the quantity the box stands for swaps the values, so
        // a click on the mode already chosen keeps what the user typed.
        if (elevation != m_spinHoldsElevation) {
            const QSignalBlocker quiet(spin);
            if (elevation) {
                m_rememberedDepth = spin->value();
                spin->setValue(m_rememberedElevation);
            } else {
                m_rememberedElevation = spin->value();
                spin->setValue(m_rememberedDepth);
            }
            m_spinHoldsElevation = elevation;
        }
    }
    selectWells();
}

void TemperatureMapFormBase::onContourChanged()
{
    if (ContourClass* contour = positionContour(contourList()->currentData().toInt())) {
        const std::unique_ptr<NcDbPolyline> polyline(contour->createPolyline());
        if (polyline)
            setBoundary(polyline.get());
    }
    selectWells();
}

void TemperatureMapFormBase::onStateFilter()
{
    if (m_stateForm->exec() != QDialog::Accepted)
        return;
    m_stateFilter = m_stateForm->selectedStates();
    updateStatesLabel();
    selectWells();
}

void TemperatureMapFormBase::onOk()
{
    if (widget<QComboBox>("BoundLayer")->currentIndex() == 0)
        m_boundaryLoaded = false;
    accept();
}

QString TemperatureMapFormBase::exportText(const QString& separator) const
{
    const QStandardItemModel* model = resultModel();
    QString text;
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < model->columnCount(); ++c) {
            const QStandardItem* item = model->item(r, c);
            cells << (item ? item->text() : QString());
        }
        text += csvtext::line(cells, separator) + QLatin1Char('\n');
    }
    return text;
}

void TemperatureMapFormBase::exportCsv()
{
    const QString path = askSaveFileName(this, QStringLiteral("Экспорт в csv"), QString(), QStringLiteral("*.csv"));
    if (path.isEmpty())
        return;
    QString reason;
    if (!dmprediction::writeTextFile(path, exportText(QStringLiteral(";")), &reason))
        QMessageBox::warning(this, QStringLiteral("Внимание"),
                             QStringLiteral("Не удалось записать файл:\n%1\n%2").arg(path, reason));
}

void TemperatureMapFormBase::copyToClipboard()
{
    QApplication::clipboard()->setText(exportText(QStringLiteral("\t")));
}
