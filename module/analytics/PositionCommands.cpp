/*
 * Runs the position commands typed in the host program. The commands that work on the current
 * position stop with a message when none is set; the summary needs only a database connection.
 * Commands that draw on a polyline first let the user pick it, ask their further questions, and
 * only then open the entity for reading. A contour is then checked against the stored ones, named
 * and inserted, while a profile is handed to its form, which does the storing.
 */
#include "analytics/PositionCommands.h"

#include "NrxDbGate.h"
#include "analytics/ContourPoints.h"
#include "projects/PositionGeometry.h"
#include "analytics/PositionPassport.h"
#include "analytics/PositionsAnalyticStatesForm.h"
#include "core/DialogButtons.h"
#include "core/HostOutput.h"
#include "core/KeywordPrompt.h"
#include "core/ImportCommand.h"
#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "elements/GeometryDrawFilterForm.h"
#include "hostqt/qwinwidget.h"
#include "core/MapDrawing.h"
#include "maps/deformation/CreateProfileForm.h"
#include "nrxdbgate/ncedDrawing.h"
#include "nrxhostgate/edprompts.h"
#include "nrxhostgate/mainwnd.h"
#include "projects/ContourClass.h"
#include "projects/ReportPositionSelectorWidget.h"

#include <QDialog>
#include <QGridLayout>
#include <QInputDialog>
#include <QSpacerItem>
#include <QToolButton>
#include <QTreeView>

namespace {

// The picked entity opened for reading as a light polyline, closed again on
// every way out of the command.
class PickedPolyline
{
public:
    // The open is typed, so an entity of another class fails to open just as an invalid name does.
    // Both cases leave a null pointer, which isPolyline reports to the user.
    explicit PickedPolyline(const ads_name entity)
    {
        NcDbObjectId id;
        if (ncdbGetObjectId(id, entity) == Nc::eOk && ncdbOpenNcDbObject(m_polyline, id, NcDb::kForRead) != Nc::eOk)
            m_polyline = nullptr;
    }
    ~PickedPolyline()
    {
        if (m_polyline)
            m_polyline->close();
    }
    // A copy would close the same database object a second time.
    PickedPolyline(const PickedPolyline&) = delete;
    PickedPolyline& operator=(const PickedPolyline&) = delete;

    NcDbPolyline* get() const { return m_polyline; }

private:
    NcDbPolyline* m_polyline = nullptr;
};

// Prints the reason itself, so a caller only has to return. The id -1 stands for no current
// position.
bool requireCurrentPosition()
{
    if (projectContext().currentPositionId() != -1)
        return true;
    hostPrint(QStringLiteral("\nНе установлена текущая позиция"));
    return false;
}

// The position chosen in a single-choice tree of the project; -1 when the
// dialog was rejected, -2 when it was accepted without exactly one position.
int choosePosition(QWidget* parent)
{
    QDialog dialog(parent);
    auto* layout = new QGridLayout(&dialog);
    auto* selector = new ReportPositionSelectorWidget(&dialog);
    selector->multiSelect = false;
    selector->positionsOnlySelectable = true;
    if (auto* tree = selector->findChild<QTreeView*>(QStringLiteral("ProjectTree")))
        tree->setSelectionMode(QAbstractItemView::SingleSelection);
    // Buttons acting on the whole selection do not fit a choice of exactly one position. They are
    // looked up by name and skipped when the widget has none.
    for (const char* name : {"SelectAllBtn", "InvertSelBtn", "ClearAllBtn"})
        if (auto* button = selector->findChild<QToolButton*>(QLatin1String(name))) {
            button->hide();
            button->setEnabled(false);
        }
    selector->loadTree();
    layout->addWidget(selector, 0, 0, 1, 3);
    layout->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 0);
    addDialogButtons(dialog, layout, QStringLiteral("OK"), 1, 1);
    dialog.resize(500, 500);
    if (dialog.exec() != QDialog::Accepted)
        return -1;
    const QList<int> chosen = selector->selectedPositions();
    // No position and several positions give the same -2, so that the caller can tell an unusable
    // choice from a cancelled dialog.
    return chosen.size() == 1 ? chosen.first() : -2;
}

// The line the user picks; false when nothing was picked.
bool pickLine(const wchar_t* prompt, ads_name entity)
{
    ads_point picked = {0, 0, 0};
    // Any result other than RTNORM, such as a cancelled prompt or a pick in an empty place, counts
    // as nothing picked.
    return ncedEntSel(prompt, entity, picked) == RTNORM;
}

// A picked entity that is no light polyline is refused with a message.
bool isPolyline(const PickedPolyline& polyline)
{
    if (polyline.get())
        return true;
    hostPrint(QStringLiteral("Необходимо выбрать полилинию"));
    return false;
}

// The kinds of the profile form.
constexpr int kDeformationProfile = 0;
constexpr int kThermalProfile = 1;

