#pragma once

namespace corvane {

// The printer settings keep the printing system's numeric codes (the Windows DEVMODE codes), so
// that a value stored or shown keeps its meaning; only the printing module maps them to QPrinter
// and CUPS.

// Paper kinds (DMPAPER, which QPageSize::windowsId() also gives): any code a printer reports;
// the named ones are those the program asks for. None: no kind matches.
enum class PaperKind : int { None = 0, Letter = 1, A4 = 9, UserDefined = 256 };

// DMCOLOR; PrinterChoice leaves the printer's own.
enum class ColourMode : int { PrinterChoice = 0, Monochrome = 1, Colour = 2 };

// DMDUP; Unset: take the plain duplex switch instead.
enum class DuplexMode : int { Unset = 0, Simplex = 1, LongEdge = 2, ShortEdge = 3 };

// DMCOLLATE; Uncollated leaves the printer's own choice.
enum class Collation : int { Uncollated = 0, Collated = 1 };

// DMBIN: the tray the paper is taken from; any code a printer reports.
enum class PaperSource : int { Automatic = 7 };

// A4 in tenths of a millimetre: the paper when no printer is installed.
constexpr double a4WidthTenths = 2100;
constexpr double a4LengthTenths = 2970;

}
