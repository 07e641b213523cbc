#pragma once

#include "platform/errors/DomainError.h"

#include <QList>
#include <QUrl>
#include <functional>
#include <variant>

class QWidget;

namespace velmor {

// What the folder importer hands back: the chosen folders, or the failure that kept it
// from choosing.
using FolderImportOutcome = std::variant<QList<QUrl>, DomainError>;

// Opens the folder importer over the page and returns at once: `chosen` gets the outcome
// when the DJ confirms, `closed` runs whenever the importer goes away (also on cancel).
using FolderImporter = std::function<void(QWidget* page, std::function<void(FolderImportOutcome)> chosen,
                                          std::function<void()> closed)>;

// The open panel: folders only, several at once, starting in the music folder (else home).
FolderImporter systemFolderImporter();

} // namespace velmor
