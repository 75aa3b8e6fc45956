#pragma once
#include <QStringList>

namespace corvane {

// Headless sub-commands: `corvane catalogue ...`, `corvane render ...`, `corvane recognize`.
// Each takes the arguments after its own name and returns the process exit status.
int runCatalogueCommand(const QStringList& args);
int runRenderCommand(const QStringList& args);
int runRecognizeCommand(const QStringList& args);
int runLogCommand(const QStringList& args);
int runShipmentsCommand(const QStringList& args);
int runOrdersCommand(const QStringList& args);     // `corvane orders import FILE`
int runTemplateCommand(const QStringList& args);   // `corvane template list|copy|export|import|delete`

}
