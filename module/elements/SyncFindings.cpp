/*
 * Collects the findings of a run, prints the first few of each sort and keeps all of them as UTF-8
 * lines for a list file. Past the printed few, a message is joined from pieces of its text that
 * split() made once and m_pieces keeps. summarise() closes a phase by printing what was held back
 * and starting the counts afresh; finish() does so a last time and writes the file if any phase
 * held something back.
 */
#include "elements/SyncFindings.h"

#include "core/HostOutput.h"

#include <QDir>
#include <QSaveFile>

void SyncFindings::report(const QString& sort, const QString& message)
{
    int& count = m_counts[sort];
    if (count == 0)
        m_sorts << sort;
    if (count < kShown)
        hostPrint(message);
    ++count;
    // Trimmed because a message may carry line breaks and blanks for the command line, while the
    // list holds one finding a line.
    append(QStringRef(&message).trimmed().toUtf8());
    ++m_total;
}

void SyncFindings::append(const QByteArray& line)
{
    m_all += line;   // QByteArray grows its room geometrically
    m_all += '\n';
}

// For two arguments, "\n Mark %1: %2 lost" becomes the texts "Mark ", ": " and " lost" with places
// 0 and 1.
SyncFindings::Pieces SyncFindings::split(const QString& text, int arguments)
{
    Pieces pieces;
    int from = 0;
    QList<bool> seen{false, false};
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('%'))
            continue;
        const int place = i + 1 < text.size() ? text[i + 1].digitValue() - 1 : -1;
        // A second digit refuses the text, since arg() would read "%12" as place 12 and not as %1
        // followed by 2.
        const bool alone = i + 2 >= text.size() || !text[i + 2].isDigit();
        if (place < 0 || place >= arguments || !alone)
            return Pieces();
        pieces.texts << text.mid(from, i - from).toUtf8();
        pieces.places << place;
        seen[place] = true;
        from = i + 2;
        ++i;
    }
    pieces.texts << text.mid(from).toUtf8();
    for (int k = 0; k < arguments; ++k)
        if (!seen[k])
            return Pieces();
    // trimmed(): the blanks at either end must be the text's own.
    const QString first = QString::fromUtf8(pieces.texts.first()).trimmed();
    const QString last = QString::fromUtf8(pieces.texts.last()).trimmed();
    if (first.isEmpty() || last.isEmpty())
        return Pieces();
    int lead = 0;
    while (text[lead].isSpace())
        ++lead;
    int trail = text.size();
    while (text[trail - 1].isSpace())
        --trail;
    // The blanks are counted in characters but the pieces are bytes, so the cut is measured in
    // UTF-8: a no-break space is one character and two bytes.
    pieces.texts.first() = pieces.texts.first().mid(text.left(lead).toUtf8().size());
    pieces.texts.last().chop(text.mid(trail).toUtf8().size());
    pieces.usable = true;
    return pieces;
}

void SyncFindings::report(const QString& sort, const QString& text, const QString& a1, const QString* a2)
{
    if (m_counts.value(sort) < kShown) {
        report(sort, a2 ? text.arg(a1, *a2) : text.arg(a1));
        return;
    }
    auto pieces = m_pieces.constFind(text);
    // An unusable result is kept as well, so such a text is not split again for each finding.
    if (pieces == m_pieces.constEnd())
        pieces = m_pieces.insert(text, split(text, a2 ? 2 : 1));
    if (!pieces->usable) {
        report(sort, a2 ? text.arg(a1, *a2) : text.arg(a1));
        return;
    }
    // The sort is already in m_sorts here, because its first finding since the last summary went
    // through the printing overload.
    ++m_counts[sort];
    const QByteArray arguments[2] = {a1.toUtf8(), a2 ? a2->toUtf8() : QByteArray()};
    // Straight into the list, piece by piece.
    m_all += pieces->texts.first();
    for (int k = 0; k < pieces->places.size(); ++k) {
        m_all += arguments[pieces->places[k]];
        m_all += pieces->texts[k + 1];
    }
    m_all += '\n';
    ++m_total;
}

void SyncFindings::summarise()
{
    for (const QString& sort : m_sorts) {
        const int count = m_counts.value(sort);
        if (count > kShown) {
            m_held = true;
            hostPrint(QStringLiteral("\n ... и ещё %1 (всего %2): %3").arg(count - kShown).arg(count).arg(sort));
        }
        // Dropping the count lets the sort print its first five again after this summary. With 12
        // findings the line above says 7 more of 12.
        m_counts.remove(sort);
    }
    m_sorts.clear();
}

void SyncFindings::finish(const QString& listPath)
{
    // Has to come before the test, as it is what sets m_held for the sorts still open.
    summarise();
    if (!m_held)
        return;
    QSaveFile file(listPath);
    // QSaveFile replaces the target only on commit, so a failed write leaves an earlier list as it
    // was.
    if (!file.open(QIODevice::WriteOnly) || file.write(m_all) != m_all.size() || !file.commit()) {
        hostPrint(QStringLiteral("\n Не удалось записать список сообщений синхронизации в файл %1")
                      .arg(QDir::toNativeSeparators(listPath)));
        return;
    }
    hostPrint(QStringLiteral("\n Все сообщения синхронизации (%1) записаны в файл %2; места отмечены кругами на слое "
                             "VELKA_ERROR_SYNC")
                  .arg(m_total)
                  .arg(QDir::toNativeSeparators(listPath)));
}
