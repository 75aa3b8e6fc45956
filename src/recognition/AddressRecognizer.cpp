/*
 * Reads one person's pasted particulars and picks out a name, mobile, landline, postcode and an
 * address completed from a table of provinces, cities and districts. DivisionTable parses that
 * table from tab-separated text and indexes every full and short name to the divisions it names.
 * Recognizer::run normalises the text, cuts out labels and phone numbers, splits the rest into
 * tokens and takes six-digit tokens as postcodes. It then tries each token position where a
 * division name may start, extends it over the following tokens and keeps the best-ranked chain.
 * Leftover tokens are searched for a name, and notes list what was missing or unused.
 */
#include "recognition/AddressRecognizer.h"
#include "core/Error.h"

#include <QFile>

#include <QRegularExpression>
#include <tuple>

namespace corvane {

// Each line that is not blank or a comment holds province names (full name first, then aliases)
// separated by |, a tab, city names (full, then shown, then aliases), and optionally a tab and
// space-separated districts whose own names are |-separated; errors carry the 1-based line number.
DivisionTable::DivisionTable(const QString& text)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int n = 0; n < lines.size(); ++n) {
        QString line = lines[n];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList fields = line.split(QLatin1Char('\t'));
        const QStringList provinceNames = fields[0].split(QLatin1Char('|'), Qt::SkipEmptyParts);
        const QStringList cityNames = fields.value(1).split(QLatin1Char('|'), Qt::SkipEmptyParts);
        // fields.value(1) yields an empty list for a line with no tab, so a missing city column
        // fails here, just as a fourth column does.
        if (fields.size() > 3 || provinceNames.isEmpty() || cityNames.isEmpty())
            throw Error(QStringLiteral("行政区划表第 %1 行格式不对").arg(n + 1));
        // A new province starts only when its full name differs from the previous line's, so one
        // province's lines must be adjacent to share it; a province whose first city has the
        // province's own full name is a municipality.
        if (m_provinces.isEmpty() || m_provinces.last().full != provinceNames.first()) {
            m_provinces.append({provinceNames.first(), cityNames.first() == provinceNames.first()});
            for (const QString& name : provinceNames)
                addName(name, {Level::Province, int(m_provinces.size() - 1)});
        }
        // A city with no second name shows as its full name.
        m_cities.append({cityNames.first(), cityNames.value(1, cityNames.first()), int(m_provinces.size() - 1)});
        for (const QString& name : cityNames)
            addName(name, {Level::City, int(m_cities.size() - 1)});
        for (const QString& district : fields.value(2).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QStringList names = district.split(QLatin1Char('|'), Qt::SkipEmptyParts);
            m_districts.append({names.first(), int(m_cities.size() - 1)});
            for (const QString& name : names)
                addName(name, {Level::District, int(m_districts.size() - 1)});
        }
    }
    if (m_provinces.isEmpty())
        throw Error(QStringLiteral("行政区划表是空的"));
}

// The table is built on first use from the resource; if the file is missing, the exception leaves
// the static uninitialised, so the next call tries again.
const DivisionTable& DivisionTable::builtIn()
{
    static const DivisionTable table = [] {
        QFile file(QStringLiteral(":/divisions/divisions.txt"));
        if (!file.open(QIODevice::ReadOnly))
            throw Error(QStringLiteral("程序里缺少行政区划表 divisions.txt"));
        return DivisionTable(QString::fromUtf8(file.readAll()));
    }();
    return table;
}

// One name may stand for several divisions (a province and a city, or districts of different
// cities), so each name holds a list; the first-character bits serve mayStartName, and the longest
// length bounds longestAt's search.
void DivisionTable::addName(const QString& name, Ref ref)
{
    m_names[name].append(ref);
    m_firstChars.setBit(name.front().unicode());
    m_longestName = std::max(m_longestName, int(name.size()));
}

// This returns a reference, so a miss hands back a static empty vector rather than a temporary.
const QVector<DivisionTable::Ref>& DivisionTable::lookUp(QStringView name) const
{
    static const QVector<Ref> none;
    const auto found = m_names.constFind(name.toString());
    return found == m_names.cend() ? none : *found;
}

