// Address recognition: one pasted block into 姓名, 手机, 电话, 邮编, 城市 and 地址, and the
// division table it reads.
#include "core/Error.h"
#include "recognition/AddressRecognizer.h"
#include "testsupport/RecognitionSet.h"

#include <QtTest>

using namespace corvane;

// Checks recognizeAddress on single cases and on ambiguous and empty input. Also checks the
// DivisionTable parser, the built-in table, and the accuracy set read by readRecognitionSet.
class AddressRecognitionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void recognises_data();
    void recognises();
    void ambiguousDistrictIsReportedNotGuessed_data();
    void ambiguousDistrictIsReportedNotGuessed();
    void textWithoutParticulars_data();
    void textWithoutParticulars();
    void divisionTableRejectsBadLines();
    void builtInTableKnowsTheSpecialCases();
    void accuracySet();
};

// Each row gives the pasted text and the six expected fields in the order recognises compares
// them; rows are grouped by names, numbers, postcodes, addresses and orderings.
void AddressRecognitionTest::recognises_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");   // 姓名, 手机, 电话, 邮编, 城市, 地址

    // The full address most rows expect, from province to house number.
    const QString hz = QStringLiteral("浙江省杭州市西湖区文三路138号");
    auto row = [](const char* tag, const char* text, QStringList expected) {
        QTest::newRow(tag) << QString::fromUtf8(text) << expected;
    };
    // Names.
    row("two-character name", "张三 13800138000 浙江省杭州市西湖区文三路138号",
        {"张三", "13800138000", "", "", "杭州", hz});
    // Labels such as 收件人, 手机 and 地址 are dropped from the fields they introduce.
    row("four characters, compound surname, labels",
        "收件人：欧阳娜娜，手机:13800138000，地址：浙江省杭州市西湖区文三路138号",
        {"欧阳娜娜", "13800138000", "", "", "杭州", hz});
    // A compound surname after the 姓名 label is kept whole, and the short province and city names
    // are expanded.
    row("compound surname after 姓名:", "姓名:司马懿\n13800138000\n浙江杭州西湖区文三路138号",
        {"司马懿", "13800138000", "", "", "杭州", hz});
    row("minority name with middle dot", "买买提·艾力 13800138000 新疆乌鲁木齐市天山区解放北路1号",
        {"买买提·艾力", "13800138000", "", "", "乌鲁木齐", "新疆维吾尔自治区乌鲁木齐市天山区解放北路1号"});
    // A full stop typed with blanks round it between two name parts comes out as the middle dot ·.
    row("middle dot typed as a full stop, blanks round it", "买买提 . 艾力 13800138000 新疆乌鲁木齐市天山区解放北路1号",
        {"买买提·艾力", "13800138000", "", "", "乌鲁木齐", "新疆维吾尔自治区乌鲁木齐市天山区解放北路1号"});
    // A name equal to a county's short name must not be taken into the address.
    row("name that is also a county's short name", "高平 13800138000 浙江省杭州市西湖区文三路138号",
        {"高平", "13800138000", "", "", "杭州", hz});
    row("name with a Latin initial", "张y 13800138000 浙江省杭州市西湖区文三路138号",
        {"张y", "13800138000", "", "", "杭州", hz});
    row("name with Latin initials", "陆xg，13800138000，浙江省杭州市西湖区文三路138号",
        {"陆xg", "13800138000", "", "", "杭州", hz});
    // The full stop that closes the address is left out of it, and a one-character name after it
    // is still found.
    row("one-character name after the address", "13800138000 浙江省杭州市西湖区岭后路。 丹",
        {"丹", "13800138000", "", "", "杭州", "浙江省杭州市西湖区岭后路"});
    row("emoji glued to the name", "陈静😊 13800138000 浙江省杭州市西湖区文三路138号",
        {"陈静", "13800138000", "", "", "杭州", hz});
    row("name marked (收)", "张伟（收） 13800138000 浙江省杭州市西湖区文三路138号",
        {"张伟", "13800138000", "", "", "杭州", hz});
    // Extensions after 转 or 分机 are joined to the landline with a dash.
    row("extension after 转", "陈美玲 020-83791234转806 浙江省杭州市西湖区文三路138号",
        {"陈美玲", "", "020-83791234-806", "", "杭州", hz});
    row("extension after 分机", "张三 0571-88217634 分机 618 浙江省杭州市西湖区文三路138号",
        {"张三", "", "0571-88217634-618", "", "杭州", hz});
    // Mobiles, landlines, service numbers.
    row("mobile with dashes", "张三 138-0013-8000 浙江省杭州市西湖区文三路138号",
        {"张三", "13800138000", "", "", "杭州", hz});
    row("mobile with blanks", "张三 138 0013 8000 浙江省杭州市西湖区文三路138号",
        {"张三", "13800138000", "", "", "杭州", hz});
    row("mobile with +86", "张三 +86 13800138000 浙江省杭州市西湖区文三路138号",
        {"张三", "13800138000", "", "", "杭州", hz});
    row("mobile with 86-", "张三 86-13800138000 浙江省杭州市西湖区文三路138号",
        {"张三", "13800138000", "", "", "杭州", hz});
    row("full-width digits", "张三 １３８００１３８０００ 浙江省杭州市西湖区文三路138号",
        {"张三", "13800138000", "", "", "杭州", hz});
    row("landline with dash", "张三 0571-88217634 浙江省杭州市西湖区文三路138号",
        {"张三", "", "0571-88217634", "", "杭州", hz});
    // A bracketed area code is rewritten with a dash.
    row("landline in brackets", "张三 (021)58881234 浙江省杭州市西湖区文三路138号",
        {"张三", "", "021-58881234", "", "杭州", hz});
    row("landline with blanks", "张三 021 5888 1234 浙江省杭州市西湖区文三路138号",
        {"张三", "", "021-58881234", "", "杭州", hz});
    // The 010 area code has three digits, so eleven digits starting 010 split 3+8, giving
    // 010-62345678.
    row("landline run together: 010 has three digits", "张三 01062345678 浙江省杭州市西湖区文三路138号",
        {"张三", "", "010-62345678", "", "杭州", hz});
    row("400 number", "张三 400-820-8820 浙江省杭州市西湖区文三路138号", {"张三", "", "400-820-8820", "", "杭州", hz});
    // Ten digits starting 800 are grouped 3-3-4.
    row("800 number run together", "张三 8008108888 浙江省杭州市西湖区文三路138号",
        {"张三", "", "800-810-8888", "", "杭州", hz});
    row("mobile and landline", "张三 13800138000 0571-88217634 浙江省杭州市西湖区文三路138号",
        {"张三", "13800138000", "0571-88217634", "", "杭州", hz});
    // Postcodes.
    row("postcode", "张三 13800138000 浙江省杭州市西湖区文三路138号 310012",
        {"张三", "13800138000", "", "310012", "杭州", hz});
    row("postcode with label", "张三 13800138000 邮编：310012 浙江省杭州市西湖区文三路138号",
        {"张三", "13800138000", "", "310012", "杭州", hz});
    // The bracketed postcode leaves the address, and the blanks between its levels are removed.
    row("postcode in brackets after the address", "张三 13800138000 浙江省 杭州市 西湖区 文三路90号(310000)",
        {"张三", "13800138000", "", "310000", "杭州", "浙江省杭州市西湖区文三路90号"});
    // A six-digit number right before 号, with or without blanks, is a house number and not a
    // postcode.
    row("six-digit house number", "张三 13800138000 浙江省杭州市西湖区文三路999999号",
        {"张三", "13800138000", "", "", "杭州", "浙江省杭州市西湖区文三路999999号"});
    row("six-digit house number apart from its 号", "张三 13800138000 浙江省杭州市西湖区文三路 999999 号",
        {"张三", "13800138000", "", "", "杭州", "浙江省杭州市西湖区文三路999999号"});
    // 000000 is dropped, leaving the postcode empty.
    row("placeholder postcode 000000", "张三 13800138000 浙江省杭州市西湖区文三路138号 000000",
        {"张三", "13800138000", "", "", "杭州", hz});
    // Addresses.
    row("province completed", "张三 13800138000 杭州市西湖区文三路138号", {"张三", "13800138000", "", "", "杭州", hz});
    row("short names", "张三 13800138000 浙江杭州西湖区文三路138号华创大厦",
        {"张三", "13800138000", "", "", "杭州", hz + "华创大厦"});
    row("广西南宁", "张三 13800138000 广西南宁青秀区民族大道100号",
        {"张三", "13800138000", "", "", "南宁", "广西壮族自治区南宁市青秀区民族大道100号"});
    row("内蒙古呼和浩特", "张三 13800138000 内蒙古呼和浩特新城区新华大街1号",
        {"张三", "13800138000", "", "", "呼和浩特", "内蒙古自治区呼和浩特市新城区新华大街1号"});
    row("blanks between the levels", "张三 13800138000 浙江 杭州 西湖区 文三路138号",
        {"张三", "13800138000", "", "", "杭州", hz});
    row("municipality with 市", "张三 13800138000 北京市朝阳区建国路88号",
        {"张三", "13800138000", "", "", "北京", "北京市朝阳区建国路88号"});
    row("municipality without 市", "张三 13800138000 上海浦东新区世纪大道88号",
        {"张三", "13800138000", "", "", "上海", "上海市浦东新区世纪大道88号"});
    // A municipality written twice appears once.
    row("municipality written twice", "张三 13800138000 天津市天津市和平区南京路1号",
        {"张三", "13800138000", "", "", "天津", "天津市和平区南京路1号"});
    row("county of a municipality", "张三 13800138000 重庆 城口县 北大街1号",
        {"张三", "13800138000", "", "", "重庆", "重庆市城口县北大街1号"});
    row("county-level city under the province", "张三 13800138000 湖北 仙桃市 沔阳大道1号",
        {"张三", "13800138000", "", "", "仙桃", "湖北省仙桃市沔阳大道1号"});
    row("city without districts", "张三 13800138000 广东东莞长安镇振安路5号",
        {"张三", "13800138000", "", "", "东莞", "广东省东莞市长安镇振安路5号"});
    row("city without districts, no province", "张三 13800138000 中山市石岐街道孙文中路1号",
        {"张三", "13800138000", "", "", "中山", "广东省中山市石岐街道孙文中路1号"});
    // The city field of an autonomous prefecture is its short form ending in 州.
    row("autonomous prefecture", "张三 13800138000 恩施土家族苗族自治州恩施市航空大道9号",
        {"张三", "13800138000", "", "", "恩施州", "湖北省恩施土家族苗族自治州恩施市航空大道9号"});
    // 青岛市北区 is split as 青岛 and 市北区, not as 青岛市 and 北区.
    row("prefecture's district written in full after the city's short name", "张三 13800138000 青岛市北区辽宁路1号",
        {"张三", "13800138000", "", "", "青岛", "山东省青岛市市北区辽宁路1号"});
    // The city written before a shared district settles which district is meant.
    row("shared district resolved by the city", "张三 13800138000 南京鼓楼区中山路1号",
        {"张三", "13800138000", "", "", "南京", "江苏省南京市鼓楼区中山路1号"});
    row("shared district resolved by the province", "张三 13800138000 北京朝阳区建国路88号",
        {"张三", "13800138000", "", "", "北京", "北京市朝阳区建国路88号"});
    row("shared district resolved by a city named apart", "鼓楼区中山路1号 南京 张三 13800138000",
        {"张三", "13800138000", "", "", "南京", "江苏省南京市鼓楼区中山路1号"});
    row("shared district resolved by a province named apart", "福建，鼓楼区五四路1号，张三，13800138000",
        {"张三", "13800138000", "", "", "福州", "福建省福州市鼓楼区五四路1号"});
    // The same name serves as both province and city, and both levels are filled.
    row("吉林 the province and 吉林 the city", "张三 13800138000 吉林吉林市船营区北京路1号",
        {"张三", "13800138000", "", "", "吉林", "吉林省吉林市船营区北京路1号"});
    // Orders and separators.
    row("address first, full-width commas", "浙江省杭州市西湖区文三路138号，张三，13800138000",
        {"张三", "13800138000", "", "", "杭州", hz});
    row("semicolons, mobile first", "13800138000;张三;浙江省杭州市西湖区文三路138号",
        {"张三", "13800138000", "", "", "杭州", hz});
    row("enumeration commas", "张三、13800138000、浙江省杭州市西湖区文三路138号",
        {"张三", "13800138000", "", "", "杭州", hz});
    row("line breaks", "浙江省杭州市西湖区文三路138号\n13800138000\n张三", {"张三", "13800138000", "", "", "杭州", hz});
    row("name glued after the house number", "浙江省杭州市西湖区文三路138号张三13800138000",
        {"张三", "13800138000", "", "", "杭州", hz});
    row("name glued after a building", "浙江省杭州市西湖区文三路138号华创大厦欧阳娜娜 13800138000",
        {"欧阳娜娜", "13800138000", "", "", "杭州", hz + "华创大厦"});
    row("name glued after 单元", "13800138000 浙江省杭州市西湖区文三路138号3单元张三",
        {"张三", "13800138000", "", "", "杭州", hz + "3单元"});
    row("name glued after a building name, the mobile after it", "湖北省武汉市洪山区光谷大道77号金融港胡英娥14879303197",
        {"胡英娥", "14879303197", "", "", "武汉", "湖北省武汉市洪山区光谷大道77号金融港"});
    // The 14 digits after 单元 are read as room 301 followed by the 11-digit mobile 15801691123.
    row("mobile glued to a room number", "张三 浙江省杭州市西湖区文三路138号3幢三单元30115801691123",
        {"张三", "15801691123", "", "", "杭州", hz + "3幢三单元301"});
    row("name glued before the province", "张三浙江省杭州市西湖区文三路138号 13800138000",
        {"张三", "13800138000", "", "", "杭州", hz});
    row("name ending in a county's name glued before the province", "潘英平山西省长治市壶关县友谊路271号 13800138000",
        {"潘英平", "13800138000", "", "", "长治", "山西省长治市壶关县友谊路271号"});
}

