#include "terminal/cell_writer.h"

namespace terminal {

// A move along the row is shorter than one to a row and column.
void CellWriter::move(int row, int column) {
    if (row == row_ && column == column_) return;
    std::string along;
    if (row == row_ && column_ >= 0 && column > column_) along = codes_.right(column - column_);
    out_ += along.empty() ? codes_.move(row, column) : along;
    row_ = row;
    column_ = column;
}

// An attribute or a colour that goes away can only be taken off all at once;
// any other change adds only what differs.
void CellWriter::set_look(const Look& look) {
    if (look_ && *look_ == look) return;
    if (!look_ || (look_->bold && !look.bold) || (look_->reverse && !look.reverse) ||
        (look_->fg >= 0 && look.fg < 0) || (look_->bg >= 0 && look.bg < 0)) {
        out_ += codes_.normal;
        look_ = Look{};
    }
    if (look.bold && !look_->bold) out_ += codes_.bold;
    if (look.reverse && !look_->reverse) out_ += codes_.reverse;
    if (look.fg >= 0 && look.fg != look_->fg) out_ += codes_.foreground(look.fg);
    if (look.bg >= 0 && look.bg != look_->bg) out_ += codes_.background(look.bg);
    look_ = look;
}

void CellWriter::put(int row, int column, std::string_view utf8, const Look& look, bool wraps) {
    move(row, column);
    set_look(look);
    out_ += utf8;
    if (wraps) {
        row_ = column_ = -1;
    } else {
        ++column_;
    }
}

bool CellWriter::blank(int row, int column, int count, const Look& look) {
    if (!codes_.erase) return false;
    move(row, column);
    set_look(look);
    out_ += codes_.erase(count);
    return true;
}

void CellWriter::normal() {
    if (look_ && *look_ == Look{}) return;
    out_ += codes_.normal;
    look_ = Look{};
}

void CellWriter::forget() {
    row_ = column_ = -1;
    look_.reset();
}

}  // namespace terminal
