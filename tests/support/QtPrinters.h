#pragma once
// Readable Qt values in test failure messages (GoogleTest otherwise prints
// a QString as its raw bytes). Include it in every test that compares them.
#include <QString>
#include <QStringList>
#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

inline void PrintTo(const QStringList &l, std::ostream *os)
{
    PrintTo(l.join('|'), os);
}
