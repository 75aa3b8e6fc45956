/*
 * Reads and writes template files, which are zip archives holding template.json and an optional
 * JPEG or PNG picture. On reading, every input is checked against TemplateFileLimits: the file
 * size, the entry count, each entry's inflated size, each JSON field through the length, text and
 * flag helpers, each box through parseBox, and finally the picture's header and a full decode.
 * Internal helpers throw Refusal, and the public readers turn it into corvane::Error, adding the
 * file name in readTemplateBytes. On writing, templateJson builds the JSON and templateFileBytes
 * zips it in memory with the picture. writeTemplateFile then writes those bytes to the
 * OutputFile's temporary path and commits.
 */
#include "shoptemplates/TemplateFile.h"

#include "book/Connection.h"
#include "core/Error.h"
#include "core/OutputFile.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>
#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

namespace corvane {

namespace {

using Limits = TemplateFileLimits;

const QString jsonName = QStringLiteral("template.json");
// Written as "format" by templateJson and required to match exactly by parseJson.
const QString formatName = QStringLiteral("corvane-template");

// A cause found inside the file; readTemplateBytes names the file around it.
struct Refusal {
    // A Refusal carries only the cause, because the helpers do not know the file's name. Every
    // public reader catches it, so it never leaves this file.
    QString cause;
};

[[noreturn]] void refuse(const QString& cause)
{
    throw Refusal{cause};
}

struct Names {
    BoxRow row;
    const char* text;
};
// One table serves both directions: rowName writes these strings and parseBox maps them back.
constexpr Names rowNames[] = {{BoxRow::Sender, "sender"}, {BoxRow::Recipient, "recipient"}, {BoxRow::Fixed, "fixed"}};

struct AlignName {
    BoxAlign align;
    const char* text;
};
constexpr AlignName alignNames[] = {{BoxAlign::Left, "left"}, {BoxAlign::Center, "center"}, {BoxAlign::Right, "right"}};

// A value missing from the table gives an empty string, which parseBox would refuse as an unknown
// row when the file is read back.
QString rowName(BoxRow row)
{
    for (const Names& n : rowNames)
        if (n.row == row)
            return QLatin1String(n.text);
    return {};
}

QString alignName(BoxAlign align)
{
    for (const AlignName& n : alignNames)
        if (n.align == align)
            return QLatin1String(n.text);
    return {};
}

// Reads an entry of the open zip, stopping as soon as it inflates past `limit` bytes, whatever
// the zip declares.
QByteArray readEntry(QuaZip& zip, const QString& name, qint64 limit)
{
    if (!zip.setCurrentFile(name))
        refuse(QStringLiteral("压缩包里没有 %1").arg(name));
    QuaZipFile file(&zip);
    if (!file.open(QIODevice::ReadOnly))
        refuse(QStringLiteral("%1 无法解压").arg(name));
    QByteArray data;
    // The entry is inflated 64 KiB at a time, so memory grows only as far as the limit.
    char chunk[64 * 1024];
    for (;;) {
        const qint64 n = file.read(chunk, sizeof chunk);
        if (n < 0)
            refuse(QStringLiteral("%1 无法解压（数据损坏）").arg(name));
        if (n == 0)
            break;
        // The check runs before appending, so data never exceeds the limit. For example, with a 2
        // MiB limit, a buffer of 2 MiB minus 10 bytes and a further 64 KiB chunk is refused before
        // that chunk is copied. The message shows the limit in whole MB, here 2.
        if (data.size() + n > limit)
            refuse(
                QStringLiteral("%1 解压后超过 %2 MB，不像模板文件（可能是压缩炸弹）").arg(name).arg(limit / (1024 * 1024)));
        data.append(chunk, n);
    }
    file.close();
    // Closing after the last byte lets the zip library compare the entry's checksum, so corrupted
    // data that inflated without error is still refused here.
    if (file.getZipError() != UNZ_OK)
        refuse(QStringLiteral("%1 无法解压（校验错误）").arg(name));
    return data;
}

// A length in millimetres: a number, not negative, not past `most`.
double length(const QJsonObject& object, const char* key, const QString& where, double most)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined())
        refuse(QStringLiteral("%1缺少 %2").arg(where, QLatin1String(key)));
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        refuse(QStringLiteral("%1的 %2 不是数字").arg(where, QLatin1String(key)));
    const double mm = value.toDouble();
    if (mm < 0)
        refuse(QStringLiteral("%1的 %2 是负数（%3）").arg(where, QLatin1String(key)).arg(mm));
    if (mm > most)
        refuse(
            QStringLiteral("%1的 %2（%3 毫米）超出纸张，此处最多 %4 毫米").arg(where, QLatin1String(key)).arg(mm).arg(most));
    return mm;
}

