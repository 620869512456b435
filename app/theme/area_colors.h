#pragma once

// The colours of particular screens' marks, series and tints that the palette's roles and
// status words do not cover, each with its light and its dark value (ThemedColor), so that
// they read in both themes. Screens name these, never a colour of their own.
// (Formerly app/theme/area_words.h.)

#include "app/theme/palette.h"

namespace app::colmera {

// A colour with its own value in each theme: `current()` (formerly `now()`) is the
// installed theme's.
struct ThemedColor {
    QColor light;
    QColor dark;
    const QColor& current() const { return scheme().dark ? dark : light; }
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
// The outline and ground of the stock "all clear" card (on dark a faint tint of the success
// word); the maintenance card's outline is allClearLine (below).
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
// The outline of a chosen line in the order builder.
inline const ThemedColor chosenLineEdge { QColor::fromRgba(0x59BF5B21), QColor::fromRgba(0x59BF5B21) };
// The catalogue's departments: bar, general, kitchen and shisha (also the grey of a key
// outside them); the dark values read on the dark cards.
inline const ThemedColor departmentBar { { 0x34, 0x5E, 0x79 }, { 0x8C, 0xB8, 0xE8 } };
inline const ThemedColor departmentGeneral { { 0x6A, 0x62, 0x58 }, { 0xB8, 0xB0, 0xA6 } };
inline const ThemedColor departmentKitchen { { 0x26, 0x6B, 0x4B }, { 0x8F, 0xD3, 0xA0 } };
inline const ThemedColor departmentShisha { { 0xA8, 0x4E, 0x1A }, { 0xEC, 0x8A, 0x4C } };
// White text a little lighter than full on a deep card.
inline const ThemedColor softWhite { QColor::fromRgba(0xC8FFFFFF), QColor::fromRgba(0xC8FFFFFF) };
// The direct order's notice tint and the awarded word on the dark RFQ summary.
inline const ThemedColor noticeTone { { 0xA0, 0x78, 0x08 }, { 0xA0, 0x78, 0x08 } };
inline const ThemedColor awardedOnDark { { 0x4F, 0xB2, 0x86 }, { 0x4F, 0xB2, 0x86 } };


// ---- Reports, home, admin, sign-in, guests, medical, tasks and the rest

// Marks that several of these screens share: an alert's or a status's icon, dot and tint.
inline const ThemedColor markRed { { 0xB9, 0x1C, 0x1C }, { 0xF1, 0x9A, 0x8A } };
inline const ThemedColor markAmber { { 0xA0, 0x78, 0x08 }, { 0xE3, 0xBD, 0x5A } };
inline const ThemedColor markRust { { 0xBF, 0x5B, 0x21 }, { 0xCF, 0x84, 0x58 } };
inline const ThemedColor markForest { { 0x2E, 0x7D, 0x57 }, { 0x8F, 0xD3, 0xA0 } };
inline const ThemedColor markIndigo { { 0x58, 0x56, 0xD6 }, { 0x92, 0x91, 0xE4 } };
inline const ThemedColor markOrange { { 0xFF, 0x6B, 0x35 }, { 0xFF, 0x6B, 0x35 } };
inline const ThemedColor markPurple { { 0x9B, 0x59, 0xB6 }, { 0xB4, 0x82, 0xC8 } };
inline const ThemedColor markTangerine { { 0xFF, 0x95, 0x00 }, { 0xFF, 0x95, 0x00 } };
inline const ThemedColor markBrightGreen { { 0x34, 0xC7, 0x59 }, { 0x34, 0xC7, 0x59 } };
// The quiet ground of an idle status pill or an inactive card.
inline const ThemedColor quietGround { { 0xEF, 0xE7, 0xD8 }, { 0x24, 0x3B, 0x32 } };
// A guest form's main button while it is turned off (white text on it).
inline const ThemedColor guestButtonOff { { 0xC9, 0xB8, 0xA8 }, { 0x6B, 0x63, 0x59 } };
// A review site's own green.
inline const ThemedColor tripAdvisorGreen { { 0x00, 0xAA, 0x6C }, { 0x00, 0xAA, 0x6C } };
// The snack bar of a finished setup (white text on it in both themes).
inline const ThemedColor setupDoneGreen { { 0x4C, 0xAF, 0x50 }, { 0x4C, 0xAF, 0x50 } };
// The sales-sync dot of the home hero (on its dark card in both themes) once it is late.
inline const ThemedColor syncLate { { 0xB9, 0x8A, 0x2F }, { 0xB9, 0x8A, 0x2F } };
// The "all clear" cards of the medical command centre and of maintenance.
inline const ThemedColor allClearGround { { 0xEA, 0xF6, 0xEF }, { 0x1B, 0x2F, 0x27 } };
inline const ThemedColor allClearLine { { 0xCD, 0xE9, 0xD8 }, { 0x38, 0x5A, 0x4A } };
// A project's figures on its dark costs card, the same in both themes.
inline const ThemedColor projectOverRed { { 0xFF, 0x7A, 0x6B }, { 0xFF, 0x7A, 0x6B } };
inline const ThemedColor projectLeftGreen { { 0x6F, 0xD3, 0x9A }, { 0x6F, 0xD3, 0x9A } };
// The mark of a receipt without its photo, on the black photo card.
inline const ThemedColor photoPlaceholder { { 0xBD, 0xBD, 0xBD }, { 0xBD, 0xBD, 0xBD } };

// The report centre's categories, one each.
inline const ThemedColor reportSales { { 0x4C, 0xAF, 0x50 }, { 0x4C, 0xAF, 0x50 } };
inline const ThemedColor reportRevenue { { 0x21, 0x96, 0xF3 }, { 0x2C, 0x9B, 0xF4 } };
inline const ThemedColor reportCovers { { 0x9C, 0x27, 0xB0 }, { 0xC4, 0x7D, 0xD0 } };
inline const ThemedColor reportClaims { { 0xFF, 0x98, 0x00 }, { 0xFF, 0x98, 0x00 } };
inline const ThemedColor reportPettyCash { { 0x79, 0x55, 0x48 }, { 0xA8, 0x90, 0x88 } };
inline const ThemedColor reportOrders { { 0x60, 0x7D, 0x8B }, { 0x80, 0x97, 0xA2 } };
inline const ThemedColor reportInventory { { 0x00, 0x96, 0x88 }, { 0x26, 0xA6, 0x9A } };
inline const ThemedColor reportAttendance { { 0x3F, 0x51, 0xB5 }, { 0x8C, 0x97, 0xD3 } };
inline const ThemedColor reportMaintenance { { 0xF4, 0x43, 0x36 }, { 0xF6, 0x69, 0x5E } };
inline const ThemedColor reportTraining { { 0xFF, 0x57, 0x22 }, { 0xFF, 0x5F, 0x2D } };
inline const ThemedColor reportCycleCounts { { 0x8B, 0xC3, 0x4A }, { 0x8B, 0xC3, 0x4A } };
inline const ThemedColor reportSms { { 0x00, 0xBC, 0xD4 }, { 0x00, 0xBC, 0xD4 } };
inline const ThemedColor reportHeadcount { { 0x67, 0x3A, 0xB7 }, { 0xA4, 0x89, 0xD4 } };

// The channels of a scheduled report and the red of its dialog's messages.
inline const ThemedColor channelWhatsapp { { 0x25, 0xD3, 0x66 }, { 0x25, 0xD3, 0x66 } };
inline const ThemedColor channelEmail { { 0x21, 0x96, 0xF3 }, { 0x2C, 0x9B, 0xF4 } };
inline const ThemedColor channelSms { { 0x9C, 0x27, 0xB0 }, { 0xC4, 0x7D, 0xD0 } };
inline const ThemedColor channelOther { { 0x9E, 0x9E, 0x9E }, { 0x9E, 0x9E, 0x9E } };
inline const ThemedColor scheduleRed { { 0xF4, 0x43, 0x36 }, { 0xF6, 0x69, 0x5E } };

// The employees dashboard's series, in order.
inline const ThemedColor peopleSeries[] = { { { 0x12, 0x3B, 0x2F }, { 0x88, 0x9D, 0x97 } },
    { { 0x1A, 0x4A, 0x7A }, { 0x81, 0x9B, 0xB6 } }, { { 0x2E, 0x7D, 0x57 }, { 0x6D, 0xA4, 0x89 } },
    { { 0xAA, 0x00, 0xAA }, { 0xD0, 0x73, 0xD0 } }, { { 0x00, 0x60, 0x60 }, { 0x66, 0xA0, 0xA0 } },
    { { 0xCC, 0x66, 0x00 }, { 0xD6, 0x85, 0x33 } }, { { 0x00, 0x88, 0x00 }, { 0x4C, 0xAC, 0x4C } },
    { { 0x88, 0x88, 0x88 }, { 0x94, 0x94, 0x94 } } };

// The sign-in screens stand on their dark hero in both themes: these are the same in each.
inline const ThemedColor signInMuted { { 0x93, 0xA1, 0x98 }, { 0x93, 0xA1, 0x98 } };
inline const ThemedColor signInAccent { { 0xBF, 0x5B, 0x21 }, { 0xBF, 0x5B, 0x21 } };
inline const ThemedColor signInSuccess { { 0x2E, 0x7D, 0x57 }, { 0x2E, 0x7D, 0x57 } };
inline const ThemedColor signInSuccessDeep { { 0x1F, 0x5A, 0x3D }, { 0x1F, 0x5A, 0x3D } };
inline const ThemedColor signInSentGreen { { 0x5F, 0xC3, 0x93 }, { 0x5F, 0xC3, 0x93 } };
inline const ThemedColor signInError { { 0xFF, 0x6B, 0x6B }, { 0xFF, 0x6B, 0x6B } };
inline const ThemedColor signInOffline { { 0xFF, 0xB0, 0x20 }, { 0xFF, 0xB0, 0x20 } };
// The sign-in provider's button and four-colour mark.
inline const ThemedColor googleLabel { { 0x1F, 0x1F, 0x1F }, { 0x1F, 0x1F, 0x1F } };
inline const ThemedColor googleDarkFill { { 0x13, 0x13, 0x14 }, { 0x13, 0x13, 0x14 } };
inline const ThemedColor googleDarkOutline { { 0x8E, 0x91, 0x8F }, { 0x8E, 0x91, 0x8F } };
inline const ThemedColor googleDarkLabel { { 0xE3, 0xE3, 0xE3 }, { 0xE3, 0xE3, 0xE3 } };
inline const ThemedColor googleRed { { 0xEA, 0x43, 0x35 }, { 0xEA, 0x43, 0x35 } };
inline const ThemedColor googleYellow { { 0xFB, 0xBC, 0x05 }, { 0xFB, 0xBC, 0x05 } };
inline const ThemedColor googleGreen { { 0x34, 0xA8, 0x53 }, { 0x34, 0xA8, 0x53 } };
inline const ThemedColor googleBlue { { 0x42, 0x85, 0xF4 }, { 0x42, 0x85, 0xF4 } };


// ---- Finance, cost control, accounting and people

// A bright alarm red for a rejection, an unpaid leave, a failed upload or a missing
// training (lighter on dark cards, where it is text too).
inline const ThemedColor alertRed { { 0xF4, 0x43, 0x36 }, { 0xF2, 0x8B, 0x82 } };
// The training states: done (under a white tick and as a count) and under way.
inline const ThemedColor trainingDone { { 0x4C, 0xAF, 0x50 }, { 0x4C, 0xAF, 0x50 } };
inline const ThemedColor trainingUnderway { { 0xFF, 0x98, 0x00 }, { 0xFF, 0x98, 0x00 } };
// The empty mark of a missing training, and the pill and card edge of a mandatory one.
inline const ThemedColor trainingMissingMark { { 0xFF, 0xCD, 0xD2 }, { 0x6B, 0x33, 0x36 } };
inline const ThemedColor mandatoryInk { { 0xC6, 0x28, 0x28 }, { 0xF4, 0xA5, 0xA5 } };
inline const ThemedColor mandatoryGround { { 0xFF, 0xEB, 0xEE }, { 0x4A, 0x23, 0x26 } };
inline const ThemedColor mandatoryEdge { { 0xEF, 0x9A, 0x9A }, { 0x8C, 0x4A, 0x4A } };
// The talent hero's teal gradient under white text, the same in both themes.
inline const ThemedColor talentTealDeep { { 0x0F, 0x5F, 0x5C }, { 0x0F, 0x5F, 0x5C } };
inline const ThemedColor talentTeal { { 0x14, 0x8F, 0x86 }, { 0x14, 0x8F, 0x86 } };
// Earnings and deductions as figures on the dark ink band of the payroll adjustments.
inline const ThemedColor gainOnInk { { 0x6F, 0xD0, 0x9C }, { 0x6F, 0xD0, 0x9C } };
inline const ThemedColor lossOnInk { { 0xF2, 0x8B, 0x8B }, { 0xF2, 0x8B, 0x8B } };
// The beverage series of the sales mix.
inline const ThemedColor beverageSeries { { 0x1A, 0x4A, 0x7A }, { 0x8C, 0xB8, 0xE8 } };
// The products' merge mode: its bar and the row being merged away.
inline const ThemedColor mergeBar { { 0xFF, 0xF3, 0xE0 }, { 0x4A, 0x38, 0x1C } };
inline const ThemedColor mergeSource { { 0xFF, 0xE0, 0xB2 }, { 0x5C, 0x44, 0x1E } };


// The HR role's purple mark in the View-As sheet, lightened on the dark cards.
inline const ThemedColor hrRoleMark { { 0x6D, 0x4C, 0x9F }, { 0xB9, 0xA3, 0xE3 } };

} // namespace app::colmera