void AddressRecognitionTest::recognises()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    const RecognizedAddress found = recognizeAddress(text);
    // Wrapped in parentheses because the commas in the braces would otherwise split the macro's
    // arguments.
    QCOMPARE((QStringList{found.name, found.mobile, found.phone, found.postcode, found.city, found.address}), expected);
    // Every case here must also leave no notes; the notes are joined with | in the failure
    // message.
    QVERIFY2(found.notes.isEmpty(), qPrintable(found.notes.join(QLatin1Char('|'))));
}

// Shared district names with nothing to tell them apart: the city stays empty and a single note
// asks for it.
void AddressRecognitionTest::ambiguousDistrictIsReportedNotGuessed_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("note");
    QTest::newRow("鼓楼区 of four cities")
        << QStringLiteral("张三 13800138000 鼓楼区中山路1号") << QStringLiteral("鼓楼区中山路1号")
        << QStringLiteral("区县“鼓楼区”有多个城市，请补全城市");
    QTest::newRow("朝阳区 of 北京 and 长春")
        << QStringLiteral("朝阳区建国路88号，李四，13800138000") << QStringLiteral("朝阳区建国路88号")
        << QStringLiteral("区县“朝阳区”有多个城市，请补全城市");
    // 南京 and 徐州 both lie in 江苏 and both have a 鼓楼区.
    QTest::newRow("鼓楼区 of two cities of the province")
        << QStringLiteral("张三 13800138000 江苏鼓楼区中山路1号") << QStringLiteral("江苏省鼓楼区中山路1号")
        << QStringLiteral("区县“鼓楼区”有多个城市，请补全城市");
}

