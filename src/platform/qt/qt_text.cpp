/*
 * Converts by explicit length, so embedded zero bytes are kept; going back, characters outside
 * Latin-1 do not survive.
 */
#include "platform/qt/qt_text.h"

#include <QByteArray>
#include <QString>

namespace tarnivex {

QString ToQString(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

std::string FromQString(const QString& text) {
    const QByteArray b = text.toLatin1();
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

}  // namespace tarnivex
