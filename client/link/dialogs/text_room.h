#pragma once
// Room for texts, measured from the texts and the font in use, never in
// fixed pixels, so that a window holds its texts whole at any font and
// scale.
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QTableView>

namespace cv::client {

// The most characters an edit is made wide for; a longer text scrolls.
inline constexpr int kWidestEdit = 40;

// The edit is never narrower than `characters` characters (its maximum
// length when 0), at most kWidestEdit.
void fitCharacters(QLineEdit *edit, int characters = 0);

// The most characters a line of a read-only text box is made wide for.
inline constexpr int kWidestLine = 70;

// A read-only text box asks for the width of its longest line (up to
// kWidestLine characters) whenever its text changes, so that what it only
// shows is never cut at its side.
void fitLines(QPlainTextEdit *box);

// A push button may be as narrow as its caption: the style's usual least
// width gives way when a narrow panel is short of room.  A button whose
// caption the window changes is as wide as the widest of its captions
// (otherCaptions besides the one it shows).
void fitToCaption(QPushButton *button, const QStringList &otherCaptions = {});

// A list is never narrower than its widest item, now and whenever its
// items change, so that no item it offers is elided when chosen.
void fitItems(QComboBox *list);

// A list fitted by fitItems keeps room for these texts too, listed now or
// not: a list whose items change with another choice (the printers of a
// label type) holds its width, and its window's layout with it, when they
// are every item it may list.  Replaces the texts given before.
void keepRoomFor(QComboBox *list, const QStringList &texts);

// What a grid asks of its window's width.
enum class GridRoom {
    // Room for every column at its least width, cells included (a grid of
    // very many columns scrolls sideways instead).
    kForCells,
    // Room for its headers only: a report's cells, found by a search, never
    // widen its window, and its columns stay inside the grid: they give way
    // down to their header and a few characters, a word too long for that
    // breaking anywhere inside its column.
    kForHeaders,
};

// The grid's columns follow their headers and cells: each as wide as its
// header and its widest cell while the grid has the room; otherwise the
// widest columns give way, down to their header, their longest word (a
// report's: a few characters) and a few words a line, their cells
// wrapping between words and their rows
// growing to the lines.  The grid asks its window for the room `room`
// says, never more than the window can have on its screen
// (screen_fit.h): beyond that the grid scrolls sideways.  Fitted again
// whenever the grid's size or its cells change.
void fitColumns(QTableView *grid, GridRoom room = GridRoom::kForCells);

}  // namespace cv::client
