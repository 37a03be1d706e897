// The shape of every table test: rows of {input, expected} walked by one test body, so that
// adding a case is adding a row, and a failure names its row and the row's input.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>
#include <ostream>
#include <string>

#include "textscreen/firmware.hpp"

template <class Input, class Expected>
struct TableCase {
    Input input;
    Expected expected;
};

// What a failing row says: "row 3, input "\x1B[A"", the input as GoogleTest prints it.
template <class Row>
std::string row_message(std::size_t index, const Row& row) {
    return "row " + std::to_string(index) + ", input " + ::testing::PrintToString(row.input);
}

// Runs `body` on each row, its failures traced with row_message.
template <class Table, class Body>
void for_each_row(const Table& table, Body body) {
    std::size_t index = 0;
    for (const auto& row : table) {
        SCOPED_TRACE(row_message(index++, row));
        body(row);
    }
}
template <class Input, class Expected, class Body>
void for_each_row(std::initializer_list<TableCase<Input, Expected>> table, Body body) {
    for_each_row<std::initializer_list<TableCase<Input, Expected>>, Body>(table, body);
}

namespace textscreen {
// A position in a row's message: "(10, 60)".
inline void PrintTo(const CursorPosition& position, std::ostream* os) {
    *os << "(" << int(position.row) << ", " << int(position.column) << ")";
}
}  // namespace textscreen
