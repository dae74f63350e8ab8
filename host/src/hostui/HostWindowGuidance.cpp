/*
 * Helps the user of the main window find their way: a status bar label follows the cursor with its
 * coordinates, and the command line completes command names. The popup list and the command line's
 * own completion both draw on registeredNames(), which asks the command stack anew at each call,
 * so they share one order of names.
 */
#include "hostui/HostWindowGuidance.h"

#include "cadhost/DrawingView.h"
#include "hostui/HostCommandLine.h"
#include "nrxdbgate/ncedDrawing.h"
#include "nrxhostgate/edcommandstack.h"

#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QStatusBar>
#include <QStringListModel>

#include <algorithm>

QString hostCoordinateText(double x, double y)
{
    const ads_point world = {x, y, 0};
    ads_point ucs;
    // If the conversion to the user coordinate system fails, the world coordinates are shown
    // instead of an unset point.
    if (ncdbWcs2Ucs(world, ucs, 0) != RTNORM)
        std::copy(world, world + 3, ucs);
    return QStringLiteral("X: %1   Y: %2").arg(ucs[0], 0, 'f', 3).arg(ucs[1], 0, 'f', 3);
}

void installCoordinateStatus(QMainWindow* window, DrawingView* view)
{
    auto* coordinates = new QLabel(window);
    coordinates->setObjectName(QStringLiteral("cursorCoordinates"));
    // Reserves room for seven digits before the point and a sign, so the label keeps its width
    // while the numbers change within that range.
    coordinates->setMinimumWidth(coordinates->fontMetrics().horizontalAdvance(QStringLiteral("X: -0000000.000   Y: -0000000.000")));
    window->statusBar()->addPermanentWidget(coordinates);
    window->statusBar()->showMessage(QStringLiteral("Команда: в командной строке (Tab дополняет имя) или в меню."));
    // The label is the context of the connection, so the connection ends when the label is
    // destroyed and the lambda never touches a dead one.
    QObject::connect(view, &DrawingView::cursorMoved, coordinates,
                     [coordinates](double x, double y) { coordinates->setText(hostCoordinateText(x, y)); });
}

QStringList hostCommandCompletions(const QString& typed, const QStringList& names)
{
    // An empty start matches every name; registeredNames() uses this to get the full list sorted.
    const QString start = typed.trimmed();
    QStringList found;
    for (const QString& name : names)
        if (name.startsWith(start, Qt::CaseInsensitive))
            found << name;
    // The name typed out in full, then the shorter ones: what is typed is what runs.
    std::sort(found.begin(), found.end(), [](const QString& a, const QString& b) {
        // For "line" this puts LINE before LINETYPE; names of equal length go by alphabet.
        if (a.size() != b.size())
            return a.size() < b.size();
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    found.removeDuplicates();
    return found;
}

namespace {

QStringList registeredNames()
{
    QStringList names;
    for (const NcEdCommand* c : GetCommandStack()->allCommands())
        names << QString::fromStdWString(c->localName());
    return hostCommandCompletions(QString(), names);
}

} // namespace

void installCommandCompletion(HostCommandLine* commandLine)
{
    QLineEdit* input = commandLine->input();
    auto* model = new QStringListModel(commandLine);
    auto* completer = new QCompleter(model, commandLine);
    completer->setObjectName(QStringLiteral("commandCompleter"));
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    completer->setFilterMode(Qt::MatchStartsWith);
    // The names are sorted by length first. Declared as sorted by alphabet, the model would be
    // searched on a false assumption and matches could be missed.
    completer->setModelSorting(QCompleter::UnsortedModel);
    completer->setMaxVisibleItems(12);
    input->setCompleter(completer);
    input->setPlaceholderText(QStringLiteral("Введите имя команды"));
    // The names are read when typing starts (modules register theirs after the window is made);
    // an answer to a prompt is not a command name and is not completed.
    QObject::connect(input, &QLineEdit::textEdited, commandLine, [commandLine, model, completer](const QString& text) {
        // The names are emptied while a prompt waits, so no popup covers the answer.
        if (commandLine->isWaiting()) {
            completer->setCompletionPrefix(QString());
            model->setStringList({});
            return;
        }
        // Read again at the first character of a new name, and whenever the list is empty, as it
        // is after a prompt.
        if (text.size() == 1 || model->rowCount() == 0)
            model->setStringList(registeredNames());
    });
    commandLine->setCompletion([](const QString& typed) {
        if (typed.trimmed().isEmpty())
            return QString();
        // value(0) is the best match, or an empty string when no name fits.
        return hostCommandCompletions(typed, registeredNames()).value(0);
    });
}
