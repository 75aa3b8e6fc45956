// Replays files through one reader as the fuzz target does:
// fuzz_replay xls|xlsx|csv|template|parcel|orders FILE|FOLDER...
// A crash or a sanitizer finding ends the program with an error; a refused file does not.
#include "ReadOrderBytes.h"
#include "ReadParcelBytes.h"
#include "ReadTemplateBytes.h"
#include "ReadWorkbookBytes.h"

#include <QDirIterator>
#include <QFile>
#include <cstdio>

int main(int argc, char** argv)
{
    corvane::WorkbookFormat format{};
    // format is only parsed from argv[1] when the mode is none of the three named modes; otherwise
    // it stays value-initialised and unused.
    const bool templates = argc >= 3 && qstrcmp(argv[1], "template") == 0;
    const bool parcels = argc >= 3 && qstrcmp(argv[1], "parcel") == 0;
    const bool orders = argc >= 3 && qstrcmp(argv[1], "orders") == 0;
    // A missing path or an unknown mode prints the usage and exits with 2.
    if (argc < 3 || (!templates && !parcels && !orders && !corvane::fuzz::formatFromName(argv[1], &format))) {
        std::fprintf(stderr, "usage: fuzz_replay xls|xlsx|csv|template|parcel|orders FILE|FOLDER...\n");
        return 2;
    }
    int count = 0;
    for (int i = 2; i < argc; ++i) {
        const QString path = QFile::decodeName(argv[i]);
        QStringList files;
        // Folders are walked recursively and contribute only files, so a whole fuzz corpus can be
        // replayed in one call.
        if (QFileInfo(path).isDir()) {
            QDirIterator it(path, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext())
                files << it.next();
        } else {
            files << path;
        }
        for (const QString& name : files) {
            QFile file(name);
            // One unreadable file stops the replay with status 1, and no later file is read.
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(name));
                return 1;
            }
            const QByteArray bytes = file.readAll();
            const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
            // Each file goes to the same helper the fuzz target calls, so a refused file returns
            // normally and only a crash or a sanitizer ends the run.
            if (templates)
                corvane::fuzz::readTemplateBytes(data, size_t(bytes.size()));
            else if (parcels)
                corvane::fuzz::readParcelBytes(data, size_t(bytes.size()));
            else if (orders)
                corvane::fuzz::readOrderBytes(data, size_t(bytes.size()));
            else
                corvane::fuzz::readWorkbookBytes(format, data, size_t(bytes.size()));
            // Counts every file handed to a reader, whether the reader accepted it or not.
            ++count;
        }
    }
    // Paths that held no files at all count as a failure, so an empty corpus folder is noticed.
    if (count == 0) {
        std::fprintf(stderr, "no files to replay\n");
        return 1;
    }
    std::printf("%d files read as %s\n", count, argv[1]);
    return 0;
}
