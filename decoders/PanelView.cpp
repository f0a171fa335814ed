/*
 * Keeps one installed view for the program; nullptr restores the do-nothing one, so Panels() can
 * return a reference.
 */
#include "decoders/PanelView.h"

namespace {
PanelView nothingInstalled;
PanelView* installed = &nothingInstalled;
} // namespace

PanelView& Panels() {
    return *installed;
}

void InstallPanelView(PanelView* view) {
    installed = view ? view : &nothingInstalled;
}