// An optional key that is absent gives an empty string, but a present non-string value (including
// null) is refused even when the key is optional.
QString text(const QJsonObject& object, const char* key, const QString& where, bool required)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() && !required)
        return {};
    if (!value.isString())
        refuse(value.isUndefined() ? QStringLiteral("%1缺少 %2").arg(where, QLatin1String(key))
                                   : QStringLiteral("%1的 %2 不是文字").arg(where, QLatin1String(key)));
    return value.toString();
}

// parseBox passes the box's current value as the default, so an omitted key keeps ShopBox's
// default.
bool flag(const QJsonObject& object, const char* key, const QString& where, bool otherwise)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined())
        return otherwise;
    if (!value.isBool())
        refuse(QStringLiteral("%1的 %2 应为 true 或 false").arg(where, QLatin1String(key)));
    return value.toBool();
}

ShopBox parseBox(const QJsonValue& value, int index, double pageWidth, double pageLength)
{
    // Boxes are numbered from 1 in messages, so index 0 is reported as the first box.
    const QString where = QStringLiteral("第 %1 个框").arg(index + 1);
    if (!value.isObject())
        refuse(QStringLiteral("%1不是 JSON 对象").arg(where));
    const QJsonObject o = value.toObject();
    ShopBox box;
    box.xMm = length(o, "x_mm", where, pageWidth);
    box.yMm = length(o, "y_mm", where, pageLength);
    box.widthMm = length(o, "width_mm", where, pageWidth - box.xMm);
    box.heightMm = length(o, "height_mm", where, pageLength - box.yMm);
    // length() allows 0, so a box with no area is refused here.
    if (box.widthMm <= 0 || box.heightMm <= 0)
        refuse(QStringLiteral("%1的宽或高为 0").arg(where));
    const QString row = text(o, "row", where, true);
    bool knownRow = false;
    // The loop has no break; each name appears once in rowNames, so at most one entry matches.
    for (const Names& n : rowNames)
        if (row == QLatin1String(n.text)) {
            box.row = n.row;
            knownRow = true;
        }
    if (!knownRow)
        refuse(QStringLiteral("%1的 row“%2”不是 sender、recipient 或 fixed").arg(where, row));
    // Fixed boxes print their own text. Sender and recipient boxes name a column that must be in
    // Connection's list for that row.
    if (box.row == BoxRow::Fixed) {
        box.text = text(o, "text", where, true);
        if (box.text.size() > 1000)
            refuse(QStringLiteral("%1的文字超过 1000 个字").arg(where));
    } else {
        box.column = text(o, "column", where, true);
        const QStringList& columns =
            box.row == BoxRow::Sender ? Connection::senderColumns() : Connection::recipientColumns();
        if (!columns.contains(box.column))
            refuse(QStringLiteral("%1的 column“%2”不是%3的列（可用：%4）")
                       .arg(where, box.column,
                            box.row == BoxRow::Sender ? QStringLiteral("寄件人") : QStringLiteral("收件人"),
                            columns.join(QStringLiteral("、"))));
    }
    const QJsonValue size = o.value(QLatin1String("size_px"));
    if (!size.isUndefined()) {
        const double px = size.toDouble(-1);
        if (!size.isDouble() || px != std::floor(px) || px < 6 || px > 200)
            refuse(QStringLiteral("%1的 size_px 应为 6 到 200 的整数").arg(where));
        box.sizePx = int(px);
    }
    box.bold = flag(o, "bold", where, box.bold);
    box.italic = flag(o, "italic", where, box.italic);
    // Trimmed before the check, so a face of only spaces counts as absent and the default face
    // stays.
    const QString face = text(o, "face", where, false).trimmed();
    if (!face.isEmpty()) {
        if (face.size() > 100
            || std::any_of(face.begin(), face.end(), [](QChar c) { return c.category() == QChar::Other_Control; }))
            refuse(QStringLiteral("%1的 face 应为 1 到 100 个字的字体名称，不含控制字符").arg(where));
        box.face = face;
    }
    // Read only when present, so an absent key keeps the box's default. The limit is 100 mm
    // whatever the page size.
    if (o.contains(QLatin1String("wrap_extra_mm")))
        box.wrapExtraMm = length(o, "wrap_extra_mm", where, 100);
    box.wrap = flag(o, "wrap", where, box.wrap);
    box.largeType = flag(o, "large_type", where, box.largeType);
    // An empty align is treated like a missing one and keeps the default.
    const QString align = text(o, "align", where, false);
    if (!align.isEmpty()) {
        bool known = false;
        for (const AlignName& n : alignNames)
            if (align == QLatin1String(n.text)) {
                box.align = n.align;
                known = true;
            }
        if (!known)
            refuse(QStringLiteral("%1的 align“%2”不是 left、center 或 right").arg(where, align));
    }
    return box;
}

