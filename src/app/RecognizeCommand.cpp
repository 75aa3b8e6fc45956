// `corvane recognize [--jsonl]`: address recognition without a window.
#include "app/CommandLine.h"
#include "app/Commands.h"
#include "core/Error.h"
#include "recognition/AddressRecognizer.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

#include <cstdio>
#include <optional>

namespace corvane {

namespace {

// Missing fields come back as empty strings, so every object has the same six named members plus
// the notes array.
QJsonObject toJson(const RecognizedAddress& found)
{
    return {{QStringLiteral("姓名"), found.name},
            {QStringLiteral("手机"), found.mobile},
            {QStringLiteral("电话"), found.phone},
            {QStringLiteral("邮编"), found.postcode},
            {QStringLiteral("城市"), found.city},
            {QStringLiteral("地址"), found.address},
            {QStringLiteral("notes"), QJsonArray::fromStringList(found.notes)}};
}

// Compact JSON keeps one object on one line; flushing after each one lets a reader taking the
// output line by line get each answer as soon as it is made.
void writeLine(QFile& out, const QJsonObject& object)
{
    out.write(QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n');
    out.flush();
}

// Messages go to standard error, so standard output carries only JSON.
void complain(const QString& message)
{
    std::fputs(qPrintable(message + QLatin1Char('\n')), stderr);
}

// The text of bytes that must be UTF-8; nullopt when they are not.
std::optional<QString> utf8Text(const QByteArray& bytes)
{
    // Stateless: the decoder keeps nothing between calls, so a sequence cut off at the end of the
    // bytes is an error, not a wait for more.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QString tooLongCause()
{
    return QStringLiteral("太长（超过 %1 KB），一次只识别一个人的信息，最多 %2 字")
        .arg(maxBlockBytes / 1024)
        .arg(maxBlockLength);
}

enum class LineRead { Line, TooLong, End };

// One line without its line break, read in pieces: of a line longer than maxBlockBytes nothing is
// kept (it is read to its end and dropped), so memory stays bounded whatever comes in. The end is
// where reading gives nothing more, not what the position says: standard input need not have one.
LineRead readBoundedLine(QFile& in, QByteArray& line)
{
    line.clear();
    bool fits = true, readAny = false;
    char piece[16 * 1024];
    for (;;) {
        // readLine stops at a newline or when the piece is full, so a long line arrives over
        // several passes of this loop.
        const qint64 read = in.readLine(piece, sizeof piece);
        if (read <= 0)
            break;
        readAny = true;
        const bool ends = piece[read - 1] == '\n';
        // The newline is not counted against the limit: a line of exactly maxBlockBytes bytes plus
        // its newline still fits.
        if (fits && line.size() + read - (ends ? 1 : 0) > maxBlockBytes) {
            fits = false;
            // From here on, pieces are dropped but still read, so the next call starts on the next
            // line.
            line = QByteArray();
        }
        if (fits)
            line.append(piece, read);
        if (ends)
            break;
    }
    // A lone newline is an empty Line; only a read that gives nothing at all is the End.
    if (!readAny)
        return LineRead::End;
    if (line.endsWith('\n'))
        line.chop(1);
    // Drops a carriage return too, so lines ending in CR LF read the same.
    if (line.endsWith('\r'))
        line.chop(1);
    return fits ? LineRead::Line : LineRead::TooLong;
}

// The whole input, read in pieces up to maxBlockBytes; nullopt when there is more.
std::optional<QByteArray> readBoundedBlock(QFile& in)
{
    QByteArray block;
    char piece[16 * 1024];
    for (;;) {
        const qint64 read = in.read(piece, sizeof piece);
        if (read <= 0)
            return block;
        // Stops without reading the rest; the caller then fails the whole run.
        if (block.size() + read > maxBlockBytes)
            return std::nullopt;
        block.append(piece, read);
    }
}

// One object per input line, in order; a bad line is answered with its error, so the output
// stays line for line with the input.
int recognizeLines(QFile& in, QFile& out)
{
    int status = 0;
    QByteArray line;
    for (int number = 1;; ++number) {
        const LineRead read = readBoundedLine(in, line);
        if (read == LineRead::End)
            break;
        const bool fits = read == LineRead::Line;
        QString problem;
        // Each check runs only when the one before it passed; JSON is parsed from the bytes only
        // once they are known to be UTF-8.
        const std::optional<QString> text = fits ? utf8Text(line) : std::nullopt;
        QJsonParseError parseError{};
        const QJsonDocument document = text ? QJsonDocument::fromJson(line, &parseError) : QJsonDocument();
        if (!fits)
            problem = tooLongCause();
        else if (!text)
            problem = QStringLiteral("不是 UTF-8 文本");
        else if (parseError.error != QJsonParseError::NoError)
            problem = QStringLiteral("不是 JSON：%1").arg(parseError.errorString());
        else if (!document.isObject() || !document.object().value(QStringLiteral("text")).isString())
            problem = QStringLiteral("不是带字符串成员 text 的 JSON 对象");
        // A bad line gets an error object in the output and a message on standard error; the run
        // goes on, but it ends with status 2.
        if (!problem.isEmpty()) {
            complain(QStringLiteral("recognize：标准输入第 %1 行%2").arg(number).arg(problem));
            writeLine(out, {{QStringLiteral("error"), QStringLiteral("第 %1 行%2").arg(number).arg(problem)}});
            status = 2;
            continue;
        }
        // An Error from recognizeAddress leaves this loop; runRecognizeCommand catches it after
        // the lines before it were already written.
        writeLine(out, toJson(recognizeAddress(document.object().value(QStringLiteral("text")).toString())));
    }
    return status;
}

}

const OptionRow recognizeOptions[] = {
    {{"jsonl"}, nullptr, "每行一个 {\"text\": \"...\"}，每行答一个对象"},
};

int runRecognizeCommand(const QStringList& args)
{
    CommandLine line(recognizeOptions);
    if (!line.parse(args)) {
        complain(QStringLiteral("recognize：不认识的参数“%1”；用法：corvane recognize [--jsonl] < 文本")
                     .arg(args.join(QLatin1Char(' '))));
        return 2;
    }
    if (line.helpAsked()) {
        std::fputs(qPrintable(QStringLiteral("用法：corvane recognize [--jsonl] < 文本\n"
                                             "从标准输入读一段粘贴的文字（姓名、电话、地址，顺序不限），写出一个 JSON 对象：\n"
                                             "姓名、手机、电话、邮编、城市、地址（找不到的为空）和 notes。\n"
                                             "超过 64 KB 的输入（--jsonl 时为一行）不识别，报错。\n选项：\n")
                              + CommandLine::optionList(recognizeOptions)),
                   stdout);
        return 0;
    }
    // Without --jsonl, the whole input is one block and the answer is one object.
    const bool lines = line.isSet(QStringLiteral("jsonl"));
    QFile in, out;
    // Wrapped in QFile so that reading and writing go through the bounded readers and writeLine
    // above.
    if (!in.open(stdin, QIODevice::ReadOnly) || !out.open(stdout, QIODevice::WriteOnly)) {
        complain(QStringLiteral("recognize：打不开标准输入或标准输出"));
        return 2;
    }
    try {
        if (lines)
            return recognizeLines(in, out);
        const std::optional<QByteArray> block = readBoundedBlock(in);
        if (!block) {
            complain(QStringLiteral("recognize：标准输入%1").arg(tooLongCause()));
            return 2;
        }
        const std::optional<QString> text = utf8Text(*block);
        if (!text) {
            complain(QStringLiteral("recognize：标准输入不是 UTF-8 文本"));
            return 2;
        }
        writeLine(out, toJson(recognizeAddress(*text)));
        return 0;
    } catch (const Error& e) {
        // Both modes end here on an Error, with its message and status 2.
        complain(QStringLiteral("recognize：%1").arg(e.message()));
        return 2;
    }
}

}
