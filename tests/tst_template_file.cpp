// Template files (zip with template.json and the picture) and the book's table of the shop's
// templates: what is written reads back the same, and hostile files are refused with their cause.
#include "book/Connection.h"
#include "core/Error.h"
#include "shoptemplates/ShopTemplateStore.h"
#include "shoptemplates/TemplateFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using namespace corvane;

namespace {

// Resolves a fixture under tests/fixtures/templates in the source tree named by
// CORVANE_SOURCE_DIR; if that variable is unset, QDir of an empty path is the current directory,
// so the path becomes relative to where the test runs.
QString fixture(const QString& name)
{
    return QDir(qEnvironmentVariable("CORVANE_SOURCE_DIR")).filePath(QStringLiteral("tests/fixtures/templates/") + name);
}

// Encodes a 120 by 66 single-colour image in the given Qt image format, so the PNG and JPEG rows
// carry real picture bytes; if no writer exists for the format the save fails and the returned
// array stays empty.
QByteArray pictureBytes(const char* format)
{
    QImage image(120, 66, QImage::Format_RGB32);
    image.fill(QColor(240, 200, 190));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Builds a template that exercises each box kind: a box with only position and column set, so its
// other fields keep their defaults; a sender box with right alignment and wrap and bold switched
// off; and a fixed-text box with a line break, large type and centring. The non-ASCII name and
// company and the fractional length of 139.7 mm check that text and doubles survive a round trip.
ShopTemplate sample()
{
    ShopTemplate shop;
    shop.name = QStringLiteral("新版面单 A");
    shop.company = QStringLiteral("某某速运");
    shop.widthMm = 241;
    shop.lengthMm = 139.7;
    shop.picture = pictureBytes("PNG");
    shop.bannerMm = QPointF(12.3, 4.5);
    ShopBox name;
    name.xMm = 20.1;
    name.yMm = 33.3;
    name.column = QStringLiteral("姓名");
    ShopBox date;
    date.row = BoxRow::Sender;
    date.column = QStringLiteral("年");
    date.align = BoxAlign::Right;
    date.wrap = false;
    date.bold = false;
    ShopBox fixed;
    fixed.row = BoxRow::Fixed;
    fixed.text = QStringLiteral("易碎品，轻放\n第二行");
    fixed.sizePx = 29;
    fixed.largeType = true;
    fixed.align = BoxAlign::Center;
    shop.boxes = {name, date, fixed};
    return shop;
}

}

class TemplateFileTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void exportThenImportIsTheIdentity_data()
    {
        // Three rows: the round trip must hold for a PNG picture, for a JPEG picture and for a
        // template with no picture at all.
        QTest::addColumn<QByteArray>("picture");
        QTest::newRow("png") << pictureBytes("PNG");
        QTest::newRow("jpeg") << pictureBytes("JPEG");
        QTest::newRow("no picture") << QByteArray();
    }

    void exportThenImportIsTheIdentity()
    {
        QFETCH(QByteArray, picture);
        ShopTemplate shop = sample();
        // Only the picture differs between rows; the rest of the sample is shared.
        shop.picture = picture;
        QTemporaryDir dir;
        // The zip's own file name is non-ASCII, so path handling is part of the round trip.
        const QString path = dir.filePath(QStringLiteral("模板.zip"));
        writeTemplateFile(shop, path);
        const ShopTemplate back = readTemplateFile(path);
        // Relies on ShopTemplate's operator== across the whole template, picture bytes included.
        QCOMPARE(back, shop);
        // Written again, the file is the same template (the zip's times apart).
        QCOMPARE(readTemplateBytes(templateFileBytes(back), path), shop);
    }

