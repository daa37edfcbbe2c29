#pragma once

class LYPreviewCardsView;
class LYPreviewOwner;

// Rebuilds the controls over a cards view for that owner: one transparent
// button per visible card (tagged with its item index, with tool tip and
// accessibility texts, reporting clicks to the owner while it lives) and, on
// a picker with more than one page, the previous and next page buttons. The
// hit rects it stores are the rects the view draws. The old controls are
// hidden at once and deleted on a later turn, so a control may rebuild the
// controls from its own click. Nothing happens without a view.
void LYBuildPreviewControls(LYPreviewCardsView *view, LYPreviewOwner *owner);
