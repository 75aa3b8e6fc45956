#pragma once
#include <QBitArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

namespace corvane {

// The particulars one pasted block of text gives: empty where nothing was found. notes says, one
// short Chinese sentence each, what was missing or ambiguous.
struct RecognizedAddress {
    QString name;       // 姓名
    QString mobile;     // 手机: 11 digits
    QString phone;      // 电话: area code-number, 400/800 numbers, or a second mobile
    QString postcode;   // 邮编
    QString city;       // 城市: what a waybill's large type shows (杭州, 北京, 仙桃, 恩施州)
    QString address;    // 地址: province to house number, no blanks
    QStringList notes;

    bool operator==(const RecognizedAddress&) const = default;
};

// Provinces, cities and districts with their short names, read from divisions.txt
// (tools/divisions/make_divisions.py writes it).
class DivisionTable {
public:
    enum class Level { Province, City, District };
    struct Province {
        QString full;
        bool municipality;
    };
    struct City {
        QString full, shown;
        int province;
    };
    struct District {
        QString full;
        int city;
    };
    struct Ref {
        Level level;
        int index;
    };

    // Parses the table's text; throws corvane::Error naming the line that does not parse.
    explicit DivisionTable(const QString& text);
    // The table compiled into the program, read once.
    static const DivisionTable& builtIn();

    // Every place a name (full or short) stands for; empty when it names none.
    const QVector<Ref>& lookUp(QStringView name) const;
    int longestName() const { return m_longestName; }
    bool mayStartName(QChar c) const { return m_firstChars.testBit(c.unicode()); }

    const QVector<Province>& provinces() const { return m_provinces; }
    const QVector<City>& cities() const { return m_cities; }
    const QVector<District>& districts() const { return m_districts; }
    int provinceOf(const Ref& ref) const;
    int cityOf(const Ref& ref) const;   // -1 for a province

private:
    void addName(const QString& name, Ref ref);

    QVector<Province> m_provinces;
    QVector<City> m_cities;
    QVector<District> m_districts;
    QHash<QString, QVector<Ref>> m_names;
    int m_longestName = 0;
    QBitArray m_firstChars{0x10000};
};

// Splits one block (a chat message, an order page's lines, a business card) into particulars.
// A block longer than maxBlockLength characters is not split; its note says so.
constexpr int maxBlockLength = 2000;
// What a reader of blocks (a file, standard input, one JSON line each) takes of one block: a block
// of maxBlockLength characters fits even written as JSON escapes; a longer one is refused unread.
constexpr qsizetype maxBlockBytes = 64 * 1024;
RecognizedAddress recognizeAddress(const QString& text, const DivisionTable& table = DivisionTable::builtIn());

}
