/*
 * Keeps a preview run's finished pages as a chain of framed records, first in an in-memory buffer
 * and, once a record would end past memoryLimit, in a temporary file. append frames each page and
 * writes it at m_end, and page walks a cursor kept between calls along the records' end and start
 * links. page then checks the record's number and plays it back with the shared font table.
 * device() picks whichever backing is current, so reads and writes carry on unchanged after the
 * move.
 */
#include "output/PageStore.h"

#include "core/Error.h"
#include "output/PageCanvas.h"

#include <QDataStream>
#include <QDir>
#include <QPicture>

namespace corvane {

PageStore::PageStore()
{
    m_buffer.setBuffer(&m_bytes);
    m_buffer.open(QIODevice::ReadWrite);
    QDataStream out(&m_buffer);
    out << qint32(0);
}

PageStore::~PageStore() = default;

QIODevice& PageStore::device()
{
    return m_file ? static_cast<QIODevice&>(*m_file) : static_cast<QIODevice&>(m_buffer);
}

QString PageStore::fileName() const
{
    return m_file ? m_file->fileName() : QString();
}

void PageStore::spillToFile()
{
    auto file = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/corvane-pages-XXXXXX"));
    if (!file->open())
        throw Error(QStringLiteral("无法为预览页建立临时文件：") + file->errorString());
    QDataStream count(&m_buffer);
    m_buffer.seek(0);
    count << qint32(m_pageCount);
    if (file->write(m_bytes.constData(), m_end) != m_end)
        throw Error(QStringLiteral("无法写入预览页：") + file->errorString());
    m_file = std::move(file);
    m_buffer.close();
    m_bytes = QByteArray();
}

void PageStore::append(const QByteArray& page)
{
    const qint32 size = qint32(page.size());
    const qint64 start = m_end;
    // Worked example: with m_end at 4 and a 1000-byte page, end = 4 + 16 + 1000 + 8 = 1028, which
    // is where the next record starts.
    const qint64 end = start + recordHeadSize + size + 8;
    // The test is on the new record's end, so the page that would cross the limit is the first one
    // written to the file.
    if (!m_file && end > memoryLimit)
        spillToFile();
    // One write per page: the file is written at its end only, and the count in the header
    // is brought up to date when the store moves to its file.
    QByteArray record;
    record.reserve(end - start);
    QDataStream out(&record, QIODevice::WriteOnly);
    out << qint32(m_pageCount + 1) << qint64(end) << size;
    out.writeRawData(page.constData(), size);
    out << qint64(start);
    QIODevice& io = device();
    // A page read may have moved the shared position, so the write is brought back to the end
    // first.
    if (io.pos() != start)
        io.seek(start);
    if (io.write(record) != record.size())
        throw Error(QStringLiteral("无法写入预览页：") + io.errorString());
    ++m_pageCount;
    m_end = end;
}

void PageStore::seekRecord(int n)
{
    QIODevice& io = device();
    QDataStream in(&io);
    while (m_cursorPage < n) {
        // Skipping the 4-byte page number reaches the int64 end, which is the next record's start.
        io.seek(m_cursorPos + 4);
        qint64 end = 0;
        in >> end;
        m_cursorPos = end;
        ++m_cursorPage;
    }
    while (m_cursorPage > n) {
        // The last 8 bytes before a record hold the previous record's start.
        io.seek(m_cursorPos - 8);
        qint64 start = 0;
        in >> start;
        m_cursorPos = start;
        --m_cursorPage;
    }
}

std::unique_ptr<QPicture> PageStore::page(int n)
{
    if (n < 1 || n > m_pageCount)
        return nullptr;
    seekRecord(n);
    QIODevice& io = device();
    io.seek(m_cursorPos);
    QDataStream in(&io);
    qint32 number = 0;
    qint64 end = 0;
    qint32 size = 0;
    in >> number >> end >> size;
    QByteArray bytes(size, Qt::Uninitialized);
    // A wrong number means the walk did not land on record n.
    if (number != n || in.readRawData(bytes.data(), size) != size)
        throw Error(QStringLiteral("预览页已损坏。"));
    std::unique_ptr<QPicture> picture = PageRecording::play(bytes, m_fonts);
    if (!picture)
        throw Error(QStringLiteral("预览页已损坏。"));
    return picture;
}

}
