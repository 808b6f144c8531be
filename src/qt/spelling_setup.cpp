// SPDX-License-Identifier: MIT
#include "qt/spelling_setup.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QWebEngineProfile>

#include "spelling/dictionary_folder.h"
#include "spelling/spelling_languages.h"

namespace quillomar::shell::qt {
namespace {

// Gathers dictionaries into one folder, directs the web engine there through an environment
// variable and picks the languages to check. The variable is both input and output:
// prepare_spelling reads it as a source folder, then overwrites it. The list it returns is meant
// for enable_spelling, once a profile exists.
constexpr char kPathVariable[] = "QTWEBENGINE_DICTIONARIES_PATH";

std::filesystem::path path_of(const QString& path) { return std::filesystem::path(path.toStdString()); }

std::string variable(const char* name) { return qEnvironmentVariable(name).toStdString(); }

}  // namespace

QStringList prepare_spelling(const QString& identifier, const QString& package_name) {
  // The generic locations carry no organization or application name, so the identifier alone sets
  // the folder apart.
  const QString own = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/" + identifier +
                      "/dictionaries";
  const QString user = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/" + identifier +
                       "/dictionaries";
  const QString program = QCoreApplication::applicationDirPath();
  // Must come before qputenv below, which replaces the folder named by the session.
  const std::vector<std::string> names = spelling::link_dictionaries(
      path_of(own), {path_of(user), path_of(qEnvironmentVariable(kPathVariable)),
                     path_of(program + "/../share/" + package_name + "/dictionaries"),
                     path_of(program + "/qtwebengine_dictionaries")});
  // Also when the folder holds nothing: the engine then looks nowhere else, and finds none.
  qputenv(kPathVariable, own.toLocal8Bit());

  // A variable that is not set arrives as an empty string.
  const spelling::LocaleVariables locale{variable("LANGUAGE"), variable("LC_ALL"), variable("LC_MESSAGES"),
                                         variable("LANG")};
  QStringList languages;
  for (const std::string& name : spelling::choose_languages(locale, names)) {
    languages.append(QString::fromStdString(name));
  }
  return languages;
}

void enable_spelling(QWebEngineProfile* profile, const QStringList& languages) {
  // Set on the profile, so it holds for all pages that share it.
  profile->setSpellCheckLanguages(languages);
  profile->setSpellCheckEnabled(true);
}

}  // namespace quillomar::shell::qt
