/*
 * Opens Qt's own font dialog in Chinese with an extra colour row, and writes font and colour back
 * only when the dialog is accepted. A translator is installed for the dialog's lifetime, and a
 * small guard removes it on every return path. The colour picked in the extra row is kept in a
 * local until the dialog is accepted.
 */
#include "printwindows/FontDialog.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QFontDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QPushButton>
#include <QTranslator>

namespace corvane {

namespace {

// colour.name() gives the "#rrggbb" form that the style sheet accepts.
void showSwatch(QLabel* swatch, const QColor& colour)
{
    swatch->setStyleSheet(QStringLiteral("QLabel { background: %1; border: 1px solid #808080; }").arg(colour.name()));
}

}

bool SystemFontChooser::choose(QWidget* parent, QFont& font, QColor& colour)
{
    // Qt's dialog speaks Chinese while it is open.
    QTranslator chinese;
    // If the translation fails to load or install, the dialog opens untranslated and the guard
    // removes nothing.
    const bool translated = chinese.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qt"),
                                         QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))
                            && QCoreApplication::installTranslator(&chinese);
    struct Remove {
        QTranslator* translator;
        bool installed;
        ~Remove()
        {
            if (installed)
                QCoreApplication::removeTranslator(translator);
        }
    } remove{&chinese, translated};

    QFontDialog dialog(font, parent);
    // The non-native dialog has a Qt layout that the colour row can be added to.
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    dialog.setWindowTitle(QStringLiteral("字体"));
    QColor chosen = colour;

    // Qt's dialog has no colour; a row under its sample adds one.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
        auto* row = new QHBoxLayout;
        auto* label = new QLabel(QStringLiteral("颜色："), &dialog);
        auto* swatch = new QLabel(&dialog);
        swatch->setFixedSize(40, 18);
        showSwatch(swatch, chosen);
        auto* pick = new QPushButton(QStringLiteral("选择颜色…"), &dialog);
        pick->setAutoDefault(false);
        // Capturing by reference works because the dialog runs modally within this scope.
        // Cancelling the colour picker gives an invalid colour, which keeps the previous choice.
        QObject::connect(pick, &QPushButton::clicked, &dialog, [&] {
            const QColor c = QColorDialog::getColor(chosen, &dialog, QStringLiteral("颜色"));
            if (c.isValid()) {
                chosen = c;
                showSwatch(swatch, chosen);
            }
        });
        row->addWidget(label);
        row->addWidget(swatch);
        row->addWidget(pick);
        row->addStretch(1);
        // The row goes under all existing rows and spans every column.
        grid->addLayout(row, grid->rowCount(), 0, 1, grid->columnCount());
    }
    // Cancelling leaves both font and colour untouched.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    font = dialog.selectedFont();
    colour = chosen;
    return true;
}

}
