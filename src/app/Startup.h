#pragma once
#include <QString>
#include <memory>

namespace corvane {

class MainWindow;

// The application's title: window title, error box title and desktop entry name.
QString applicationTitle();

// Builds the main window with its connection and lists, then runs FormCreate, then makes the
// print windows. A book that cannot be opened, or that lacks a table or column, shows why in the
// standard error box and gives nullptr; a read-only book opens for browsing after one notice.
std::unique_ptr<MainWindow> createMainWindow();

// The whole windowed run: chooses the address book (`bookOption` is --book; OpenBook), making the
// user's own book with one notice when it is missing; when the program already runs on that book,
// that window is brought to the front and this start ends; otherwise the main window is made,
// shown and run. Returns the process exit status.
int runMainWindow(const QString& bookOption, const QString& server = QString());

}