    // unzip takes each entry's mode from the central directory: made on Unix (3 in the high byte
    // of "version made by") and the mode in the high half of the external attributes.
    void exportedEntriesCarryReadableModes()
    {
        const QByteArray bytes = templateFileBytes(sample());
        // Each central directory header begins with this four-byte signature, so scanning for it
        // visits one header per entry.
        const QByteArray central("PK\x01\x02", 4);
        int entries = 0;
        // Each search resumes four bytes past the last match, so the same signature is never
        // counted twice.
        for (qsizetype at = bytes.indexOf(central); at >= 0; at = bytes.indexOf(central, at + 4)) {
            const auto byte = [&](qsizetype i) { return quint32(quint8(bytes.at(at + i))); };
            // Offset 5 is the high byte of the two-byte "version made by" field that starts at
            // offset 4.
            QCOMPARE(byte(5), 3u);
            // The external attributes are a little-endian 32-bit field at offsets 38 to 41 of the
            // header.
            const quint32 external = byte(38) | byte(39) << 8 | byte(40) << 16 | byte(41) << 24;
            // Octal 0100644 is a regular file, readable by everyone and writable by its owner.
            QCOMPARE(external >> 16, 0100644u);
            ++entries;
        }
        // Exactly two entries: template.json and the picture.
        QCOMPARE(entries, 2);
    }

    void templateJsonHasTheDocumentedFields()
    {
        // The picture's entry name is passed in, and the "picture" key must echo it.
        const QJsonObject root = QJsonDocument::fromJson(templateJson(sample(), QStringLiteral("picture.png"))).object();
        QCOMPARE(root.value("format").toString(), QString("corvane-template"));
        QCOMPARE(root.value("version").toInt(), 1);
        QCOMPARE(root.value("page").toObject().value("length_mm").toDouble(), 139.7);
        QCOMPARE(root.value("picture").toString(), QString("picture.png"));
        QCOMPARE(root.value("banner").toObject().value("x_mm").toDouble(), 12.3);
        const QJsonArray boxes = root.value("boxes").toArray();
        QCOMPARE(boxes.size(), 3);
        const QJsonObject first = boxes.at(0).toObject();
        // Every key must be present on the first box even though its bold, align and wrap keep
        // their defaults, so default values are written out rather than omitted.
        for (const char* key :
             {"x_mm", "y_mm", "width_mm", "height_mm", "row", "column", "size_px", "bold", "align", "wrap"})
            QVERIFY2(first.contains(QLatin1String(key)), key);
        QCOMPARE(first.value("x_mm").toDouble(), 20.1);
        // Enums are written as lower-case words, here "right" for alignment and "fixed" for the
        // row.
        QCOMPARE(boxes.at(1).toObject().value("align").toString(), QString("right"));
        QCOMPARE(boxes.at(2).toObject().value("row").toString(), QString("fixed"));
        QCOMPARE(boxes.at(2).toObject().value("text").toString(), QString("易碎品，轻放\n第二行"));
        // A fixed-text box carries its text and no column key at all.
        QVERIFY(!boxes.at(2).toObject().contains("column"));
    }

