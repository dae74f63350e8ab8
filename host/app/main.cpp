#include "hostinfo.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::printf("%s %s\n", cadhostName(), cadhostVersion());
    return 0;
}