void AddressRecognitionTest::ambiguousDistrictIsReportedNotGuessed()
{
    QFETCH(QString, text);
    QFETCH(QString, address);
    QFETCH(QString, note);
    const RecognizedAddress found = recognizeAddress(text);
    // When a district is ambiguous, the address keeps only what was written, with a short province
    // completed, as the third row shows.
    QCOMPARE(found.city, QString());
    QCOMPARE(found.address, address);
    QCOMPARE(found.notes, QStringList{note});
}

// Notes for input that lacks particulars or is too long; the whole list is compared, so the notes
// must come in the order shown.
void AddressRecognitionTest::textWithoutParticulars_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("notes");
    // Empty input gets one note each for the missing name, phone and address.
    QTest::newRow("empty") << QString() << QStringList{"没有找到姓名", "没有找到手机或电话", "没有找到地址"};
    QTest::newRow("blanks and separators")
        << QStringLiteral(" ，;\n、 ") << QStringList{"没有找到姓名", "没有找到手机或电话", "没有找到地址"};
    // Unused words are listed in one note, separated by 、.
    QTest::newRow("Latin text") << QStringLiteral(
        "hello world") << QStringList{"没有找到姓名", "没有找到手机或电话", "没有找到地址", "没有用上：hello、world"};
    QTest::newRow("only divisions") << QStringLiteral("张三 13800138000 浙江省杭州市")
                                    << QStringList{"地址里没有街道门牌，请补全"};
    QTest::newRow("province without city")
        << QStringLiteral("张三 13800138000 浙江省文三路138号") << QStringList{"地址里没有城市，请补全城市"};
    // One character over maxBlockLength is refused with a single note giving the length and the
    // limit.
    QTest::newRow("longer than one person's particulars")
        << QString(maxBlockLength + 1, QChar(u'张'))
        << QStringList{QStringLiteral("文字太长（%1 字），一次只识别一个人的信息，最多 %2 字")
                           .arg(maxBlockLength + 1)
                           .arg(maxBlockLength)};
    // The 31 characters of particulars, padded with maxBlockLength − 35 blanks, stay four under
    // the limit and are still recognised with no notes.
    QTest::newRow("at the limit, still split") << QStringLiteral("张三 13800138000 浙江省杭州市西湖区文三路138号")
                                                      + QString(maxBlockLength - 35, QLatin1Char(' '))
                                               << QStringList{};
    // Five digits are too short for any phone, so they end up among the unused words.
    QTest::newRow("a number too short for any phone") << QStringLiteral("张三 12345 浙江省杭州市西湖区文三路138号")
                                                      << QStringList{"没有找到手机或电话", "没有用上：12345"};
}

