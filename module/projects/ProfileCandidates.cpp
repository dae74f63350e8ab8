/*
 * Shared pieces of the forms that collect marks along a line: wiring of the corridor and scope
 * buttons, the box condition of the candidate query, and the message for too few marks. The wiring
 * writes the choice through the caller's pointers, and `changed` lets the form collect again with
 * it.
 */
#include "projects/ProfileCandidates.h"

#include <QDoubleSpinBox>
#include <QRadioButton>

// The handlers keep the raw pointers, so both variables must live as long as `owner`, whose
// destruction ends the connections. Setting a button checked from code does not emit clicked, so
// the caller gives the variables their starting values.
void connectCorridorChoice(QObject* owner, const CorridorChoiceWidgets& w, double exactCorridor, double* corridor,
                           bool* wholeDatabase, const std::function<void()>& changed)
{
    QDoubleSpinBox* tolerance = w.Tolerance;
    QObject::connect(w.MatchPreciss, &QRadioButton::clicked, owner, [=] {
        tolerance->setEnabled(false);
        *corridor = exactCorridor;
        changed();
    });
    QObject::connect(w.MatcTolerance, &QRadioButton::clicked, owner, [=] {
        // The typed value is taken at once, since valueChanged fires only on a later edit.
        tolerance->setEnabled(true);
        *corridor = tolerance->value();
        changed();
    });
    QObject::connect(tolerance, QOverload<double>::of(&QDoubleSpinBox::valueChanged), owner, [=](double value) {
        *corridor = value;
        changed();
    });
    QObject::connect(w.SelectByPosition, &QRadioButton::clicked, owner, [=] {
        *wholeDatabase = false;
        changed();
    });
    QObject::connect(w.SelectByDataBase, &QRadioButton::clicked, owner, [=] {
        *wholeDatabase = true;
        changed();
    });
}

QString candidatesInBox(const QString& statement, const ProfileLine::Box& box, bool wholeDatabase, int positionId)
{
    // Each arg fills the lowest placeholder left, so the order of calls decides the bounds: x 10
    // to 20 gives "10.00" and "20.00" first.
    QString inBox = statement.arg(box.minX, 0, 'f', 2).arg(box.maxX, 0, 'f', 2).arg(box.minY, 0, 'f', 2).arg(box.maxY, 0, 'f', 2);
    // Appended as a further condition, so the statement must end inside its where clause.
    if (!wholeDatabase)
        inBox += QStringLiteral(" and position_id =%1").arg(positionId);
    return inBox;
}

QString profileMarksShortageText(int onLine, int measured, double corridor)
{
    return QStringLiteral("Профиль не построен: на линии профиля (ближе %1 м к ней) марок %2, из них с осадками %3; "
                          "профиль строится между марками, нужны хотя бы две марки с осадками в разных местах линии")
        .arg(QString::number(corridor, 'g', 6))
        .arg(onLine)
        .arg(measured);
}
