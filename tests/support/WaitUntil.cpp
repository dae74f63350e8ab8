/*
 * Polls a condition in the calling thread, blocking it between tries.
 */
#include "support/WaitUntil.h"

#include <QElapsedTimer>
#include <QThread>

bool waitUntil(const std::function<bool()>& arrived, int limitMs)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (arrived())
            return true;
        // Tested after asking, so a zero limit still asks once.
        if (waited.elapsed() >= limitMs)
            return false;
        QThread::msleep(50);
    }
}
