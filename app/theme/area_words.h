#pragma once

// The colours of particular screens' marks, series and tints that the palette's roles and
// status words do not cover, each with its light and its dark value (ThemedColor), so that
// they read in both themes. Screens name these, never a colour of their own.

#include "app/theme/palette.h"

namespace app::colmera {

// A colour with its own value in each theme: `now()` is the installed theme's.
struct ThemedColor {
    QColor light;
    QColor dark;
    const QColor& now() const { return scheme().dark ? dark : light; }
};

// ---- Stock, operations, purchasing and procurement

// A turned-off button's text, outline and fill where the store requisition and the
// barcode sheet draw it in their own greys.
inline const ThemedColor offButtonInk { { 0x99, 0x99, 0x88 }, { 0x99, 0x99, 0x88 } };
inline const ThemedColor offButtonLine { { 0xCC, 0xCC, 0xCC }, { 0xCC, 0xCC, 0xCC } };
inline const ThemedColor offButtonFill { { 0xBB, 0xBB, 0xBB }, { 0xBB, 0xBB, 0xBB } };
inline const ThemedColor barcodeOffInk { { 0xB8, 0xAE, 0x9C }, { 0xB8, 0xAE, 0x9C } };
// The store requisition's and the pick list's brown.
inline const ThemedColor storeBrown { { 0x7A, 0x52, 0x30 }, { 0x7A, 0x52, 0x30 } };
// The camera's own dark ground behind the scanner frame and the photo being marked,
// and the marking page's soft text; the same in both themes.
inline const ThemedColor cameraGround { { 0x11, 0x11, 0x11 }, { 0x11, 0x11, 0x11 } };
inline const ThemedColor photoGround { { 0x22, 0x22, 0x22 }, { 0x22, 0x22, 0x22 } };
inline const ThemedColor photoSoftText { { 0xC8, 0xC8, 0xC8 }, { 0xC8, 0xC8, 0xC8 } };
// The table map: an occupied table, the wooden bar's two ends and edge, a fixture and
// the floor; drawn the same in both themes.
inline const ThemedColor tableOccupied { { 0xC0, 0x56, 0x1F }, { 0xC0, 0x56, 0x1F } };
inline const ThemedColor tableWoodLight { { 0x5A, 0x3D, 0x26 }, { 0x5A, 0x3D, 0x26 } };
inline const ThemedColor tableWoodDeep { { 0x6E, 0x4B, 0x2F }, { 0x6E, 0x4B, 0x2F } };
inline const ThemedColor tableWoodEdge { { 0x3E, 0x2A, 0x19 }, { 0x3E, 0x2A, 0x19 } };
inline const ThemedColor tableFixture { { 0x4A, 0x46, 0x40 }, { 0x4A, 0x46, 0x40 } };
inline const ThemedColor tableFloor { { 0x2A, 0x1E, 0x14 }, { 0x2A, 0x1E, 0x14 } };
// The dates line of the daily sales document (paper in both themes).
inline const ThemedColor documentDatesInk { { 0x61, 0x61, 0x61 }, { 0x61, 0x61, 0x61 } };
// A success figure on the branch page: the success word on light, a softer green on dark.
inline const ThemedColor branchGoodInk { { 0x27, 0x6B, 0x4B }, { 0x4C, 0xB7, 0x82 } };
// The outline of the maintenance "all clear" card, and the outline and ground of the stock
// one (on dark a faint tint of the success word).
inline const ThemedColor allClearLine { { 0xCD, 0xE9, 0xD8 }, { 0xCD, 0xE9, 0xD8 } };
inline const ThemedColor stockClearLine { { 0xCD, 0xE9, 0xD8 }, QColor::fromRgba(0x668FD3A0) };
inline const ThemedColor stockClearGround { { 0xEA, 0xF6, 0xEF }, QColor::fromRgba(0x2E8FD3A0) };
// The operations centre's staff tile and its own teal.
inline const ThemedColor staffTile { { 0x6D, 0x4C, 0x9F }, { 0x6D, 0x4C, 0x9F } };
inline const ThemedColor operationsTeal { { 0x20, 0x6A, 0x5D }, { 0x20, 0x6A, 0x5D } };
// The camera log's banner of stale reports: its ground and its brown text.
inline const ThemedColor staleBannerGround { { 0xFB, 0xF0, 0xE4 }, { 0xFB, 0xF0, 0xE4 } };
inline const ThemedColor staleBannerInk { { 0x8A, 0x54, 0x12 }, { 0x8A, 0x54, 0x12 } };
// The light ground of a pick list's waiting batch and of a low-stock tile.
inline const ThemedColor waitingBatchGround { { 0xFB, 0xF6, 0xF0 }, { 0xFB, 0xF6, 0xF0 } };
inline const ThemedColor lowStockGround { { 0xFB, 0xF5, 0xE6 }, QColor::fromRgba(0x2EE3BD5A) };
// The track of the stock value bars.
inline const ThemedColor stockBarTrack { { 0xEF, 0xE7, 0xD8 }, { 0x24, 0x3B, 0x32 } };
// The cycle count's purple and grey marks, its light tile, row lines, empty dot, dash and
// quiet text.
inline const ThemedColor cyclePurple { { 0x9C, 0x27, 0xB0 }, { 0x9C, 0x27, 0xB0 } };
inline const ThemedColor cycleGrey { { 0x9E, 0x9E, 0x9E }, { 0x9E, 0x9E, 0x9E } };
inline const ThemedColor cycleTile { { 0xF5, 0xF5, 0xF5 }, { 0x24, 0x3B, 0x32 } };
inline const ThemedColor cycleLine { { 0xEE, 0xEE, 0xEE }, QColor::fromRgba(0x1FEFEAD8) };
inline const ThemedColor cycleRowLine { { 0xF5, 0xF5, 0xF5 }, QColor::fromRgba(0x1FEFEAD8) };
inline const ThemedColor cycleEmptyDot { { 0xE0, 0xE0, 0xE0 }, { 0xE0, 0xE0, 0xE0 } };
inline const ThemedColor cycleDash { { 0xBD, 0xBD, 0xBD }, { 0xBD, 0xBD, 0xBD } };
inline const ThemedColor cycleQuietText { { 0x75, 0x75, 0x75 }, { 0x75, 0x75, 0x75 } };
// An item out of stock.
inline const ThemedColor outOfStock { { 0xF4, 0x43, 0x36 }, { 0xF4, 0x43, 0x36 } };
// The snack bar of a purchase order just written.
inline const ThemedColor orderWrittenBar { { 0x4C, 0xAF, 0x50 }, { 0x4C, 0xAF, 0x50 } };
// The outline of a chosen line in the order builder.
inline const ThemedColor chosenLineEdge { QColor::fromRgba(0x59BF5B21), QColor::fromRgba(0x59BF5B21) };
// The catalogue's departments: bar, general, kitchen and shisha (also the grey of a key
// outside them); the dark values read on the dark cards.
inline const ThemedColor departmentBar { { 0x3E, 0x6E, 0x8E }, { 0x8C, 0xB8, 0xE8 } };
inline const ThemedColor departmentGeneral { { 0x8A, 0x81, 0x77 }, { 0xB8, 0xB0, 0xA6 } };
inline const ThemedColor departmentKitchen { { 0x2E, 0x7D, 0x57 }, { 0x8F, 0xD3, 0xA0 } };
inline const ThemedColor departmentShisha { { 0xBF, 0x5B, 0x21 }, { 0xEC, 0x8A, 0x4C } };
// White text a little lighter than full on a deep card.
inline const ThemedColor softWhite { QColor::fromRgba(0xC8FFFFFF), QColor::fromRgba(0xC8FFFFFF) };
// The direct order's notice tint and the awarded word on the dark RFQ summary.
inline const ThemedColor noticeTone { { 0xA0, 0x78, 0x08 }, { 0xA0, 0x78, 0x08 } };
inline const ThemedColor awardedOnDark { { 0x4F, 0xB2, 0x86 }, { 0x4F, 0xB2, 0x86 } };


// ---- Reports, home, admin, sign-in, guests, medical, tasks and the rest


// ---- Finance, cost control, accounting and people


} // namespace app::colmera
