// SPDX-License-Identifier: MIT
// Spell checking in the user's languages, with the program's dictionaries and the user's.
#pragma once

#include <QString>
#include <QStringList>

class QWebEngineProfile;

namespace quillomar::shell::qt {

// Before the web engine starts: fills the program's dictionaries folder
// ($XDG_CACHE_HOME/<identifier>/dictionaries) with links to every dictionary of, in this order,
// the user's folder ($XDG_DATA_HOME/<identifier>/dictionaries), the folder the session names in
// QTWEBENGINE_DICTIONARIES_PATH, and the program's own (<prefix>/share/<package>/dictionaries,
// or qtwebengine_dictionaries beside the executable in a build tree); points the engine at it
// through QTWEBENGINE_DICTIONARIES_PATH; and answers the locale's languages among them.
QStringList prepare_spelling(const QString& identifier, const QString& package_name);

// Turns spell checking on for profile's pages, in languages.
void enable_spelling(QWebEngineProfile* profile, const QStringList& languages);

}  // namespace quillomar::shell::qt