// The picture's bytes when they are a JPEG or PNG of a sensible size that decodes in full.
void checkPicture(const QByteArray& bytes, const QString& name)
{
    // The format is sniffed from the bytes themselves; the entry's file name plays no part in it.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QByteArray format = reader.format();
    if (format != "jpeg" && format != "png")
        refuse(QStringLiteral("图片 %1 不是 JPEG 或 PNG").arg(name));
    // The size comes from the header before any decoding, so a header claiming more than
    // MaxPictureSide pixels either way is refused without allocating the image.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        refuse(QStringLiteral("图片 %1 无法读取尺寸").arg(name));
    if (size.width() > Limits::MaxPictureSide || size.height() > Limits::MaxPictureSide)
        refuse(QStringLiteral("图片 %1 声称 %2 × %3 像素，超过 %4 像素的上限")
                   .arg(name)
                   .arg(size.width())
                   .arg(size.height())
                   .arg(Limits::MaxPictureSide));
    // Caps how much memory the decoder may allocate, a second bound behind the header check.
    reader.setAllocationLimit(160);
    // A full decode catches pictures whose header is valid but whose data is truncated or corrupt.
    if (reader.read().isNull())
        refuse(QStringLiteral("图片 %1 无法解码：%2").arg(name, reader.errorString()));
}

QString checkedEntryName(const QString& name)
{
    // Only a plain name of one top-level entry passes. Names such as "a/b", "..\\x" or ".hidden"
    // are refused.
    if (name.isEmpty() || name.size() > 200 || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name.startsWith(QLatin1Char('.')))
        refuse(QStringLiteral("picture“%1”不是压缩包里的文件名").arg(name));
    return name;
}

