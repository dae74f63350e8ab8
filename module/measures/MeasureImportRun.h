#pragma once

#include "measures/ElementCyclePair.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <deque>
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include <libpq-fe.h>

class BaseMeasure;
class MeasureImportWriter;

// One press of a measurement import's "Импорт": the rows are decided in the
// given order as a row-by-row run decides them (a new measurement, or an
// overwrite of the one the element has in that cycle), each question asked
// once for every row it concerns, and written in one transaction. The stored
// measurements of the rows' elements and cycles are read once; new rows go to
// the server many at a time by COPY, overwrites many to a statement (each
// still an UPDATE of its row: a statement prepared once per run, with one
// array of values per column); while the server writes one batch the next one
// is being made. A batch the server refuses is undone and written row by row,
// each row under its own savepoint, so that a refused row is reported and the
// others land. Lines are made when their rows are written, in row order,
// so that the lines and the rows stored are those of the row-by-row run given
// the same answers; they are printed once the transaction is committed (each
// row's own, where the run has no transaction), and a transaction that fails
// to commit prints no row line at all: nothing of it was stored. A row the
// server refuses is named with the reason in words; a failure of the server
// itself (no room, read-only, stopped) ends the run at once, the rows not
// sent never tried one by one; the closing line then says how many of the
// rows were written and that the rest were not.
class MeasureImportRun
{
public:
    enum Answer { Yes, YesToAll, No, NoToAll };
    // Asked once for all the rows it concerns, with the element name of each
    // of them in row order (a name once per row); any yes takes them all, any
    // no leaves them all out.
    using Question = std::function<Answer(const QStringList& elementNames)>;

    struct Texts
    {
        QString rowDone;       // %1: the element name
        QString rowFailed;     // %1: the element name
        QString commitFailed;  // %1: the server's message
    };

    MeasureImportRun(PGconn* conn, Texts texts, Question overwrite, int batchSize = 5000);

    // Rows for which `isInvalid` holds are asked about first, all in one
    // question ("содержат невалидные данные"), before anything is written;
    // an answer other than yes leaves them out.
    void setInvalidDataQuestion(std::function<bool(const BaseMeasure&)> isInvalid, Question ask);
    // Where the lines go as they are made (several lines joined into one
    // text); without it they are only returned by run(). The server may be
    // writing the next rows meanwhile: the printer leaves the connection alone.
    void setPrinter(std::function<void(const QString&)> print);
    // What the closing line adds about the lines not written, made at the
    // end with the rows given that were passed over for want of an element,
    // device, cycle or performer (no statement, no line of their own).
    using LeftOut = std::function<QString(const QList<const BaseMeasure*>& passedOver)>;
    void setLeftOut(LeftOut leftOut) { m_leftOut = std::move(leftOut); }

    // Imports the records in row order. A record without a date takes noon of
    // its cycle's middle day first. Returns every line printed, ending with
    // the summary.
    QStringList run(const QList<BaseMeasure*>& records);
    // The same, for a caller that reads the lines from the printer alone: a
    // file of 300,000 rows makes no string a line.
    void write(const QList<BaseMeasure*>& records);

    // Measurements written by the last run; statements it sent.
    int written() const { return m_written; }
    int statements() const { return m_statements; }

private:
    // A row's line: its text with the element's name for %1.
    class RowLine
    {
    public:
        explicit RowLine(const QString& text);
        // Appends the line to `out`.
        void appendTo(QString& out, const QString& name) const;

    private:
        QString m_text;
        bool m_split = false;
        QString m_before, m_after;
    };
    // Lines kept as one text and where each ends: a line costs its
    // characters, not a string of its own.
    class Lines
    {
    public:
        // The text to append one line to; `close` ends the line.
        QString& open() { return m_text; }
        void close() { m_ends << m_text.size(); }
        void append(const QString& line)
        {
            m_text += line;
            close();
        }
        void append(const Lines& lines);
        const QString& text() const { return m_text; }
        bool isEmpty() const { return m_ends.isEmpty(); }
        void clear();
        QStringList list() const;

    private:
        QString m_text;
        QVector<int> m_ends;
    };
    // An element and a cycle as one key.
    using Pair = quint64;
    static Pair pairOf(int elementId, int cycleId) { return elementCyclePair(elementId, cycleId); }
    struct Job
    {
        BaseMeasure* record = nullptr;
        int updateId = -1;     // -1: insert
        bool writable = true;  // false: failed unsent
        bool written = false;
        // Never sent: the server itself failed before it (said once at the end).
        bool stopped = false;
        QString reason;        // why the server refused it, in words
        // Earlier overwrites of the same row queued in the same batch, whose
        // values this one's replace: they are written with it (by their
        // group index); carriedBy is the index of the job that carries this one.
        QVector<int> carried;
        int carriedBy = -1;
    };
    // The rows of one batch, in row order; their lines are printed together
    // once every statement of the batch has its result.
    struct Group
    {
        QVector<Job> jobs;
        int waiting = 0;
    };
    // One statement of a batch sent: its rows and its values.
    struct Sent
    {
        Group* group = nullptr;
        bool update = false;
        bool copy = false;  // new rows by COPY: params hold its data
        QVector<int> jobs;
        QVector<QByteArray> params;
    };
    // A question and its remembered "для всех" answer.
    struct Asking
    {
        Question ask;
        bool yesToAll = false;
        bool noToAll = false;
        bool willAsk() const { return ask && !yesToAll && !noToAll; }
    };