// -1 for a province, which has no single city.
int DivisionTable::cityOf(const Ref& ref) const
{
    switch (ref.level) {
    case Level::Province: return -1;
    case Level::City: return ref.index;
    case Level::District: return m_districts[ref.index].city;
    }
    return -1;
}

// A city or district reaches its province through its city.
int DivisionTable::provinceOf(const Ref& ref) const
{
    return ref.level == Level::Province ? ref.index : m_cities[cityOf(ref)].province;
}

namespace {

using Level = DivisionTable::Level;
using Ref = DivisionTable::Ref;

// Surnames a name may begin with: the compound ones first, so that 欧阳娜娜 is not read as 欧 阳娜娜.
const QStringList compoundSurnames{"欧阳", "司马", "上官", "诸葛", "东方", "皇甫", "尉迟", "公孙", "慕容",
                                   "长孙", "宇文", "司徒", "夏侯", "轩辕", "令狐", "端木", "独孤", "南宫",
                                   "西门", "呼延", "钟离", "闻人", "赫连", "澹台", "百里", "东郭"};
const QString singleSurnames =
    QStringLiteral("王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余杜叶程苏魏吕丁任"
                   "沈姚卢姜崔钟谭陆汪范金石廖贾夏韦付方白邹孟熊秦邱江尹薛闫段雷侯龙史陶黎贺顾毛郝龚邵万钱严覃武戴莫孔"
                   "向汤常温康施文牛樊葛邢安齐易乔伍庞颜倪庄聂章鲁岳翟殷詹申欧耿关兰焦俞左柳甘祝包宁尚符舒阮柯纪梅童凌"
                   "毕单季裴霍涂成苗谷盛曲翁冉骆蓝路游辛靳管柴蒙鲍华喻祁蒲房滕屈饶解牟艾尤阳时穆农司卓古吉缪简车项连芦"
                   "麦褚娄窦戚岑景党宫费卜冷晏席卫米柏宗瞿桂全佟应臧闵苟邬边卞姬师和仇栾隋商刁沙荣巫寇桑郎甄丛仲虞敖巩"
                   "明佘池查麻苑迟邝官封谈匡鞠惠荆乐冀郁胥南班储原栗燕楚鄢劳谌奚皮粟冼蔺楼盘满闻位厉伊仝区郜海阚花权强"
                   "帅屠豆朴盖练廉禹井祖漆巴丰支卿国狄平计索宣晋相初门云容敬来扈晁芮都普阙浦戈伏鹿薄邸雍辜羊阿乌母裘"
                   "亓修邰赫杭况那宿鲜印逯隆茹诸战慕危玉银亢嵇公哈湛宾戎勾茅利於呼居揭干但尉冶斯元束檀衣信展阴昝智幸"
                   "奉植衡富尧闭由");

// Text that ends an address part rather than a name: 文三路, 华创大厦, 502室.
const QString addressEndings = QStringLiteral("路街道巷弄号室楼厦栋幢座层区县市省州镇乡村组苑院场城湾庄寓园厂店");
// What a house number ends with, never a name's first character: 号张三, not 号张 三.
const QString numberEndings = QStringLiteral("号室楼栋幢座层");
const QStringList addressWords{"中心", "大厦", "广场", "花园", "家园", "公寓", "大楼", "小区", "单元", "新村", "公司"};
const QString addressMarkers = QStringLiteral("路街道巷弄号室楼厦栋幢座层区县市镇乡村组苑院场城里湾庄寓园");
// How building and estate names end, so that a name may follow straight on: 金融港胡英娥.
// Characters that stand alone in a pasted block without being anyone's name.
const QString notNames = QStringLiteral("收寄发送到至和与及或的了请谢先女男士姐哥总");
const QString buildingEndings = QStringLiteral("港谷汇府阁坊邸轩");

const QRegularExpression& pattern(const char* expression)
{
    // One compiled expression per call site's literal.
    thread_local QHash<const char*, QRegularExpression> compiled;
    // The cache is keyed by the pointer, not the text, and thread_local gives each thread its own
    // cache, so the hash needs no lock.
    auto found = compiled.find(expression);
    if (found == compiled.end()) {
        found = compiled.insert(expression, QRegularExpression(QString::fromUtf8(expression),
                                                               QRegularExpression::UseUnicodePropertiesOption));
        found->optimize();
    }
    return *found;
}

// NFKC folds full-width letters, digits and punctuation to their plain forms, so the later
// patterns only need ASCII colons, brackets and digits; the listed dash and minus characters
// become '-'.
QString normalised(const QString& text)
{
    QString s = text.normalized(QString::NormalizationForm_KC);
    for (QChar& c : s) {
        const char16_t u = c.unicode();
        if (u == 0x2010 || u == 0x2012 || u == 0x2013 || u == 0x2014 || u == 0x2212 || u == 0xFE63)
            c = QLatin1Char('-');
    }
    // 张伟(收): the parcel is for 张伟.
    s.replace(pattern("\\((?:收|收件|收货|寄)\\)"), QStringLiteral(" "));
    // Emoji and other pictographs stand between words: 陈静😊 is 陈静.
    s.replace(pattern("[\\p{So}\\p{Sk}\\x{200D}\\x{FE0E}\\x{FE0F}\\x{20E3}]+"), QStringLiteral(" "));
    // The middle dot of minority names, however it was typed.
    s.replace(pattern("(?<=\\p{Han})\\s*[.•・‧∙･·]\\s*(?=\\p{Han})"), QStringLiteral("·"));
    return s;
}

// Replaces every match with a line break, handing each match to take().
template <typename Take>
void extract(QString& s, const QRegularExpression& re, Take take)
{
    // For example, "张伟 13812345678 杭州" becomes "张伟 \n 杭州", so the number now splits tokens apart;
    // with no match the string is left untouched.
    QString rest;
    qsizetype from = 0;
    for (auto it = re.globalMatch(s); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        rest += QStringView(s).mid(from, m.capturedStart() - from);
        rest += QLatin1Char('\n');
        from = m.capturedEnd();
        take(m);
    }
    if (from == 0)
        return;
    rest += QStringView(s).mid(from);
    s = rest;
}

// Compound surnames are tried before the single-character list; an empty name has no surname.
bool startsWithSurname(const QString& name)
{
    for (const QString& surname : compoundSurnames)
        if (name.startsWith(surname))
            return true;
    return !name.isEmpty() && singleSurnames.contains(name.front());
}

bool hasDigit(const QString& s)
{
    return std::any_of(s.begin(), s.end(), [](QChar c) { return c.isDigit(); });
}

// A parse of consecutive division names, where -1 means that level was not found.
struct Chain {
    int province = -1, city = -1, district = -1;
    QString ambiguousDistrict;   // a district several cities have, none of them named
    QVector<Ref> candidates;     // the districts it may be
    // Counts the division names matched, from 0 to 3.
    int levels = 0;
    bool fullName = false;   // some level was written in full (杭州市, not 杭州)
    int end = 0;             // where the detailed address starts
};

class Recognizer {
public:
    explicit Recognizer(const DivisionTable& table) : m_table(table) {}
    RecognizedAddress run(const QString& text);

private:
    struct Match {
        int length = 0;
        QVector<Ref> refs;
    };
    template <typename Accept>
    Match longestAt(const QString& s, int pos, Accept accept, int longest = 1 << 16) const;
    Chain chainAt(const QString& s, int pos) const;
    bool nameLike(const QString& token) const;
    const QString& fullNameOf(const Ref& ref) const;
    bool valid(const Chain& chain, int detailLength) const;
    QString composeAddress(const Chain& chain, const QString& detail) const;
    void resolveElsewhere(Chain& chain, const QStringList& tokens, QVector<bool>& used) const;

