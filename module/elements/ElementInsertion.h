#pragma once

#include "core/ProjectContext.h"

#include <QSet>
#include <QString>

#include <functional>

class ElementRecord;
class NcGePoint3d;
struct EnumeratorSettings;

// The element families that the insertion commands serve: the enumerator that
// names new elements, the height with its prompts, whether the project's
// block scale applies, and the RP elevation attribute.
struct InsertionFamily
{
    ProjectContext::Family enumerator;
    bool asksHeight;
    double defaultHeight;
    QString cyclicHeightPrompt;
    QString namePrompt;
    QString singleHeightPrompt;
    bool usesBlockScale;
    bool writesRpZ;  // cyclic mode: the picked elevation in "rp_z"

    static const InsertionFamily& dm();
    static const InsertionFamily& ts();
    static const InsertionFamily& tss();
    static const InsertionFamily& ggs();
    static const InsertionFamily& rp();
    static const InsertionFamily& igs();
};

// The insertion worker shared by the insertion commands: asks for cyclic or
// single mode, then for points (and in single mode a name and a height), and
// writes every element to the database and into the drawing. An element whose
// row cannot be written is reported and left out of the drawing.
void insertElementsCyclic(const InsertionFamily& family, int kind);

// The command handler's part: the current position check, then the worker.
void insertElementsCommand(const InsertionFamily& family, int kind);

// The steps of the worker, for workers of their own (thermal stabilisers).
// The checks before the mode question: the position's drawing is the working
// one and holds the kind's block definition (reported when not).
bool insertionTargetReady(int kind);
// "Выполнять циклическую вставку [Да/Нет] <Да>": the global keyword ("Yes",
// "No") printed and returned; empty when the answer was not a keyword.
QString askInsertionMode();
// A height asked with the prompt text up to "<" and the default in general
// notation; false when cancelled or failed, an empty answer keeps h.
bool askInsertionHeight(const QString& prompt, double& h);
// A typed name asked with the whole prompt; one longer than the name limit
// is refused with the limit named and asked again. "" when nothing was typed;
// false when cancelled.
bool askInsertionName(const QString& prompt, QString* name);
// "Точка вставки:" in world coordinates, echoed; false unless a point was picked.
bool askInsertionPoint(NcGePoint3d& point);
// A new element record at the point with its name and the placeholder id.
ElementRecord newInsertedRecord(int kind, const NcGePoint3d& point, const QString& name, bool withBlockScale);
// After the record's rows were written (id, or -1 with the server's message):
// the block goes into the drawing, or the rows go again when it cannot.
// Nothing reaches the drawing when the rows were not written.
void placeWrittenElement(ElementRecord& record, int id, const QString& error);

// Where a new element's name comes from: the family's enumerator (cyclic
// mode: the name is taken when the element is written and printed), or a
// name given at the prompt.
struct InsertionName
{
    EnumeratorSettings* enumerator = nullptr;
    QString typed;
};

// The names shown by the working drawing's blocks of the kinds kept in the
// kind's element table, read once for a run of insertions (before the lock:
// it is held for the writes only). The block of a row deleted by another user
// stays until the next database → drawing run: a new element never takes its
// name, so the drawing never shows two elements of one name.
QSet<QString> insertionDrawingNames(int kind);

// Names and writes one new element of the current position: under the lock
// of its table and position the name is taken from what the database holds
// now and from `shown`, the names the working drawing shows (a name either
// holds already gives way to the next free one, and the command line says
// so; the server is asked about the names tried alone, never for all the
// position holds), `write` stores the rows (the id, or -1 with the server's
// message) and the transaction ends; then placeWrittenElement. The name of
// the element placed is added to `shown`.
void writeInsertedElement(ElementRecord& record, const InsertionName& source,
                          const std::function<int(ElementRecord&, QString*)>& write, QSet<QString>& shown);
