#pragma once
#include "templates/ShopTemplate.h"

#include <QByteArray>
#include <QString>

namespace corvane {

// A template file: a zip holding template.json (UTF-8) and the form's picture, as docs/template-file.md
// describes. Outside input: every length, count and size is checked before it is trusted.
struct TemplateFileLimits {
    static constexpr qint64 MaxFileBytes = 40 * 1024 * 1024;
    static constexpr qint64 MaxJsonBytes = 2 * 1024 * 1024;
    static constexpr qint64 MaxPictureBytes = 32 * 1024 * 1024;
    static constexpr int MaxEntries = 16;
    static constexpr int MaxBoxes = 1000;
    static constexpr int MaxPictureSide = 6000;   // pixels, either way
    static constexpr double MinPageMm = 10;
    static constexpr double MaxPageMm = 1000;
    static constexpr int MaxNameLength = 60;
};

// Reads a template file; throws corvane::Error "模板文件“…”无法导入：<cause>".
ShopTemplate readTemplateFile(const QString& path);
// The same over the file's bytes; `fileName` names the file in the message.
ShopTemplate readTemplateBytes(const QByteArray& bytes, const QString& fileName);

// template.json of a template, and the template a template.json describes (the picture apart).
QByteArray templateJson(const ShopTemplate& shop, const QString& pictureName);
ShopTemplate parseTemplateJson(const QByteArray& json, QString* pictureName);

// Writes the template as a file (through a temporary file); throws corvane::Error.
void writeTemplateFile(const ShopTemplate& shop, const QString& path);
QByteArray templateFileBytes(const ShopTemplate& shop);

// A name a template may have: not empty, at most MaxNameLength characters, no control characters.
// Returns the cause when it may not, else an empty string.
QString templateNameProblem(const QString& name);

}