    const DivisionTable& m_table;
};

// Tries lengths from the longest possible down to 2, so one-character names never match, and
// returns at the first length with accepted refs; a Match of length 0 with no refs means nothing
// was found.
template <typename Accept>
Recognizer::Match Recognizer::longestAt(const QString& s, int pos, Accept accept, int longest) const
{
    for (int length = std::min({longest, m_table.longestName(), int(s.size()) - pos}); length >= 2; --length) {
        Match match{length, {}};
        for (const Ref& ref : m_table.lookUp(QStringView(s).mid(pos, length)))
            if (accept(ref))
                match.refs << ref;
        if (!match.refs.isEmpty())
            return match;
    }
    return {};
}

// The divisions written from pos on: province, city, district, each optional, in that order.
Chain Recognizer::chainAt(const QString& s, int pos) const
{
    Chain chain;
    Match first = longestAt(s, pos, [](const Ref&) { return true; });
    if (first.refs.isEmpty())
        return chain;
    // 吉林 is a province and a city, 北京 a province and its own city: the wider one starts.
    const Level startLevel = std::min_element(first.refs.begin(), first.refs.end(), [](const Ref& a, const Ref& b) {
                                 return int(a.level) < int(b.level);
                             })->level;
    first.refs.removeIf([&](const Ref& r) { return r.level != startLevel; });
    const auto isFull = [&](const Match& m, const QString& full) { return m.length == full.size(); };
    // Districts are sought within the city when one is known, or else within the province, so a
    // district name belonging to another city is not taken.
    const auto districtsAt = [&](int at, int city, int province) {
        return longestAt(s, at, [&](const Ref& r) {
            return r.level == Level::District
                   && (city >= 0 ? m_table.cityOf(r) == city : m_table.provinceOf(r) == province);
        });
    };

    Match districts;
    if (startLevel == Level::Province) {
        chain.province = first.refs.first().index;
        chain.fullName = isFull(first, m_table.provinces()[chain.province].full);
        pos += first.length;
        ++chain.levels;
    }
    Match city;
    const auto cityOfProvince = [&](const Ref& r) {
        return r.level == Level::City && m_table.cities()[r.index].province == chain.province;
    };
    // There are three starts: a city found first is the city, a province looks for one of its own
    // cities right after it, and a district start is handled below.
    if (startLevel == Level::City)
        city = first;
    else if (startLevel == Level::Province)
        city = longestAt(s, pos, cityOfProvince);
    if (!city.refs.isEmpty()) {
        districts = districtsAt(pos + city.length, city.refs.first().index, -1);
        // 青岛市北区 is 青岛 and its district 市北区.
        if (districts.refs.isEmpty()) {
            // The shorter city replaces the first match only when a district then follows it;
            // otherwise the longer match stands.
            const Match shorter = startLevel == Level::City ? longestAt(
                                      s, pos, [](const Ref& r) { return r.level == Level::City; }, city.length - 1)
                                                            : longestAt(s, pos, cityOfProvince, city.length - 1);
            const Match after =
                shorter.refs.isEmpty() ? Match{} : districtsAt(pos + shorter.length, shorter.refs.first().index, -1);
            if (!after.refs.isEmpty()) {
                city = shorter;
                districts = after;
            }
        }
        chain.city = city.refs.first().index;
        chain.province = m_table.cities()[chain.city].province;
        chain.fullName |= isFull(city, m_table.cities()[chain.city].full);
        pos += city.length;
        ++chain.levels;
    } else if (startLevel == Level::Province) {
        // A municipality's city is filled in so that its districts are searched by city, and the
        // loop keeps the last city of that province; otherwise the city stays -1 and districts are
        // searched across the province.
        if (m_table.provinces()[chain.province].municipality) {
            for (int c = 0; c < m_table.cities().size(); ++c)
                if (m_table.cities()[c].province == chain.province)
                    chain.city = c;
        }
        districts = districtsAt(pos, chain.city, chain.province);
    } else {
        districts = first;
    }
    // A district adds a level; when all matches lie in one city it also fixes city and province,
    // and otherwise the district stays ambiguous, with its candidates kept for resolveElsewhere.
    if (!districts.refs.isEmpty()) {
        const Ref& one = districts.refs.first();
        ++chain.levels;
        chain.fullName |= isFull(districts, m_table.districts()[one.index].full);
        pos += districts.length;
        const bool oneCity = std::all_of(districts.refs.begin(), districts.refs.end(),
                                         [&](const Ref& r) { return m_table.cityOf(r) == m_table.cityOf(one); });
        if (oneCity) {
            chain.district = one.index;
            chain.city = m_table.cityOf(one);
            chain.province = m_table.provinceOf(one);
        } else {
            chain.ambiguousDistrict = m_table.districts()[one.index].full;
            chain.candidates = districts.refs;
        }
    }
    // end is the length of division text consumed from the string; what follows it is detail.
    chain.end = pos;
    return chain;
}

const QString& Recognizer::fullNameOf(const Ref& ref) const
{
    switch (ref.level) {
    case Level::Province: return m_table.provinces()[ref.index].full;
    case Level::City: return m_table.cities()[ref.index].full;
    case Level::District: break;
    }
    return m_table.districts()[ref.index].full;
}

bool Recognizer::nameLike(const QString& token) const
{
    if (pattern("^\\p{Han}{1,8}(?:·\\p{Han}{1,8}){1,3}$").match(token).hasMatch())
        return true;
    // A surname and the given name's initials: 张y, 陆xg.
    if (pattern("^\\p{Han}{1,2}[A-Za-z]{1,4}$").match(token).hasMatch())
        return startsWithSurname(token);
    if (!pattern("^\\p{Han}{2,4}$").match(token).hasMatch() || addressEndings.contains(token.back())
        || std::any_of(addressWords.begin(), addressWords.end(), [&](const QString& w) { return token.endsWith(w); }))
        return false;
    // 高平 is a name as well as a county's short name; 杭州 and 西湖区 are places.
    const QVector<Ref>& places = m_table.lookUp(token);
    // The token is rejected if it is a province or city name, or a district's full name; a
    // district's short name alone still passes.
    return std::none_of(places.begin(), places.end(),
                        [&](const Ref& r) { return r.level != Level::District || fullNameOf(r) == token; });
}

// A name such as 王江山 holds the short name of a county: one level written short, with nothing
// after it, is not an address.
bool Recognizer::valid(const Chain& chain, int detailLength) const
{
    // 江山 alone is one short level with no detail, so it fails, while 江山市 is written in full and
    // 浙江江山 has two levels.
    return chain.levels >= 2 || chain.fullName || (chain.levels == 1 && detailLength > 0);
}

QString Recognizer::composeAddress(const Chain& chain, const QString& detail) const
{
    QString address;
    if (chain.province >= 0)
        address += m_table.provinces()[chain.province].full;
    // A municipality's city carries the province's own full name, so it is not written twice.
    if (chain.city >= 0 && !(chain.province >= 0 && m_table.provinces()[chain.province].municipality))
        address += m_table.cities()[chain.city].full;
    if (chain.district >= 0)
        address += m_table.districts()[chain.district].full;
    else if (!chain.ambiguousDistrict.isEmpty())
        address += chain.ambiguousDistrict;
    return address + detail;
}

// A district several cities have, with one of them named apart from the address: 鼓楼区中山路1号 南京.
void Recognizer::resolveElsewhere(Chain& chain, const QStringList& tokens, QVector<bool>& used) const
{
    // Looks for an unused token naming a city or province that contains exactly one candidate
    // district; the first such token settles the chain and is marked used, so it is not read as a
    // name.
    for (int i = 0; i < tokens.size(); ++i) {
        if (used[i])
            continue;
        QVector<int> fits;
        for (const Ref& named : m_table.lookUp(tokens[i])) {
            for (const Ref& district : chain.candidates) {
                const bool inside = named.level == Level::City
                                        ? m_table.cityOf(district) == named.index
                                        : named.level == Level::Province && m_table.provinceOf(district) == named.index;
                if (inside && !fits.contains(district.index))
                    fits << district.index;
            }
        }
        if (fits.size() != 1)
            continue;
        chain.district = fits.first();
        chain.city = m_table.districts()[chain.district].city;
        chain.province = m_table.cities()[chain.city].province;
        chain.ambiguousDistrict.clear();
        used[i] = true;
        return;
    }
}

RecognizedAddress Recognizer::run(const QString& text)
{
    RecognizedAddress result;
    // One person's particulars fit in far less; a whole pasted page would only be guessed at.
    if (text.size() > maxBlockLength) {
        result.notes << QStringLiteral("文字太长（%1 字），一次只识别一个人的信息，最多 %2 字")
                            .arg(text.size())
                            .arg(maxBlockLength);
        return result;
    }
    QString s = normalised(text);
    // Field labels and a colon after them become line breaks, so they split tokens and never end
    // up in a name or address.
    s.replace(pattern("(?:收件人|收货人|寄件人|发件人|联系人|姓名|名字|手机号码|手机号|手机|移动电话|联系电话|电话号码|电话"
                      "|座机|固话|联系方式|邮政编码|邮编|收件地址|收货地址|寄件地址|发件地址|详细地址|所在地区|地址"
                      "|收件信息|收货信息)\\s*:?"),
              QStringLiteral("\n"));

    QStringList mobiles, phones;
    // A +86 or 0086 prefix and separators are dropped, so +86 138-1234-5678 gives 13812345678.
    extract(s, pattern("(?<!\\d)(?:(?:\\+|00)?86[-\\s]?)?(1[3-9]\\d)[-\\s]?(\\d{4})[-\\s]?(\\d{4})(?!\\d)"),
            [&](const QRegularExpressionMatch& m) { mobiles << m.captured(1) + m.captured(2) + m.captured(3); });
    extract(s, pattern("(?<!\\d)([48]00)[-\\s]?(\\d{3})[-\\s]?(\\d{4})(?!\\d)"), [&](const QRegularExpressionMatch& m) {
        phones << m.captured(1) + QLatin1Char('-') + m.captured(2) + QLatin1Char('-') + m.captured(3);
    });
    // For example, (0571)8888-1234转56 gives 0571-88881234-56: the area code comes from either
    // capture, the number's separators are removed, and the extension follows a second dash.
    extract(s,
            // Area codes: 010 and 02x have three digits, all others four.
            pattern("(?<!\\d)(?:\\((0(?:10|2\\d)|0[3-9]\\d\\d)\\)\\s*|(0(?:10|2\\d)|0[3-9]\\d\\d)[-\\s]?)"
                    "(\\d{7,8}|\\d{3,4}[-\\s]\\d{4}|\\d{4}[-\\s]\\d{3})"
                    "(?:\\s*(?:-|转分机|分机号?|转|ext\\.?)\\s*:?\\s*(\\d{1,6}))?(?!\\d)"),
            [&](const QRegularExpressionMatch& m) {
                QString phone =
                    m.captured(1) + m.captured(2) + QLatin1Char('-') + m.captured(3).remove(pattern("[-\\s]"));
                if (!m.captured(4).isEmpty())
                    phone += QLatin1Char('-') + m.captured(4);
                phones << phone;
            });
    // A mobile glued to a room number: 三单元30115801691123 is room 301 and 15801691123.
    if (mobiles.isEmpty())
        extract(s, pattern("(?<=\\p{Han})\\d{1,5}\\K(1[3-9]\\d{9})(?!\\d)"),
                [&](const QRegularExpressionMatch& m) { mobiles << m.captured(1); });
    // The first mobile is the mobile, and further mobiles join the phones after the 400/800
    // numbers and landlines, so phone takes one of those when there is any.
    result.mobile = mobiles.value(0);
    phones += mobiles.mid(1);
    result.phone = phones.value(0);

    // Order reports put the postcode in brackets after the address: 文三路90号(310000).
    s.replace(pattern("\\(\\s*(\\d{6})\\s*\\)"), QStringLiteral(" \\1 "));
    // A house number written apart from its 号 is not a postcode: 文三路 999999 号.
    s.replace(pattern("(?<=\\d)[ \\t]+(?=[号室栋幢座层楼弄])"), QString());
    // The line breaks left by labels and extracted numbers split tokens here, along with spaces
    // and punctuation.
    QStringList tokens = s.split(pattern("[\\s,;:、|/。!?\"'“”‘’【】\\[\\]<>《》]+"), Qt::SkipEmptyParts);
    QVector<bool> used(tokens.size(), false);
    for (int i = 0; i < tokens.size(); ++i) {
        // Each six-digit token is marked used, so it cannot join the address; the first that is
        // not 000000 becomes the postcode, and later ones are dropped.
        if (pattern("^\\d{6}$").match(tokens[i]).hasMatch()) {
            used[i] = true;
            if (result.postcode.isEmpty() && tokens[i] != QLatin1String("000000"))
                result.postcode = tokens[i];
        }
    }

    // The address: the token where divisions start, with the tokens after it that carry on its
    // levels or its detail.
    struct Found {
        int first = -1, last = -1, at = 0;
        Chain chain;
        QString text;
    };
    // Compared as a tuple: more levels win, then a full name, then digits in the detail, then the
    // earlier token, then the earlier start inside it.
    const auto rank = [](const Found& f) {
        const QString detail = f.text.mid(f.chain.end);
        return std::tuple(f.chain.levels, f.chain.fullName, hasDigit(detail), -f.first, -f.at);
    };
    Found best;
    for (int i = 0; i < tokens.size(); ++i) {
        if (used[i])
            continue;
        // Each position in the token whose character starts some table name is tried, so a name
        // glued before the divisions does not hide them.
        for (int at = 0; at < tokens[i].size(); ++at) {
            if (!m_table.mayStartName(tokens[i][at]))
                continue;
            QString joined = tokens[i].mid(at);
            Chain chain = chainAt(joined, 0);
            if (chain.levels == 0)
                continue;
            int last = i;
            // Following unused tokens are joined while they add levels or read as detail; detail
            // must not look like a name or be digits alone, and once there is detail it needs a
            // digit or an address marker.
            while (last + 1 < tokens.size() && !used[last + 1]) {
                const QString& next = tokens[last + 1];
                // The divisions lie in the first few names: past them, another token adds none.
                const Chain longer = joined.size() < 3 * m_table.longestName()
                                         ? chainAt((joined + next).left(3 * m_table.longestName()), 0)
                                         : chain;
                const bool moreLevels = longer.levels > chain.levels;
                const bool hasDetail = chain.end < joined.size();
                const bool detail =
                    !nameLike(next) && !pattern("^\\d+$").match(next).hasMatch()
                    && (!hasDetail || hasDigit(next)
                        || std::any_of(next.begin(), next.end(), [](QChar c) { return addressMarkers.contains(c); }));
                if (!moreLevels && !detail)
                    break;
                joined += next;
                if (moreLevels)
                    chain = longer;
                ++last;
            }
            // chain.end marks where the detail begins in joined, so the detail length is what
            // follows the divisions.
            if (!valid(chain, int(joined.size()) - chain.end))
                continue;
            // Not the first place a division name starts: 潘英平山西省… holds 平山 before 山西省.
            const Found found{i, last, at, chain, joined};
            // A later candidate replaces the best only when it ranks strictly higher.
            if (best.first < 0 || rank(found) > rank(best))
                best = found;
        }
    }

    QString detail;
    QStringList nameCandidates;
    if (best.first >= 0) {
        for (int i = best.first; i <= best.last; ++i)
            used[i] = true;
        // Text before the chosen start goes back as a new unused token, so in 潘英平山西省 the 潘英平
        // before the province can still be found as the name.
        const QString prefix = tokens[best.first].left(best.at);
        if (!prefix.isEmpty()) {
            tokens.append(prefix);
            used.append(false);
        }
        detail = best.text.mid(best.chain.end);
        Chain& chain = best.chain;
        // An ambiguous district may be settled by a city named elsewhere among the unused tokens,
        // including that prefix.
        if (!chain.ambiguousDistrict.isEmpty())
            resolveElsewhere(chain, tokens, used);
        result.address = composeAddress(chain, detail);
        // The city's shown name, not its full name, goes into result.city.
        if (chain.city >= 0)
            result.city = m_table.cities()[chain.city].shown;
        if (!chain.ambiguousDistrict.isEmpty())
            result.notes << QStringLiteral("区县“%1”有多个城市，请补全城市").arg(chain.ambiguousDistrict);
        else if (chain.city < 0)
            result.notes << QStringLiteral("地址里没有城市，请补全城市");
        if (detail.isEmpty())
            result.notes << QStringLiteral("地址里没有街道门牌，请补全");
    }

    QStringList unused;
    for (int i = 0; i < tokens.size(); ++i) {
        if (used[i])
            continue;
        if (nameLike(tokens[i]))
            nameCandidates << tokens[i];
        else
            unused << tokens[i];
    }
    // Among name-like tokens, the first with a known surname wins, or else the first one; the rest
    // are reported as unused.
    const auto withSurname = std::find_if(nameCandidates.begin(), nameCandidates.end(), startsWithSurname);
    if (withSurname != nameCandidates.end())
        result.name = *withSurname;
    else if (!nameCandidates.isEmpty())
        result.name = nameCandidates.first();
    nameCandidates.removeOne(result.name);
    unused += nameCandidates;

    // A name written straight after the house number: 文三路138号张三.
    if (result.name.isEmpty() && !detail.isEmpty()) {
        // Each start in the trailing Han run is tried from the left, leaving at least two
        // characters. The candidate must look like a name and follow a digit, an address or
        // building ending, an ASCII character or an address word. In 文三路138号张三, 号张三 fails because
        // 号 ends house numbers, while 张三 follows 号 and becomes the name.
        const QRegularExpressionMatch tail = pattern("[\\p{Han}·]{2,9}$").match(detail);
        if (tail.hasMatch()) {
            for (int from = tail.capturedStart(); from < detail.size() - 1; ++from) {
                const QString candidate = detail.mid(from);
                const QString before = detail.left(from);
                const bool startsAsAddress = std::any_of(addressWords.begin(), addressWords.end(),
                                                         [&](const QString& w) { return candidate.startsWith(w); });
                const bool minority = candidate.contains(QChar(0x00B7));
                if ((minority || (candidate.size() <= 4 && startsWithSurname(candidate))) && !startsAsAddress
                    && !numberEndings.contains(candidate.front()) && nameLike(candidate) && !before.isEmpty()
                    && (before.back().isDigit() || addressEndings.contains(before.back())
                        || buildingEndings.contains(before.back()) || before.back().unicode() < 0x80
                        || std::any_of(addressWords.begin(), addressWords.end(),
                                       [&](const QString& w) { return before.endsWith(w); }))) {
                    result.name = candidate;
                    // The address ends with the detail, so chopping the candidate's length removes
                    // exactly the name.
                    result.address.chop(candidate.size());
                    break;
                }
            }
        }
    }

    // A given name of one character, alone: …岭后路。 丹.
    if (result.name.isEmpty()) {
        // A lone Han character counts only when it is not an address marker, an address ending or
        // one of the common words that are not names.
        const auto single = std::find_if(unused.begin(), unused.end(), [](const QString& token) {
            return token.size() == 1 && pattern("^\\p{Han}$").match(token).hasMatch()
                   && !addressMarkers.contains(token.front()) && !addressEndings.contains(token.front())
                   && !notNames.contains(token.front());
        });
        if (single != unused.end()) {
            result.name = *single;
            unused.erase(single);
        }
    }

    // The notes tell the user what to complete, while the result keeps whatever was found.
    if (result.name.isEmpty())
        result.notes << QStringLiteral("没有找到姓名");
    if (result.mobile.isEmpty() && result.phone.isEmpty())
        result.notes << QStringLiteral("没有找到手机或电话");
    if (result.address.isEmpty())
        result.notes << QStringLiteral("没有找到地址");
    if (!unused.isEmpty())
        result.notes << QStringLiteral("没有用上：%1").arg(unused.join(QStringLiteral("、")));
    return result;
}

}

RecognizedAddress recognizeAddress(const QString& text, const DivisionTable& table)
{
    // Each call builds a Recognizer whose only state is the table reference, so calls do not
    // affect one another.
    return Recognizer(table).run(text);
}

}
