#pragma once
#include <QIcon>

namespace corvane {

// The 48 x 48 pictures of the preview window's tool bar buttons, drawn in code: the ten of its
// own, and the alignment sheet's the print windows add.
enum class PreviewIcon {
    FitPage,
    FitWidth,
    Zoom100,
    FirstPage,
    PreviousPage,
    NextPage,
    LastPage,
    Setup,
    Print,
    Close,
    AlignmentSheet
};

QIcon previewIcon(PreviewIcon icon);

}