    bool decide(Asking& asking, const QStringList& names);
    void loadExisting(const QList<BaseMeasure*>& records);
    // loadExisting, then why the stored rows could not be read as the
    // closing line says it (empty when they were): a failed read is never
    // taken for rows that are not there.
    QString readExisting(const QList<BaseMeasure*>& records);
    // The lowest stored id of each pair, added to those known.
    void readStoredIds(const std::vector<Pair>& keys, const BaseMeasure& record);
    // Holds the rows of the records' elements in id order for the run's transaction.
    void lockElementRows(MeasureImportWriter& writer, const QList<BaseMeasure*>& records);
    // The COPY that writes a batch of new rows of the record's table; empty
    // when the record names no columns (each row is then written by its own
    // statement).
    QByteArray copyStatement(const BaseMeasure& record);
    // Prepares the statement that writes a batch of overwrites of one table;
    // false when it cannot be had (each row is then written by its own
    // statement).
    bool prepareUpdates(MeasureImportWriter& writer, const BaseMeasure& record);
    // The ids of the rows COPY wrote, for the later rows of their elements and cycles.
    void readCopiedIds(MeasureImportWriter& writer, const BaseMeasure& record);
    // The rows a batch takes before it is sent, with `left` rows after the
    // last one queued.
    int batchLimit(int left) const;
    // Sends the queued rows; with `wait` every row sent is written and
    // printed on return, otherwise the server may still work on this batch.
    void flush(MeasureImportWriter& writer, bool wait);
    void send(MeasureImportWriter& writer, Sent sent);
    void transmit(MeasureImportWriter& writer, const Sent& sent);
    // Takes the result of the oldest statement sent.
    void receive(MeasureImportWriter& writer);
    // Takes the results of every statement sent.
    void receiveAll(MeasureImportWriter& writer);
    // Prints the lines of the batches whose rows are all written, oldest first.
    void finishGroups();
    void rowByRow(MeasureImportWriter& writer, Group& group, const QVector<int>& jobs);
    // Marks the jobs as never sent once the server itself failed.
    void stop(Group& group, const QVector<int>& jobs);
    // The closing line once the rows are committed: how many of how many were written.
    QString summary(int given) const;
    void addLines(const QStringList& lines);
    void addLines(const Lines& lines);
    bool connectionLost() const;
    // Gives back the pairs of the run's rows (stored, queued, copied).
    void forgetPairs();

    PGconn* m_conn;
    Texts m_texts;
    RowLine m_rowDone;
    RowLine m_rowFailed;
    Asking m_overwrite;
    Asking m_invalid;
    std::function<bool(const BaseMeasure&)> m_isInvalid;
    std::function<void(const QString&)> m_print;
    LeftOut m_leftOut;
    QList<const BaseMeasure*> m_passedOver;
    int m_batchSize;
    std::unordered_map<Pair, int> m_existing;  // lowest id of each pair
    QVector<Job> m_pending;       // in row order
    std::unordered_set<Pair> m_pendingPairs;  // of the rows queued or sent and not yet written
    std::unordered_map<Pair, int> m_queuedUpdates;  // the last overwrite of each pair in m_pending
    std::unordered_set<Pair> m_copied;        // written by COPY, their ids not read yet
    // The pairs more than one of the run's rows has, sorted: only these are
    // kept in m_copied, so that a file of 300,000 distinct pairs holds no set of them.
    std::vector<Pair> m_repeated;
    bool isRepeated(Pair pair) const;
    std::deque<std::unique_ptr<Group>> m_groups;  // sent, oldest first
    std::deque<Sent> m_sent;                      // oldest first
    int m_prepared = -1;  // overwrites: -1 not tried; 0 each row alone; 1 batches
    QByteArray m_updateName;
    int m_columns = -1;   // -1: not known yet
    QByteArray m_copy;    // empty: new rows each alone
    Lines m_lines;  // kept for run() alone when a printer takes them
    bool m_keepLines = false;
    Lines m_lostLines;  // row lines held back once the connection was lost
    // The lines of the rows written in the run's transaction, held until it
    // is committed: a row is said to be imported only once it is stored.
    // A row's line is held as its record and, for a row the server refused,
    // why: a pointer a row rather than its text, made when it is printed.
    // The texts are few (the refused rows' reasons, the run's own lines) and
    // kept apart, so that a row written costs its pointer alone: a line that
    // is not a row written (refused, or a whole line of the run's own, its
    // record none) is named with its place among the others.
    struct HeldOther
    {
        size_t at = 0;  // in m_held
        int text = -1;  // in m_heldTexts: the reason a row was refused, or the line; -1: none
        bool written = false;
    };
    bool m_holding = false;
    std::vector<const BaseMeasure*> m_held;  // a line's record; none: the text is the whole line
    std::vector<HeldOther> m_heldOthers;     // in the order of their places
    std::vector<QString> m_heldTexts;
    // Holds a line: a row's (record given) or a whole one.
    void hold(const BaseMeasure* record, bool written, const QString& text);
    // Prints the held lines, a piece of them at a time.
    void printHeld();
    // Appends the line of a row written or refused (with its reason).
    void appendRowLine(Lines& to, const BaseMeasure& record, bool written, const QString& reason) const;
    int m_written = 0;
    int m_statements = 0;
    // Why the server itself failed (the run then stops); empty while it works.
    QString m_stopped;
};