    // Each row pairs a fixture with a substring the refusal must contain; the causes name counts
    // and limits such as 2 MB for template.json, 32 MB for a picture and 1000 boxes.
    void hostileFilesAreRefusedWithTheirCause_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("cause");
        QTest::newRow("picture claims 50000 x 50000") << "huge_picture.zip"
                                                      << "声称 50000 × 50000 像素";
        QTest::newRow("template.json inflates to 64 MB") << "zip_bomb_json.zip"
                                                         << "template.json 解压后超过 2 MB";
        QTest::newRow("picture inflates to 100 MB") << "zip_bomb_picture.zip"
                                                    << "picture.png 解压后超过 32 MB";
        QTest::newRow("JSON array") << "not_object.zip"
                                    << "template.json 不是 JSON 对象";
        QTest::newRow("cut-off JSON") << "not_json.zip"
                                      << "不是正确的 JSON";
        QTest::newRow("negative x") << "negative_length.zip"
                                    << "第 1 个框的 x_mm 是负数";
        // The cause states both the offending width and the largest width that would fit at that
        // position.
        QTest::newRow("box past the page's edge") << "outside_page.zip"
                                                  << "第 1 个框的 width_mm（40 毫米）超出纸张，此处最多 10 毫米";
        QTest::newRow("length as text") << "not_number.zip"
                                        << "第 1 个框的 y_mm 不是数字";
        QTest::newRow("page width as text") << "page_not_number.zip"
                                            << "page 的 width_mm 不是数字";
        QTest::newRow("unknown column") << "unknown_column.zip"
                                        << "column“身份证”不是收件人的列";
        QTest::newRow("10000 boxes") << "too_many_boxes.zip"
                                     << "有 10000 个框，超过 1000 个的上限";
        QTest::newRow("picture named but absent") << "missing_picture.zip"
                                                  << "压缩包里没有 form.jpg";
        // A file that is not a zip at all is refused with its own cause rather than a generic read
        // error.
        QTest::newRow("not a zip") << "not_zip.zip"
                                   << "不是 zip 压缩包";
    }

    void hostileFilesAreRefusedWithTheirCause()
    {
        QFETCH(QString, file);
        QFETCH(QString, cause);
        const QString path = fixture(file);
        // Checks existence first, because a missing fixture would also throw and could otherwise
        // pass as a refused file.
        QVERIFY2(QFile::exists(path), qPrintable(path));
        try {
            readTemplateFile(path);
            // Reached only if reading returned normally, which fails every row.
            QFAIL("the file was read");
        } catch (const Error& e) {
            // Every refusal starts with the same prefix quoting the file's path, and the cause
            // follows it.
            QVERIFY2(e.message().startsWith(QStringLiteral("模板文件“%1”无法导入：").arg(path)), qPrintable(e.message()));
            QVERIFY2(e.message().contains(cause), qPrintable(e.message()));
        }
    }

    void theGoodFixtureReads()
    {
        const ShopTemplate shop = readTemplateFile(fixture("good.zip"));
        QCOMPARE(shop.name, QString("小店"));
        QCOMPARE(shop.boxes.size(), 3);
        QCOMPARE(shop.boxes.at(1).row, BoxRow::Sender);
        QCOMPARE(shop.boxes.at(1).column, QString("地址"));
        QCOMPARE(shop.boxes.at(2).text, QString("易碎品"));
        // The good fixture is expected to have no picture.
        QVERIFY(shop.picture.isEmpty());
    }

    void theBookKeepsTemplatesAndAsksBeforeReplacing()
    {
        QTemporaryDir dir;
        const QString book = dir.filePath("data.mdb");
        // A fresh book in the temporary directory, so the store starts with no templates.
        Connection::createDatabase(book);
        {
            Connection c(book);
            ShopTemplateStore store(c);
            QVERIFY(store.templates().isEmpty());
            const ShopTemplate shop = sample();
            // The second argument permits replacing; with false, a new name is simply added.
            store.save(shop, false);
            ShopTemplate other = sample();
            other.name = QStringLiteral("第二个");
            other.boxes.removeLast();
            store.save(other, false);
            try {
                // Saving an existing name without permission must throw instead of overwriting.
                store.save(other, false);
                QFAIL("an existing template was overwritten");
            } catch (const Error& e) {
                QCOMPARE(e.message(), QStringLiteral("模板“第二个”已经存在"));
            }
            other.company = QStringLiteral("换了公司");
            // With permission the existing template is replaced, here with a changed company.
            store.save(other, true);
        }
        Connection c(book);   // a second start reads what the first wrote
        ShopTemplateStore store(c);
        const QList<ShopTemplate> list = store.templates();
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(0).name, sample().name);
        // The listing leaves pictures empty; store.picture loads one by name.
        QVERIFY(list.at(0).picture.isEmpty());   // pictures come when asked for
        // A template found by name compares equal to the saved one, picture included.
        QCOMPARE(store.find(sample().name).value(), sample());
        QCOMPARE(store.find(QStringLiteral("第二个"))->company, QString("换了公司"));
        QCOMPARE(store.picture(sample().name), sample().picture);
        // remove reports whether a template was deleted, so removing the same name a second time
        // returns false.
        QVERIFY(store.remove(QStringLiteral("第二个")));
        QVERIFY(!store.remove(QStringLiteral("第二个")));
        QCOMPARE(store.templates().size(), 1);
        ShopTemplate unnamed = sample();
        unnamed.name = QStringLiteral("  ");
        // A name of only spaces is refused like a missing name.
        QVERIFY_THROWS_EXCEPTION(Error, store.save(unnamed, false));
    }
};

QTEST_MAIN(TemplateFileTest)
#include "tst_template_file.moc"