ShopTemplate parseJson(const QByteArray& json, QString* pictureName)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        refuse(QStringLiteral("template.json 不是正确的 JSON（第 %1 个字节处：%2）")
                   .arg(error.offset)
                   .arg(error.errorString()));
    if (!document.isObject())
        refuse(QStringLiteral("template.json 不是 JSON 对象"));
    const QJsonObject root = document.object();
    const QString where = QStringLiteral("template.json ");
    // format and version are checked before any other field, so a file of another kind or version
    // gets that message rather than one about a field.
    if (root.value(QLatin1String("format")).toString() != formatName)
        refuse(QStringLiteral("template.json 的 format 不是“%1”").arg(formatName));
    const QJsonValue version = root.value(QLatin1String("version"));
    // Only the number 1 passes. The string "1", or a 2, is refused.
    if (!version.isDouble() || version.toDouble() != 1)
        refuse(QStringLiteral("template.json 的 version 不是本程序能读的 1"));
    ShopTemplate shop;
    // The name is trimmed before it is checked, so "  A " is stored as "A".
    shop.name = text(root, "name", where, true).trimmed();
    if (const QString problem = templateNameProblem(shop.name); !problem.isEmpty())
        refuse(problem);
    shop.company = text(root, "company", where, false).trimmed();
    if (shop.company.size() > Limits::MaxNameLength)
        refuse(QStringLiteral("company 超过 %1 个字").arg(Limits::MaxNameLength));
    const QJsonValue page = root.value(QLatin1String("page"));
    if (!page.isObject())
        refuse(QStringLiteral("template.json 缺少 page 对象"));
    const QString pageWhere = QStringLiteral("page ");
    shop.widthMm = length(page.toObject(), "width_mm", pageWhere, Limits::MaxPageMm);
    shop.lengthMm = length(page.toObject(), "length_mm", pageWhere, Limits::MaxPageMm);
    // Both sides must reach MinPageMm; for example, a 5 × 200 mm page is refused.
    if (shop.widthMm < Limits::MinPageMm || shop.lengthMm < Limits::MinPageMm)
        refuse(QStringLiteral("纸张 %1 × %2 毫米太小（至少 %3 毫米）")
                   .arg(shop.widthMm)
                   .arg(shop.lengthMm)
                   .arg(Limits::MinPageMm));
    const QJsonValue banner = root.value(QLatin1String("banner"));
    // An absent or null banner leaves bannerMm unset; otherwise its point must lie on the page.
    if (!banner.isUndefined() && !banner.isNull()) {
        if (!banner.isObject())
            refuse(QStringLiteral("banner 不是 JSON 对象"));
        const QString bannerWhere = QStringLiteral("banner ");
        const double x = length(banner.toObject(), "x_mm", bannerWhere, shop.widthMm);
        const double y = length(banner.toObject(), "y_mm", bannerWhere, shop.lengthMm);
        shop.bannerMm = QPointF(x, y);
    }
    // The out parameter is written only after every earlier check has passed, so on a refusal the
    // caller's string is left as it was.
    const QString picture = text(root, "picture", where, false);
    *pictureName = picture.isEmpty() ? QString() : checkedEntryName(picture);
    const QJsonValue boxes = root.value(QLatin1String("boxes"));
    if (!boxes.isArray())
        refuse(QStringLiteral("template.json 缺少 boxes 数组"));
    const QJsonArray list = boxes.toArray();
    // The count is capped before any box is parsed.
    if (list.size() > Limits::MaxBoxes)
        refuse(QStringLiteral("有 %1 个框，超过 %2 个的上限").arg(list.size()).arg(Limits::MaxBoxes));
    // Boxes are checked against the already checked page size.
    for (qsizetype i = 0; i < list.size(); ++i)
        shop.boxes.append(parseBox(list.at(i), int(i), shop.widthMm, shop.lengthMm));
    return shop;
}

QString pictureEntryName(const QByteArray& picture)
{
    // The writer names the entry by its content: bytes starting with \x89PNG become picture.png
    // and anything else picture.jpg. The reader accepts any name that checkedEntryName passes.
    return picture.startsWith("\x89PNG") ? QStringLiteral("picture.png") : QStringLiteral("picture.jpg");
}

