/*
 * Registers the host's drawing commands with the command stack and carries them out on the current
 * drawing and one shared view. A handler asks for what it needs through file dialogs or command
 * line prompts, passes the work to DrawingCommands or SpaceSwitch, and hands the outcome to
 * report(), which turns a refusal into a failed command. Command strings sent by modules take a
 * shorter way through runCommandString(). registerHostDrawingCommands() sets the view that the
 * zoom and regen handlers use, and unregisterHostDrawingCommands() takes it all back.
 */
#include "hostui/HostDrawingCommands.h"

#include "cadhost/DrawingCommands.h"
#include "cadhost/DrawingView.h"
#include "cadhost/SpaceSwitch.h"
#include "hostui/HostCommandRunner.h"
#include "hostui/UnsavedDrawings.h"
#include "nrxdbgate/NcDbDatabase.h"
#include "nrxdbgate/NcDbHostApplicationServices.h"
#include "nrxdbgate/NcApDocManager.h"
#include "nrxdbgate/ncedDrawing.h"
#include "nrxhostgate/edcommandstack.h"
#include "nrxhostgate/edprompts.h"
#include "nrxhostgate/hostfiledialogs.h"
#include "nrxhostgate/hostoutput.h"
#include "nrxhostgate/mainwnd.h"

#include <QDir>
#include <QPointer>
#include <algorithm>
#include <QRegularExpression>

namespace {

constexpr const wchar_t* kGroup = L"CADHOST";

// The one view shared by the handlers, held without ownership: the QPointer turns null when the
// view is destroyed, so no dangling pointer is passed on.
QPointer<DrawingView>& theView()
{
    static QPointer<DrawingView> view;
    return view;
}

// A refusal is shown and makes the command a failed one (a script run ends non-zero).
void report(bool ok, const QString& error)
{
    if (ok)
        return;
    HostOutput::instance().print(QStringLiteral("\n") + error + QStringLiteral("\n"));
    HostCommandRunner::failCommand(error);
}

const QString kDrawingFilter = QStringLiteral("Чертежи (*.dwg *.dxf *.dwt);;Все файлы (*)");

// A changed drawing is asked about before another one is opened or made.
void cmdOpen()
{
    // The lambda returns true only once the drawing is open. A dismissed file dialog returns false
    // without going through report(), so giving up does not count as a failed command.
    UnsavedDrawings::replaceCurrent([] {
        const QString path = hostGetOpenFileName(hostMainWindow(), QStringLiteral("Открыть чертеж"), QString(), kDrawingFilter);
        if (path.isEmpty())
            return false;
        QString error;
        const bool opened = DrawingCommands::openDrawing(path, error);
        report(opened, error);
        return opened;
    });
}

void cmdNew()
{
    UnsavedDrawings::replaceCurrent([] {
        QString error;
        const bool made = DrawingCommands::newDrawing(QStringLiteral("Default.dwt"), error);
        report(made, error);
        return made;
    });
}

// Says what was saved where.
void reportSaved()
{
    // The name is read back from the current document after the save, so QSAVE and SAVEAS can
    // share this; without a document nothing is printed.
    if (const NcApDocument* doc = ncDocManagerPtr()->curDocument())
        HostOutput::instance().print(QStringLiteral("\nЧертеж сохранен: %1\n")
                                         .arg(QDir::toNativeSeparators(QString::fromStdWString(doc->database()->filename()))));
}

void cmdSave()
{
    QString error;
    const bool saved = DrawingCommands::saveDrawing(error);
    report(saved, error);
    if (saved)
        reportSaved();
}

void cmdSaveAs()
{
    const QString path = hostGetSaveFileName(hostMainWindow(), QStringLiteral("Сохранить чертеж как"), QString(), kDrawingFilter);
    if (path.isEmpty())
        return;
    QString error;
    const bool saved = DrawingCommands::saveDrawingAs(path, error);
    report(saved, error);
    if (saved)
        reportSaved();
}

void cmdRegen()
{
    DrawingCommands::regen(theView());
}

void cmdZoom()
{
    wchar_t answer[NCED_MAX_INPUT] = {};
    // A factor ("2", "0.5x") is typed in place of a keyword.
    ncedInitGet(RSG_OTHER, L"Границы Центр _ Extents Center");
    if (ncedGetKword(L"\nМасштаб [Границы/Центр/коэффициент] <Границы>: ", answer) != RTNORM)
        return;
    // A typed factor such as "0.5x" goes on as the only element. Keywords arrive in their global
    // form, "Extents" or "Center", whichever language was typed, and get the underscore that
    // command strings also use.
    QStringList answers{QString::fromWCharArray(answer).trimmed()};
    if (answers.first() == QLatin1String("Extents")) {
        answers[0] = QStringLiteral("_Extents");
    } else if (answers.first() == QLatin1String("Center")) {
        answers[0] = QStringLiteral("_Center");
        // Center needs two more answers, so "100,50" and then "200" give {"_Center", "100,50",
        // "200"}. Leaving either prompt drops the whole zoom.
        for (const wchar_t* prompt : {L"\nЦентр: ", L"\nВысота: "}) {
            wchar_t value[NCED_MAX_INPUT] = {};
            if (ncedGetString(1, prompt, value) != RTNORM)
                return;
            answers << QString::fromWCharArray(value).trimmed();
        }
    }
    QString error;
    // report() takes the error by reference, so it reads the text the call has just written,
    // although both stand in one argument list.
    report(DrawingCommands::zoom(theView(), answers, error), error);
}

NcDbDatabase* workingDrawing() { return ncdbHostApplicationServices()->workingDatabase(); }

void cmdModel()
{
    QString error;
    report(SpaceSwitch::toModel(workingDrawing(), error), error);
}

void cmdPaperSpace()
{
    QString error;
    report(SpaceSwitch::toSheet(workingDrawing(), error), error);
}

void cmdModelSpaceInViewport()
{
    QString error;
    report(SpaceSwitch::enterViewport(workingDrawing(), 0, error), error);
}

// "TILEMODE" and "CVPORT" typed as commands: the new value, Enter keeps the current one.
void askVariable(const wchar_t* name, int current, bool (*apply)(NcDbDatabase*, int, QString&))
{
    // For TILEMODE at 1 the prompt ends in "TILEMODE <1>: ". Any result other than RTNORM returns
    // before apply is called, so the variable is left untouched.
    const std::wstring prompt = L"\nНовое значение " + std::wstring(name) + L" <" + std::to_wstring(current) + L">: ";
    int value = current;
    if (ncedGetInt(prompt.c_str(), &value) != RTNORM)
        return;
    QString error;
    report(apply(workingDrawing(), value, error), error);
}

void cmdTilemode()
{
    NcDbDatabase* db = workingDrawing();
    // Without a working drawing there is no value to read, so the prompt shows 1.
    askVariable(L"TILEMODE", db ? db->tilemode() : 1, &SpaceSwitch::setTilemode);
}

void cmdCvport()
{
    NcDbDatabase* db = workingDrawing();
    askVariable(L"CVPORT", db ? db->cvport() : 2, &SpaceSwitch::setCvport);
}

// "_regen\n" and "_.zoom _Center x,y 50" sent to a document by a module.
void runCommandString(NcApDocument*, const std::wstring& text)
{
    QStringList words = QString::fromStdWString(text).split(QRegularExpression(QStringLiteral("\\s+")),
                                                             Qt::SkipEmptyParts);
    if (words.isEmpty())
        return;
    // Only the command word loses its leading "_" and "." and its case: "_.zoom _Center 5,5 50"
    // gives "zoom" with {"_Center", "5,5", "50"} left as arguments. Commands other than regen and
    // zoom are ignored without a message.
    const QString command = words.takeFirst().remove(QRegularExpression(QStringLiteral("^[_.]+"))).toLower();
    QString error;
    if (command == QLatin1String("regen"))
        DrawingCommands::regen(theView());
    else if (command == QLatin1String("zoom"))
        report(DrawingCommands::zoom(theView(), words, error), error);
}

} // namespace