// A profile of the kind along a picked polyline; a thermal profile also asks
// where its drawing goes (a failed pick then says what was wanted). The form
// stores the profile itself.
void createProfileCommand(int kind)
{
    if (!requireCurrentPosition())
        return;
    QWinWidget wrapper(ndsw_ncadMainWnd());
    const bool thermal = kind == kThermalProfile;
    ads_name entity = {0, 0};
    if (!pickLine(L"Укажите линию профиля", entity)) {
        if (thermal)
            hostPrint(QStringLiteral("Необходимо выбрать полилинию"));
        return;
    }
    NcGePoint3d insertion;
    // The insertion point is asked before the polyline is opened, so the entity is not held open
    // while the user is still pointing in the drawing.
    if (thermal && !askProfileInsertionPoint(insertion))
        return;
    PickedPolyline polyline(entity);
    if (!isPolyline(polyline))
        return;
    // The form gets the bare pointer of the opened polyline. The holder is declared before the
    // form and is therefore destroyed after it, which keeps the entity open for as long as the
    // form exists.
    CreateProfileForm form(&wrapper);
    form.setKind(kind);
    form.setProfileLine(polyline.get());
    if (thermal) {
        form.setInsertionPoint(insertion);
        form.updateLineInfo();
    }
    wrapper.showCentered();
    form.exec();
}

} // namespace

void addContourCommand()
{
    if (!requireCurrentPosition())
        return;
    QWinWidget wrapper(ndsw_ncadMainWnd());

    ads_name entity = {0, 0};
    if (!pickLine(L"Укажите линию контура", entity))
        return;
    // The words before the underscore are what the user sees and types; those after it are their
    // language-independent names in the same order. The answer is compared with the latter, so
    // both lists must be changed together.
    const QString answer = askKeyword(QStringLiteral("Текущая Выбор _ Current Select"),
                                      QStringLiteral("Позиция [Текущая/Выбор]  <Текущая>"));
    if (answer.isEmpty())
        return;

    int positionId = -1;
    if (answer == QLatin1String("Current")) {
        positionId = projectContext().currentPositionId();
    } else if (answer == QLatin1String("Select")) {
        positionId = choosePosition(&wrapper);
        if (positionId == -2)
            hostPrint(QStringLiteral("Необходимо выбрать позицию"));
        // Covers both negative results. Only -2 gets a message, since a user who cancelled the
        // dialog knows why nothing happened.
        if (positionId < 0)
            return;
    } else {
        return;
    }

    PickedPolyline polyline(entity);
    if (!isPolyline(polyline))
        return;
    QString refusal;
    const QVector<ContourPoint> points = contourPointsOfPolyline(*polyline.get(), &refusal);
    // The refusal text is the success flag: the points may be used only while it is empty.
    if (!refusal.isEmpty()) {
        hostPrint(QStringLiteral("\n") + refusal);
        return;
    }

    // The same outline stored twice would be drawn and reported twice.
    {
        // The comparison goes by position and points, with no name set, so the same outline under
        // another name is found too. It runs before the name is asked, which spares the user
        // typing one for a contour that will be refused.
        ContourClass same;
        same.position_id = positionId;
        same.points = points;
        const RowsRead<QString> stored = same.readSameStoredContour();
        // A failed read is not the same as finding no match. Without knowing what is stored, the
        // command saves nothing.
        if (!stored) {
            hostPrint(QStringLiteral("\nКонтуры позиции не прочитаны из базы данных: %1. Новый контур не сохранен.")
                          .arg(stored.why()));
            return;
        }
        if (!stored->isEmpty()) {
            hostPrint(QStringLiteral("\nТакой же контур уже сохранен в позиции: «%1». Новый контур не сохранен.")
                          .arg(*stored));
            return;
        }
    }

    wrapper.showCentered();
    QInputDialog input(&wrapper);
    input.setInputMode(QInputDialog::TextInput);
    input.setWindowTitle(QStringLiteral("Сохранить контур"));
    input.setLabelText(QStringLiteral("Имя"));
    input.setTextValue(QStringLiteral("Контур"));
    input.setFixedSize(400, 80);
    if (input.exec() != QDialog::Accepted)
        return;
    const QString name = input.textValue();
    // An empty name ends the command without a message, just like a cancelled input.
    if (name.isEmpty())
        return;

    ContourClass contour;
    contour.position_id = positionId;
    contour.name = name;
    contour.points = points;
    // Created before the insert so that it can catch the failure of that statement. A false result
    // without a recorded failure gets the plain message, as there is no reason to quote.
    const sql::FailureWatch failure;
    if (contour.insert())
        hostPrint(QStringLiteral("\nКонтур '%1' сохранен в БД").arg(name));
    else if (failure.failed())
        hostPrint(QStringLiteral("\nКонтур '%1' не сохранен в БД: %2").arg(name, failure.message()));
    else
        hostPrint(QStringLiteral("\nКонтур '%1' не сохранен в БД").arg(name));
}

void addDeformationProfileCommand()
{
    createProfileCommand(kDeformationProfile);
}

void addThermalProfileCommand()
{
    createProfileCommand(kThermalProfile);
}

void drawPositionCommand()
{
    if (!requireCurrentPosition())
        return;
    QWinWidget wrapper(ndsw_ncadMainWnd());
    wrapper.showCentered();
    GeometryDrawFilterForm form(&wrapper);
    if (form.exec() == QDialog::Accepted)
        drawPositionGeometry(projectContext().currentPositionId(), form.drawDeformationProfiles(),
                             form.drawTermalProfiles(), form.drawContours());
}

void positionPassportCommand()
{
    if (!requireCurrentPosition())
        return;
    QWinWidget wrapper(ndsw_ncadMainWnd());
    wrapper.showCentered();
    runCurrentPositionPassport(&wrapper);
}

// Does not ask for a current position, unlike the other commands here. The form is created through
// the function passed in, and the text is the message for a missing connection.
void positionSummaryCommand()
{
    runConnectedDialog(QStringLiteral("Не установлено соединение с базой данных"),
                       [](QWidget* parent) { return new PositionsAnalyticStatesForm(parent); });
}
