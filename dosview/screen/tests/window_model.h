// A drawing sink that keeps a model of the window's cells, so tests can
// check what the window shows after an update, and logs each call.
#pragma once

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "updater.h"

// The default, a space with value 0, is also what clearing and scrolling leave behind.
struct ModelCell {
    char ch = ' ';
    unsigned long value = 0;
};

// Calls build on each other as on a real sink: draw_run uses the last set_value and cursor_set,
// and scroll_band moves the rows last given to scroll_region.
class WindowModel : public DrawSink {
  public:
    explicit WindowModel(int rows = 60, int cols = 80)
        : rows_(rows), cols_(cols), cells_(static_cast<size_t>(rows * cols)) {}

    void set_value(unsigned long v) override {
        value_ = v;
        log.push_back("value " + hex(v));
    }
    // The position is cut to the model, but the log keeps what was asked: 70,90 on a 60x80 model
    // is logged as "at 70,90" and stored as 59,79.
    void cursor_set(int row, int col) override {
        row_ = std::min(row, rows_ - 1);
        col_ = std::min(col, cols_ - 1);
        log.push_back("at " + std::to_string(row) + "," + std::to_string(col));
    }
    void draw_run(const char* s, int n) override {
        // A run is cut at the right edge. Five characters at column 78 of 80 store two, and the
        // position then stays at column 79.
        n = std::min(n, cols_ - col_);
        for (int i = 0; i < n; i++) at(row_, col_ + i) = {s[i], value_};
        log.push_back("run " + std::to_string(row_) + "," + std::to_string(col_) + " '" +
                      std::string(s, static_cast<size_t>(n)) + "'");
        col_ = std::min(col_ + n, cols_ - 1);
        runs++;
    }
    void clear_to_eol() override {
        for (int c = col_; c < cols_; c++) at(row_, c) = ModelCell();
        log.push_back("eol " + std::to_string(row_) + "," + std::to_string(col_));
    }
    void clear_window() override {
        for (ModelCell& c : cells_) c = ModelCell();
        log.push_back("clear");
        clears++;
    }
    void scroll_region(int top, int bottom) override {
        top_ = top;
        bottom_ = bottom;
    }
    void scroll_band(int amount, bool up) override {
        // Rows are visited so that each source is read before it is overwritten: downwards from
        // the top when scrolling up, upwards from the bottom when scrolling down.
        for (int i = 0; i <= bottom_ - top_; i++) {
            int dst = up ? top_ + i : bottom_ - i;
            int src = up ? dst + amount : dst - amount;
            // A source row outside the band gives blanks. With band 0-4 and amount 1 up, row 4
            // would read row 5 and is blanked.
            for (int c = 0; c < cols_; c++)
                at(dst, c) = (src >= top_ && src <= bottom_) ? at(src, c) : ModelCell();
        }
        log.push_back(std::string("scroll ") + (up ? "up " : "down ") + std::to_string(top_) + "-" +
                      std::to_string(bottom_));
        copies++;
        // The hook runs after the move is made and logged, so it sees the scrolled cells.
        if (on_scroll) on_scroll();
    }

    // What a person sees in a cell: the glyph and its colours, a space only
    // its background.
    static std::string look(char ch, unsigned long v) {
        // Leaving out a space's foreground lets blanks of different foregrounds compare equal.
        // Value 0x1E gives "bg1" for a space and "A/14/1" for an A.
        if (ch == ' ') return "bg" + std::to_string((v >> 4) & 7);
        return std::string(1, ch) + "/" + std::to_string(v & 15) + "/" + std::to_string((v >> 4) & 7);
    }
    std::string shown(int r, int c) const { return look(at(r, c).ch, at(r, c).value); }
    std::vector<std::string> picture(int rows, int cols) const {
        std::vector<std::string> p;
        for (int r = 0; r < rows; r++) {
            std::string line;
            for (int c = 0; c < cols; c++) line += shown(r, c) + " ";
            p.push_back(line);
        }
        return p;
    }
    int text_row() const { return row_; }
    int text_col() const { return col_; }

    // Log entries are in call order; scroll_region adds none.
    std::vector<std::string> log;
    int runs = 0, copies = 0, clears = 0;
    std::function<void()> on_scroll;

  private:
    static std::string hex(unsigned long v) {
        char b[16];
        snprintf(b, sizeof b, "%02lx", v);
        return b;
    }
    // Cells are stored row by row, and the index is not checked, so r and c must be within the
    // model.
    ModelCell& at(int r, int c) { return cells_[static_cast<size_t>(r * cols_ + c)]; }
    const ModelCell& at(int r, int c) const { return cells_[static_cast<size_t>(r * cols_ + c)]; }
    int rows_, cols_;
    std::vector<ModelCell> cells_;
    unsigned long value_ = 0;
    int row_ = 0, col_ = 0, top_ = 0, bottom_ = 0;
};
