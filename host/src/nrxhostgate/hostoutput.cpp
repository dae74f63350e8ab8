#include "hostoutput.h"

#include <algorithm>

HostOutput& HostOutput::instance()
{
    static HostOutput output;
    return output;
}

namespace {

// Appends a copy of the characters: an empty QString would otherwise share
// the text, which may be a literal of a module that is unloaded later.
// The oldest lines are dropped only once the record has grown to twice
// what it keeps, so that dropping costs a character written once at most.
// Once a record grows past what it keeps, it takes the room it may need
// until its next cut at once (twice what it keeps and a quarter of it for the
// text that passes that): grown by doubling, it would hold close to twice that.
void appendCopy(QString& to, const QString& text)
{
    constexpr int kept = HostOutput::kKeptCharacters;
    constexpr int room = 2 * kept + kept / 4;
    if (to.size() + text.size() > kept && to.capacity() < room)
        to.reserve(room);
    to.append(text.constData(), text.size());
    if (to.size() <= 2 * kept)
        return;
    // Cut before a line break, where a message of the host starts, so that
    // the first line kept is whole; a text without one that late is cut
    // where the kept part starts.
    const int from = to.size() - kept;
    const int lineStart = to.indexOf(QLatin1Char('\n'), from);
    to.remove(0, lineStart >= 0 ? lineStart : from);
}

} // namespace

void HostOutput::print(const QString& text)
{
    // Each message starts on a line of its own in what the user reads, but
    // for the rest of a line that asks for it ("Рабочая папка проекта: "
    // then "  Ок"); the transcript keeps the text as printed.
    if (!text.isEmpty() && !text.startsWith('\n') && !m_log.isEmpty() && !m_log.endsWith('\n')
        && !m_log.endsWith(QLatin1String(": ")))
        echo(QStringLiteral("\n"));
    appendCopy(m_transcript, text);
    appendCopy(m_log, text);
    toListeners(text);
}

void HostOutput::echo(const QString& text)
{
    appendCopy(m_log, text);
    toListeners(text);
}

int HostOutput::addListener(std::function<void(const QString&)> listener)
{
    const int id = m_nextId++;
    m_listeners.push_back({id, std::move(listener)});
    return id;
}

void HostOutput::removeListener(int id)
{
    m_listeners.erase(std::remove_if(m_listeners.begin(), m_listeners.end(),
                                     [id](const Listener& l) { return l.id == id; }),
                      m_listeners.end());
}

void HostOutput::toListeners(const QString& text)
{
    const auto listeners = m_listeners; // a listener may remove itself
    for (const Listener& l : listeners)
        l.fn(text);
}
