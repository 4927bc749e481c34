// Single-byte suite text to a Qt string and back (Latin-1 on screen), for every form.
#pragma once

#include <string>

class QString;

namespace tarnivex {

QString ToQString(const std::string& text);
std::string FromQString(const QString& text);

}  // namespace tarnivex