// Gathers objects by points until a point prompt returns anything but RTNORM, then makes them the
// pickfirst selection. Ending the prompt at once passes an empty list.
void cmdPickfirst()
{
    std::vector<NcDbObjectId> ids;
    for (;;) {
        ads_point at;
        if (ncedGetPoint(nullptr, L"\nТочка объекта: ", at) != RTNORM)
            break;
        ads_point world;
        // Points are entered in the user coordinate system, while the search gets world
        // coordinates. If the conversion fails, the point is used as entered.
        if (ncdbUcs2Wcs(at, world, 0) != RTNORM) {
            world[0] = at[0];
            world[1] = at[1];
            world[2] = at[2];
        }
        const NcDbObjectId id = ncedFindEntityAt(NcGePoint3d(world[0], world[1], world[2]), 0.5);
        // A point that hits nothing is skipped, and an object hit twice is kept once, in the order
        // of first hits.
        if (!id.isNull() && std::find(ids.begin(), ids.end(), id) == ids.end())
            ids.push_back(id);
    }
    setPickfirstIds(ids);
}

namespace {

struct HostCommand
{
    const wchar_t* name;
    void (*handler)();
};

const HostCommand kCommands[] = {
    {L"OPEN", &cmdOpen}, {L"NEW", &cmdNew}, {L"QSAVE", &cmdSave},
    {L"SAVEAS", &cmdSaveAs}, {L"REGEN", &cmdRegen}, {L"ZOOM", &cmdZoom},
    {L"MODEL", &cmdModel}, {L"PSPACE", &cmdPaperSpace}, {L"MSPACE", &cmdModelSpaceInViewport},
    {L"TILEMODE", &cmdTilemode}, {L"CVPORT", &cmdCvport}, {L"PICKFIRST", &cmdPickfirst},
};

} // namespace

void registerHostDrawingCommands(DrawingView* view)
{
    theView() = view;
    for (const HostCommand& c : kCommands) {
        // The table holds local names only; the global one is built from it, so "OPEN" is also
        // registered as "_OPEN".
        const std::wstring global = std::wstring(L"_") + c.name;
        GetCommandStack()->addCommand(kGroup, global.c_str(), c.name, NCRX_CMD_MODAL, c.handler);
    }
    ncDocManagerPtr()->setCommandStringHandler(&runCommandString);
}

void unregisterHostDrawingCommands()
{
    // Removing the group drops all the commands added under kGroup at once, so a new table entry
    // needs no change here.
    GetCommandStack()->removeGroup(kGroup);
    ncDocManagerPtr()->setCommandStringHandler(nullptr);
    theView() = nullptr;
}