void AddressRecognitionTest::textWithoutParticulars()
{
    QFETCH(QString, text);
    QFETCH(QStringList, notes);
    QCOMPARE(recognizeAddress(text).notes, notes);
}

void AddressRecognitionTest::divisionTableRejectsBadLines()
{
    // An empty table text is refused.
    QVERIFY_THROWS_EXCEPTION(Error, DivisionTable{QString()});
    try {
        const DivisionTable table(QStringLiteral("# comment\n浙江省|浙江\t杭州市|杭州\t西湖区\n浙江省\n"));
        QFAIL("a line without its city was taken");
    } catch (const Error& e) {
        QVERIFY2(e.message().contains(QStringLiteral("第 3 行")), qPrintable(e.message()));
    }
}

void AddressRecognitionTest::builtInTableKnowsTheSpecialCases()
{
    const DivisionTable& table = DivisionTable::builtIn();
    QCOMPARE(table.provinces().size(), 31);
    QCOMPARE(table.lookUp(u"鼓楼区").size(), 4);   // 南京, 徐州, 福州, 开封
    for (const char* municipality : {"北京市", "天津市", "上海市", "重庆市"}) {
        const QVector<DivisionTable::Ref> refs = table.lookUp(QString::fromUtf8(municipality));
        // Each municipality is found both as a province and as its single city, and the province
        // it belongs to is flagged as a municipality.
        QCOMPARE(refs.size(), 2);   // the province and its single city
        QVERIFY(table.provinces()[table.provinceOf(refs.first())].municipality);
    }
    const QVector<DivisionTable::Ref> xiantao = table.lookUp(u"仙桃市");
    QCOMPARE(xiantao.size(), 1);
    // 仙桃市 is found once, at city level.
    QCOMPARE(xiantao.first().level, DivisionTable::Level::City);
}

void AddressRecognitionTest::accuracySet()
{
    // readRecognitionSet returns no cases when the file cannot be opened, so the size check below
    // also catches a missing set.
    const QVector<test::RecognitionCase> cases = test::readRecognitionSet(qEnvironmentVariable("CORVANE_SOURCE_DIR"));
    QVERIFY(cases.size() >= 300);
    QStringList wrong;
    for (const test::RecognitionCase& c : cases)
        if (!test::allFieldsRight(recognizeAddress(c.text), c.expected))
            wrong << c.text;
    // At most 2 % may be wrong: with 300 cases, 6 wrong pass and 7 fail. The failure message lists
    // the wrong texts one per line.
    QVERIFY2(wrong.size() * 100 <= cases.size() * 2, qPrintable(wrong.join(QLatin1Char('\n'))));
}

// Runs the tests under a QCoreApplication; no widgets are needed.
QTEST_GUILESS_MAIN(AddressRecognitionTest)
#include "tst_address_recognition.moc"
