#pragma once
// The accuracy set of address recognition (bench/data/recognition_set.jsonl, written by
// bench/make_recognition_set.py): pasted blocks with the particulars expected from each.
// Header-only: the bench program reads the same set.
#include "recognition/AddressRecognizer.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVector>

namespace corvane::test {

struct RecognitionCase {
    QString text;
    RecognizedAddress expected;   // notes left empty: they are not compared
};

inline QVector<RecognitionCase> readRecognitionSet(const QString& sourceDir)
{
    QVector<RecognitionCase> cases;
    QFile file(sourceDir + QStringLiteral("/bench/data/recognition_set.jsonl"));
    if (!file.open(QIODevice::ReadOnly))
        return cases;
    while (!file.atEnd()) {
        const QJsonObject line = QJsonDocument::fromJson(file.readLine()).object();
        const QJsonObject e = line.value(QStringLiteral("expected")).toObject();
        const auto field = [&](const char* key) { return e.value(QString::fromUtf8(key)).toString(); };
        cases.append({line.value(QStringLiteral("text")).toString(),
                      {field("姓名"), field("手机"), field("电话"), field("邮编"), field("城市"), field("地址"), {}}});
    }
    return cases;
}

// Whether every field came out as expected.
inline bool allFieldsRight(const RecognizedAddress& found, const RecognizedAddress& expected)
{
    return found.name == expected.name && found.mobile == expected.mobile && found.phone == expected.phone
           && found.postcode == expected.postcode && found.city == expected.city && found.address == expected.address;
}

}