QString fileNamed(const QString& fileName, const QString& cause)
{
    return QStringLiteral("模板文件“%1”无法导入：%2").arg(fileName, cause);
}

}

// Emptiness is judged after trimming, but the length limit counts the untrimmed string in QString
// units (UTF-16 code units). Line and paragraph separators are refused along with control
// characters.
QString templateNameProblem(const QString& name)
{
    if (name.trimmed().isEmpty())
        return QStringLiteral("模板名称是空的");
    if (name.size() > Limits::MaxNameLength)
        return QStringLiteral("模板名称超过 %1 个字").arg(Limits::MaxNameLength);
    for (const QChar c : name)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line
            || c.category() == QChar::Separator_Paragraph)
            return QStringLiteral("模板名称含有控制字符");
    return {};
}

ShopTemplate parseTemplateJson(const QByteArray& json, QString* pictureName)
{
    try {
        // Used for JSON that did not come from a file, so the message carries the cause alone.
        return parseJson(json, pictureName);
    } catch (const Refusal& r) {
        throw Error(r.cause);
    }
}

ShopTemplate readTemplateBytes(const QByteArray& bytes, const QString& fileName)
{
    try {
        // The size is checked here too, for callers that hold bytes without going through
        // readTemplateFile.
        if (bytes.size() > Limits::MaxFileBytes)
            refuse(QStringLiteral("文件超过 %1 MB").arg(Limits::MaxFileBytes / (1024 * 1024)));
        QBuffer buffer;
        buffer.setData(bytes);
        QuaZip zip(&buffer);
        if (!zip.open(QuaZip::mdUnzip))
            refuse(QStringLiteral("不是 zip 压缩包"));
        // The entry count is capped before any entry is read.
        if (zip.getEntriesCount() > Limits::MaxEntries)
            refuse(QStringLiteral("压缩包里有 %1 个文件，模板文件最多 %2 个")
                       .arg(zip.getEntriesCount())
                       .arg(Limits::MaxEntries));
        QString pictureName;
        // The JSON is read first because it names the picture entry. The picture is then read
        // under its own limit and decoded.
        ShopTemplate shop = parseJson(readEntry(zip, jsonName, Limits::MaxJsonBytes), &pictureName);
        if (!pictureName.isEmpty()) {
            shop.picture = readEntry(zip, pictureName, Limits::MaxPictureBytes);
            checkPicture(shop.picture, pictureName);
        }
        return shop;
    } catch (const Refusal& r) {
        throw Error(fileNamed(fileName, r.cause));
    }
}

ShopTemplate readTemplateFile(const QString& path)
{
    // Errors here come before the try block in readTemplateBytes, so they are thrown as Error with
    // the file name added directly.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(fileNamed(path, file.errorString()));
    // The size is checked before readAll, so an oversized file is never loaded into memory.
    if (file.size() > Limits::MaxFileBytes)
        throw Error(fileNamed(path, QStringLiteral("文件超过 %1 MB").arg(Limits::MaxFileBytes / (1024 * 1024))));
    return readTemplateBytes(file.readAll(), path);
}

