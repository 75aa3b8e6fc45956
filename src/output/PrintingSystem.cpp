#include "output/PrintingSystem.h"

#include "core/Error.h"

namespace corvane {

// The machine's print service lives in a module above this one, which installs it at start-up.
PrintingSystem& PrintingSystem::builtIn()
{
    static NoPrintingSystem none;
    return none;
}

std::unique_ptr<PrinterDevice> NoPrintingSystem::openPrinter(int index)
{
    throw Error(QStringLiteral("没有安装打印机（第 %1 台打印机不存在）").arg(index + 1));
}

std::unique_ptr<PrinterDevice> NoPrintingSystem::openPdfFile(const QString& fileName)
{
    throw Error(QStringLiteral("不打印，不写文件“%1”").arg(fileName));
}

}
