#pragma once
// The message of the conversion failure that `call` raises, or "(no error)".
#include "ConversionError.h"

#include <QString>
#include <utility>

template <class Call>
QString ConversionMessage(Call &&call)
{
    try {
        std::forward<Call>(call)();
    } catch (const ConversionError &e) {
        return e.Message();
    }
    return QStringLiteral("(no error)");
}