QByteArray templateJson(const ShopTemplate& shop, const QString& pictureName)
{
    // size_px, bold, align, wrap, large_type and face are always written, even an empty face,
    // which parseBox reads back as absent. italic and wrap_extra_mm are written only when set.
    // Each of these round-trips through parseJson.
    QJsonObject root;
    root.insert(QStringLiteral("format"), formatName);
    root.insert(QStringLiteral("version"), 1);
    root.insert(QStringLiteral("name"), shop.name);
    root.insert(QStringLiteral("company"), shop.company);
    root.insert(QStringLiteral("page"),
                QJsonObject{{QStringLiteral("width_mm"), shop.widthMm}, {QStringLiteral("length_mm"), shop.lengthMm}});
    // An empty pictureName leaves the key out, and a reader then loads no picture.
    if (!pictureName.isEmpty())
        root.insert(QStringLiteral("picture"), pictureName);
    if (shop.bannerMm)
        root.insert(QStringLiteral("banner"), QJsonObject{{QStringLiteral("x_mm"), shop.bannerMm->x()},
                                                          {QStringLiteral("y_mm"), shop.bannerMm->y()}});
    QJsonArray boxes;
    for (const ShopBox& box : shop.boxes) {
        QJsonObject o{{QStringLiteral("x_mm"), box.xMm},         {QStringLiteral("y_mm"), box.yMm},
                      {QStringLiteral("width_mm"), box.widthMm}, {QStringLiteral("height_mm"), box.heightMm},
                      {QStringLiteral("row"), rowName(box.row)}, {QStringLiteral("size_px"), box.sizePx},
                      {QStringLiteral("bold"), box.bold},        {QStringLiteral("align"), alignName(box.align)},
                      {QStringLiteral("wrap"), box.wrap},        {QStringLiteral("large_type"), box.largeType},
                      {QStringLiteral("face"), box.face}};
        if (box.italic)
            o.insert(QStringLiteral("italic"), true);
        if (box.wrapExtraMm > 0)
            o.insert(QStringLiteral("wrap_extra_mm"), box.wrapExtraMm);
        if (box.row == BoxRow::Fixed)
            o.insert(QStringLiteral("text"), box.text);
        else
            o.insert(QStringLiteral("column"), box.column);
        boxes.append(o);
    }
    root.insert(QStringLiteral("boxes"), boxes);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

QByteArray templateFileBytes(const ShopTemplate& shop)
{
    QBuffer buffer;
    // The archive is built in memory, so nothing reaches the disk until all of it has been made.
    buffer.open(QIODevice::ReadWrite);
    QuaZip zip(&buffer);
    zip.setOsCode(3);   // made on Unix: readers take the modes from the attributes
    if (!zip.open(QuaZip::mdCreate))
        throw Error(QStringLiteral("无法生成模板文件：%1").arg(zip.getZipError()));
    const QString pictureName = shop.picture.isEmpty() ? QString() : pictureEntryName(shop.picture);
    // Each entry is checked twice: once for a short write, and once after close, when the zip
    // library finishes the entry.
    const auto add = [&zip](const QString& name, const QByteArray& data) {
        QuaZipFile entry(&zip);
        // Unix modes in the external attributes: without them unzip makes files nobody may read.
        QuaZipNewInfo info(name);
        info.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        if (!entry.open(QIODevice::WriteOnly, info) || entry.write(data) != data.size())
            throw Error(QStringLiteral("无法生成模板文件：写入 %1 失败").arg(name));
        entry.close();
        if (entry.getZipError() != ZIP_OK)
            throw Error(QStringLiteral("无法生成模板文件：写入 %1 失败").arg(name));
    };
    // The JSON names the picture entry, so both use the same pictureName.
    add(jsonName, templateJson(shop, pictureName));
    if (!pictureName.isEmpty())
        add(pictureName, shop.picture);
    // Closing writes the archive's central directory. buffer.data() is read only afterwards,
    // because before that the bytes are not a complete zip.
    zip.close();
    if (zip.getZipError() != ZIP_OK)
        throw Error(QStringLiteral("无法生成模板文件：%1").arg(zip.getZipError()));
    return buffer.data();
}

void writeTemplateFile(const ShopTemplate& shop, const QString& path)
{
    // The zip is built before the output is opened, so a failure to build it throws before any
    // file is touched.
    const QByteArray bytes = templateFileBytes(shop);
    OutputFile output(path);
    QFile file(output.temporaryPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush())
        throw Error(QStringLiteral("写入“%1”失败：%2").arg(path, file.errorString()));
    file.close();
    // commit() is reached only after the write and the flush have succeeded; any throw before it
    // skips commit.
    output.commit();
}

}
