/*
 * Carries out the drawing commands for opening, creating, saving, regenerating and zooming.
 * Opening and creating go through the document manager's application context, with a Request
 * carrying the name in and the status out. Saving works on the current document, and the view
 * commands on the DrawingView passed in. Commands that can fail return false and put a message for
 * the user in error, which is left alone on success.
 */
#include "cadhost/DrawingCommands.h"

#include "cadhost/DrawingView.h"
#include "NcApDocManager.h"
#include "NcDbDatabase.h"

#include <cmath>

namespace {

struct Request {
    std::wstring name;
    bool open = true;
    // Starts as a failure, so a request that run never handled isn't taken for success.
    Nc::ErrorStatus status = Nc::eNotApplicable;
};

// The callback takes only a void pointer, so the Request on the caller's stack carries both the
// arguments and the result.
void run(void* data)
{
    auto* r = static_cast<Request*>(data);
    r->status = r->open ? ncDocManagerPtr()->appContextOpenDocument(r->name.c_str())
                        : ncDocManagerPtr()->appContextNewDocument(r->name.c_str());
}

bool readNumber(const QString& text, double& value)
{
    bool ok = false;
    value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value);   // "inf" and "nan" read as numbers too
}

} // namespace

namespace DrawingCommands {

bool openDrawing(const QString& path, QString& error)
{
    Request r{path.toStdWString(), true};
    ncDocManagerPtr()->executeInApplicationContext(run, &r);
    if (r.status == Nc::eOk)
        return true;
    // The reader's message names the damage; a missing file speaks for itself.
    NcDbDatabase probe(false, true);
    // Reads the file a second time into a scratch database, only to get the error text; the result
    // of the read itself isn't needed.
    probe.readDwgFile(r.name.c_str());
    error = QString::fromStdWString(probe.lastFileError());
    if (error.isEmpty())
        error = QStringLiteral("Не удалось открыть чертеж %1.").arg(path);
    return false;
}

bool newDrawing(const QString& templateName, QString& error)
{
    Request r{templateName.toStdWString(), false};
    ncDocManagerPtr()->executeInApplicationContext(run, &r);
    if (r.status != Nc::eOk)
        error = QStringLiteral("Не удалось создать чертеж по шаблону %1.").arg(templateName);
    return r.status == Nc::eOk;
}

bool saveDrawingAs(const QString& path, QString& error)
{
    NcApDocument* doc = ncDocManagerPtr()->curDocument();
    if (!doc) {
        error = QStringLiteral("Нет открытого чертежа.");
        return false;
    }
    if (doc->database()->saveAs(path.toStdWString().c_str()) != Nc::eOk) {
        error = QString::fromStdWString(doc->database()->lastFileError());
        return false;
    }
    ncDocManagerPtr()->notifyChanged();
    return true;
}

// Saves under the drawing's present file name through saveDrawingAs, so both commands report
// errors and notify of changes alike.
bool saveDrawing(QString& error)
{
    NcApDocument* doc = ncDocManagerPtr()->curDocument();
    if (!doc) {
        error = QStringLiteral("Нет открытого чертежа.");
        return false;
    }
    const QString name = QString::fromStdWString(doc->database()->filename());
    if (name.isEmpty()) {
        error = QStringLiteral("У чертежа еще нет файла: сохраните его командой SAVEAS (Чертеж → Сохранить как...).");
        return false;
    }
    return saveDrawingAs(name, error);
}

void regen(DrawingView* view)
{
    if (view)
        view->regen();
}

bool zoom(DrawingView* view, const QStringList& answers, QString& error)
{
    if (!view) {
        error = QStringLiteral("Нет окна чертежа.");
        return false;
    }
    // Case and underscores don't matter: "_e" becomes "E". A missing answer gives an empty option,
    // which means extents.
    const QString option = answers.value(0).trimmed().toUpper().remove(QLatin1Char('_'));
    if (option.isEmpty() || option == QLatin1String("E") || option == QLatin1String("EXTENTS")
        || option == QLatin1String("A") || option == QLatin1String("ALL")) {
        view->zoomExtents();
        return true;
    }
    // Takes the point and the height as separate answers: "C", "10,20", "50" centres on (10, 20)
    // with a height of 50. Anything after a second comma is ignored.
    if (option == QLatin1String("C") || option == QLatin1String("CENTER")) {
        const QStringList xy = answers.value(1).split(QLatin1Char(','));
        double x = 0, y = 0, height = 0;
        if (xy.size() < 2 || !readNumber(xy[0], x) || !readNumber(xy[1], y) || !readNumber(answers.value(2), height)
            || !(height > 0)) {
            error = QStringLiteral("Для центра нужны точка x,y и высота больше нуля.");
            return false;
        }
        view->zoomCenter(x, y, height);
        return true;
    }
    // A trailing X is optional, so "2x" and "2" both zoom by 2. A lone "X" leaves an empty text,
    // which isn't a number and ends in the error below.
    QString factorText = option;
    if (factorText.endsWith(QLatin1Char('X')))
        factorText.chop(1);
    double factor = 0;
    if (readNumber(factorText, factor) && factor > 0) {
        view->zoomBy(factor);
        return true;
    }
    error = QStringLiteral("Нет такого варианта масштаба: «%1». Введите Границы, Центр или коэффициент (например 2 или 0.5).").arg(answers.value(0));
    return false;
}

} // namespace DrawingCommands
